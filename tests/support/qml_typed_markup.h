#pragma once

// A text typed as markup, for showing that a screen draws what people, files and servers give it
// as it was typed. Its picture points at a local server that counts connections: a text item
// that takes it for markup draws "Ann" in bold with a picture instead, and asks for the picture.
//
//   MarkupBait bait;
//   resident.name = bait.text();
//   ... open the screen in a QmlHarness ...
//   const DrawnTexts drawn = textsHolding(qml->window(), bait.text());
//   EXPECT_GT(drawn.count, 0);
//   EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "");
//   EXPECT_FALSE(bait.fetched());

#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class MarkupBait {
public:
    MarkupBait();

    // "<b>Ann</b><img src=\"http://127.0.0.1:<port>/x.png\">"
    QString text() const;
    int connections() const { return m_connections; }
    // Whether the server was reached, waiting a moment for a request still on its way.
    bool fetched(int waitMs = 500);

private:
    QTcpServer m_server;
    int m_connections = 0;
};

struct DrawnTexts {
    int count = 0;        // text items whose text holds the literal
    QStringList asMarkup; // those of them drawn as markup, each described
};

// The text items of the window (popups too) whose text holds `literal`. One counts as drawn as
// markup when its format is not plain or when it is narrower than the literal itself would be in
// its font.
DrawnTexts textsHolding(QQuickWindow* window, const QString& literal);
