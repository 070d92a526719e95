/*
 * Reads and writes the clipboard's text only while the application object is a QGuiApplication;
 * otherwise reading gives an empty string and writing does nothing.
 */
#include "platform/files/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString Clipboard::text()
{
    auto* clipboard =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    return clipboard ? clipboard->text() : QString();
}

void Clipboard::setText(const QString& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}
