#include "platform/backend/auth_types.h"

#include <QJsonDocument>

AuthUser AuthUser::fromJson(const QJsonObject& o)
{
    AuthUser u;
    u.id = o.value(QStringLiteral("id")).toString();
    u.email = o.value(QStringLiteral("email")).toString();
    u.role = o.value(QStringLiteral("role")).toString();
    u.userMetadata = o.value(QStringLiteral("user_metadata")).toObject();
    u.appMetadata = o.value(QStringLiteral("app_metadata")).toObject();
    u.identities = o.value(QStringLiteral("identities")).toArray();
    u.raw = o;
    return u;
}

AuthUser AuthUser::fromAccessToken(const QString& jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const QByteArray payload = QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding);
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    AuthUser u;
    u.id = claims.value(QStringLiteral("sub")).toString();
    u.email = claims.value(QStringLiteral("email")).toString();
    u.role = claims.value(QStringLiteral("role")).toString();
    u.userMetadata = claims.value(QStringLiteral("user_metadata")).toObject();
    u.appMetadata = claims.value(QStringLiteral("app_metadata")).toObject();
    u.raw = claims;
    return u;
}

AuthSession AuthSession::fromTokenReply(const QJsonObject& o, qint64 nowSecs)
{
    AuthSession s;
    s.accessToken = o.value(QStringLiteral("access_token")).toString();
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    const QString type = o.value(QStringLiteral("token_type")).toString();
    if (!type.isEmpty())
        s.tokenType = type;
    s.expiresIn = o.value(QStringLiteral("expires_in")).toVariant().toLongLong();
    // Counted on this computer's clock from the lifetime, so that a skewed clock does not
    // make a fresh token look expired; the server's instant only when no lifetime is given.
    if (s.expiresIn > 0)
        s.expiresAt = nowSecs + s.expiresIn;
    else
        s.expiresAt = o.value(QStringLiteral("expires_at")).toVariant().toLongLong();
    const QJsonObject user = o.value(QStringLiteral("user")).toObject();
    s.user = user.isEmpty() ? AuthUser::fromAccessToken(s.accessToken) : AuthUser::fromJson(user);
    return s;
}
