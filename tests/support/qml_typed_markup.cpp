/*
 * Provides a markup text whose picture points at a local server, and a search for the text items
 * that hold a given literal. The server closes each connection after counting it, so the count
 * alone tells whether something asked for the picture. The search judges each item by its format
 * and its width.
 */
#include "support/qml_typed_markup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

MarkupBait::MarkupBait()
{
    // Port 0 lets the system pick a free port, which text() then puts in the picture's address.
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->disconnectFromHost();
            socket->deleteLater();
        }
    });
}

QString MarkupBait::text() const
{
    return QStringLiteral("<b>Ann</b><img src=\"http://127.0.0.1:%1/x.png\">").arg(m_server.serverPort());
}

bool MarkupBait::fetched(int waitMs)
{
    // Connections are counted only while events are processed, hence the loop. It stops at the
    // first connection, so only a text that fetches nothing costs the whole wait.
    const QDeadlineTimer deadline(waitMs);
    while (m_connections == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return m_connections > 0;
}

namespace {

// "objectName in parentName in ..." up to three levels, for a readable failure.
QString describe(const QQuickItem* item)
{
    QStringList names;
    // Unnamed ancestors are skipped without counting towards the limit; with no name at all the
    // class name is used.
    for (const QQuickItem* at = item; at && names.size() < 4; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            names << at->objectName();
    }
    return names.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : names.join(" in ");
}

} // namespace

DrawnTexts textsHolding(QQuickWindow* window, const QString& literal)
{
    DrawnTexts drawn;
    if (!window)
        return drawn;
    // Starts at the content item's parent, where it has one, so that the content item's siblings
    // are searched too. Hidden items are not filtered out.
    QList<QQuickItem*> queue{window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                                 : window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        queue << item->childItems();
        if (!item->inherits("QQuickText") || !item->property("text").toString().contains(literal))
            continue;
        ++drawn.count;
        // The text format enum's PlainText.
        const bool plain = item->property("textFormat").toInt() == Qt::PlainText;
        // Tags taken as markup are not drawn, which makes the item narrower. If the literal
        // measures 400 pixels, an implicit width under 360 counts as markup even when the format
        // is plain.
        const qreal literalWidth =
            QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(literal);
        const qreal width = item->implicitWidth();
        if (!plain || width < 0.9 * literalWidth)
            drawn.asMarkup << QStringLiteral("%1: format %2, %3 pixels wide for %4")
                                  .arg(describe(item))
                                  .arg(item->property("textFormat").toInt())
                                  .arg(width)
                                  .arg(literalWidth);
    }
    return drawn;
}
