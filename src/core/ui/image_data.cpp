#include "core/ui/image_data.h"

#include <QByteArray>
#include <QMimeDatabase>

QString ImageData::dataUrlFromBase64(const QString& base64) const
{
    if (base64.isEmpty())
        return {};
    // Characters outside Latin-1 become '?', which strict decoding rejects.
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    const QString type = QMimeDatabase().mimeTypeForData(decoded.decoded).name();
    // Re-encode rather than reuse the input: the URL then always carries canonical base64.
    return QStringLiteral("data:%1;base64,%2").arg(type, QString::fromLatin1(decoded.decoded.toBase64()));
}
