/*
 * Signs and checks tokens of the form header.payload.signature, each part base64url without
 * padding. Signing and verifying share one HMAC-SHA256 helper, which runs over the encoded first
 * two parts joined by a dot. Verifying goes from shape to algorithm to signature to expiry, and
 * the first failed step decides the status.
 */
#include "jwt.h"

#include "http_types.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace jwt {

QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray fromBase64Url(const QByteArray& text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding);
}

static QByteArray signature(const QByteArray& signingInput, const QByteArray& secret)
{
    return QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256);
}

QString sign(const QJsonObject& claims, const QByteArray& secret)
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray input = header + '.' + payload;
    return QString::fromLatin1(input + '.' + base64Url(signature(input, secret)));
}

bool looksLikeJwt(const QString& token)
{
    // Counts dots only; whether the parts decode is left to verify().
    return token.count(QLatin1Char('.')) == 2;
}

Verified verify(const QString& token, const QByteArray& secret, qint64 now)
{
    Verified result;
    const QList<QByteArray> parts = token.toLatin1().split('.');
    // The returns up to the signature check leave the default status, Malformed. An empty third
    // part passes here and ends as BadSignature.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return result;
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(fromBase64Url(parts[0]), &error);
    // The algorithm is fixed rather than taken from the token, so a header naming "none" is
    // refused.
    if (error.error != QJsonParseError::NoError || !header.isObject() ||
        header.object().value(QStringLiteral("alg")).toString() != QStringLiteral("HS256"))
        return result;
    const QJsonDocument payload = QJsonDocument::fromJson(fromBase64Url(parts[1]), &error);
    if (error.error != QJsonParseError::NoError || !payload.isObject())
        return result;
    // Computed over the parts as received: JSON written out again could differ in spacing or key
    // order.
    const QByteArray expected = base64Url(signature(parts[0] + '.' + parts[1], secret));
    if (!constantTimeEquals(expected, parts[2])) {
        result.status = Status::BadSignature;
        return result;
    }
    result.claims = payload.object();
    const QJsonValue exp = result.claims.value(QStringLiteral("exp"));
    // The expiry second itself counts as expired: exp 1000 at now 1000 gives Expired by 0 seconds,
    // with the claims filled in.
    if (exp.isDouble() && static_cast<qint64>(exp.toDouble()) <= now) {
        result.status = Status::Expired;
        result.expiredBySeconds = now - static_cast<qint64>(exp.toDouble());
        return result;
    }
    result.status = Status::Ok;
    return result;
}

} // namespace jwt
