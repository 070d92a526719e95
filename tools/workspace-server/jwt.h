#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// HS256 JSON Web Tokens: access tokens, the legacy anon key and signed storage URLs.
namespace jwt {

QByteArray base64Url(const QByteArray& data);
QByteArray fromBase64Url(const QByteArray& text);

QString sign(const QJsonObject& claims, const QByteArray& secret);

enum class Status { Ok, Malformed, BadSignature, Expired };

struct Verified {
    Status status = Status::Malformed;
    QJsonObject claims;
    qint64 expiredBySeconds = 0; // when Expired
};

// Checks shape, algorithm, signature and "exp" (when present) against `now` (Unix seconds).
Verified verify(const QString& token, const QByteArray& secret, qint64 now);

bool looksLikeJwt(const QString& token);

} // namespace jwt
