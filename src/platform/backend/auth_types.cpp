#include "platform/backend/auth_types.h"

#include <QJsonDocument>

namespace {

// The user object and the access token's claims name the same fields alike, all but the id.
AuthUser userFrom(const QJsonObject& o, const QString& idKey)
{
    AuthUser u;
    u.id = o.value(idKey).toString();
    u.email = o.value(QStringLiteral("email")).toString();
    u.role = o.value(QStringLiteral("role")).toString();
    u.userMetadata = o.value(QStringLiteral("user_metadata")).toObject();
    u.appMetadata = o.value(QStringLiteral("app_metadata")).toObject();
    u.identities = o.value(QStringLiteral("identities")).toArray();
    u.raw = o;
    return u;
}

} // namespace

AuthUser AuthUser::fromJson(const QJsonObject& o)
{
    return userFrom(o, QStringLiteral("id"));
}

AuthUser AuthUser::fromAccessToken(const QString& jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const QByteArray payload = QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding);
    return userFrom(QJsonDocument::fromJson(payload).object(), QStringLiteral("sub"));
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
