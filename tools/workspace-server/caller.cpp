/*
 * Turns the API key and bearer token of a request into a Caller, the role and claims that a
 * Transaction later sets in the database. The API key is checked first and must be one of the
 * project's keys; the bearer token, if there is one, then decides the caller. Tokens that pass
 * verification are remembered in a table shared between threads under a mutex, so a repeated token
 * skips the signature check until it expires.
 */
#include "caller.h"

#include "http_types.h"
#include "jwt.h"
#include "server_config.h"

#include <QDateTime>
#include <QJsonDocument>

#include <limits>

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

KeyRing::KeyRing(const ServerConfig& config)
    : m_secret(config.jwtSecret), m_publishable(config.publishableKey), m_service(config.serviceKey)
{
    // Fixed times so that every server process on the same secret hands out the same key.
    m_anon = jwt::sign(QJsonObject{{QStringLiteral("iss"), QStringLiteral("supabase")},
                                   {QStringLiteral("ref"), QStringLiteral("workspace")},
                                   {QStringLiteral("role"), QStringLiteral("anon")},
                                   {QStringLiteral("iat"), 1700000000},
                                   {QStringLiteral("exp"), 4102444800LL}},
                       m_secret);
    m_publishableUtf8 = m_publishable.toUtf8();
    m_anonUtf8 = m_anon.toUtf8();
    m_serviceUtf8 = m_service.toUtf8();
}

bool KeyRing::isServiceKey(const QString& key) const
{
    // An empty key is refused before the comparison, so it cannot match a service key that was
    // left empty in the configuration.
    return !key.isEmpty() && constantTimeEquals(key.toUtf8(), m_serviceUtf8);
}

// Writes `role` only on a match. The service key is compared first, so a text configured as both
// service and publishable key counts as Service.
bool KeyRing::knownApiKey(const QString& key, DbRole* role) const
{
    const QByteArray utf8 = key.toUtf8();
    if (!utf8.isEmpty() && constantTimeEquals(utf8, m_serviceUtf8)) {
        *role = DbRole::Service;
        return true;
    }
    if (constantTimeEquals(utf8, m_publishableUtf8) || constantTimeEquals(utf8, m_anonUtf8)) {
        *role = DbRole::Anon;
        return true;
    }
    return false;
}

static Caller keyCaller(DbRole role)
{
    Caller c;
    c.role = role;
    c.claims = QJsonObject{{QStringLiteral("role"), QString::fromLatin1(roleName(role))}};
    // Built by hand to match what compact JSON of `claims` gives, for example {"role":"anon"}, so
    // a Transaction can use it without serializing the object.
    c.claimsText = QStringLiteral(R"({"role":"%1"})").arg(QString::fromLatin1(roleName(role)));
    return c;
}

CallerResult KeyRing::resolveToken(const QString& token) const
{
    CallerResult result;
    DbRole keyRole = DbRole::Anon;
    // Project keys are matched before the table is consulted, so they never take up an entry in
    // it.
    if (knownApiKey(token, &keyRole)) {
        result.caller = keyCaller(keyRole);
        return result;
    }
    const qint64 now = nowSeconds();
    {
        // The lock ends with this block, so other threads need not wait while a token is verified.
        // Two threads may then verify the same new token; the second insert just replaces an equal
        // entry.
        QMutexLocker lock(&m_verifiedLock);
        const auto hit = m_verified.constFind(token);
        if (hit != m_verified.constEnd()) {
            if (hit->expiresAt > now) {
                result.caller = hit->caller;
                return result;
            }
            // Expired since: verified again below, which says by how much.
            m_verified.erase(hit);
        }
    }
    result = verifyToken(token);
    // Failures are not remembered: a refused token is verified anew each time, which also keeps
    // expiredBySeconds current.
    if (!result.ok())
        return result;
    const QJsonValue exp = result.caller.claims.value(QStringLiteral("exp"));
    // A token without a numeric "exp" gets the largest qint64, so it never counts as expired here
    // and leaves only when the whole table is cleared.
    const qint64 expiresAt = exp.isDouble() ? qint64(exp.toDouble()) : std::numeric_limits<qint64>::max();
    QMutexLocker lock(&m_verifiedLock);
    // Keeps the table at 4096 entries or fewer. If 1000 of 4096 have expired, 3096 stay and the
    // insert makes 3097; if none has, all are dropped, which costs only verifying those tokens
    // again.
    if (m_verified.size() >= kMaxVerified) {
        m_verified.removeIf([now](const auto& entry) { return entry.value().expiresAt <= now; });
        if (m_verified.size() >= kMaxVerified)
            m_verified.clear();
    }
    m_verified.insert(token, Verified{result.caller, expiresAt});
    return result;
}

CallerResult KeyRing::verifyToken(const QString& token) const
{
    CallerResult result;
    const jwt::Verified v = jwt::verify(token, m_secret, nowSeconds());
    if (v.status == jwt::Status::Expired) {
        result.error = CallerError::ExpiredJwt;
        result.expiredBySeconds = v.expiredBySeconds;
        return result;
    }
    if (v.status != jwt::Status::Ok) {
        result.error = CallerError::BadJwt;
        return result;
    }
    const QString role = v.claims.value(QStringLiteral("role")).toString();
    Caller& c = result.caller;
    c.claims = v.claims;
    c.claimsText = QString::fromUtf8(QJsonDocument(v.claims).toJson(QJsonDocument::Compact));
    if (role == QLatin1String("authenticated")) {
        c.role = DbRole::Authenticated;
        c.userId = v.claims.value(QStringLiteral("sub")).toString();
        c.email = v.claims.value(QStringLiteral("email")).toString();
        c.sessionId = v.claims.value(QStringLiteral("session_id")).toString();
        // toString() gives an empty string for a missing or non-string "sub", so both are refused:
        // an authenticated caller always has a user id.
        if (c.userId.isEmpty())
            result.error = CallerError::BadJwt;
    } else if (role == QLatin1String("anon")) {
        c.role = DbRole::Anon;
    } else if (role == QLatin1String("service_role")) {
        c.role = DbRole::Service;
    } else {
        // A missing "role" ends here too, as an empty string, and so does any role not named
        // above, even though the signature was good.
        result.error = CallerError::BadJwt;
    }
    return result;
}

CallerResult KeyRing::resolve(const QString& apikey, const QString& bearer) const
{
    CallerResult result;
    DbRole keyRole = DbRole::Anon;
    if (apikey.isEmpty()) {
        result.error = CallerError::NoApiKey;
        return result;
    }
    if (!knownApiKey(apikey, &keyRole)) {
        result.error = CallerError::BadApiKey;
        return result;
    }
    if (bearer.isEmpty()) {
        result.caller = keyCaller(keyRole);
        return result;
    }
    // The bearer token replaces the key's role: a service key sent with an authenticated user's
    // JWT runs as Authenticated, not Service.
    return resolveToken(bearer);
}

CallerResult KeyRing::resolve(const HttpRequest& request) const
{
    return resolve(QString::fromUtf8(request.header("apikey")), request.bearerToken());
}

HttpResponse KeyRing::gatewayError(CallerError error)
{
    if (error == CallerError::NoApiKey)
        return HttpResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                             {QStringLiteral("hint"),
                              QStringLiteral("No `apikey` request header or url param was found.")}});
    return HttpResponse::json(
        401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                         {QStringLiteral("hint"),
                          QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}});
}
