#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Turns image bytes held as text into something an Image element can show.
class ImageData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A "data:<type>;base64," URL of the decoded bytes, the type sniffed from the bytes; "" when
    // the text is empty, is not strict standard base64, or decodes to nothing.
    Q_INVOKABLE QString dataUrlFromBase64(const QString& base64) const;
};
