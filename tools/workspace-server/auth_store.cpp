/*
 * Reads and writes users, sessions, refresh tokens, e-mail link tokens and PKCE flow states
 * through SQL, and builds the signed session reply clients receive. Sign-in and refresh both end
 * in sessionJson, which looks up the user and the e-mail's rules afresh. The PKCE path runs in
 * order: createFlowState gives an id, issueLinkToken ties a link token to it, consumeLinkToken
 * trades that token for the flow's auth code, and exchangeCode checks the code against the
 * verifier. Refresh and link tokens reach the database as SHA-256 hashes, so the plain text exists
 * only in what is returned to the caller.
 */
#include "auth_store.h"

#include "caller.h"
#include "http_types.h"
#include "jwt.h"
#include "tokens.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Text that is empty, malformed or not a JSON object gives an empty object, so callers need no
// error path.
QJsonObject parseObject(const QVariant& v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// `where` is pasted into the SQL, so it must be a fixed condition with exactly one placeholder;
// anything that comes from a request belongs in `value`, which is bound. A failed query and an
// unknown user both give nullopt.
std::optional<AuthUser> AuthStore::readUser(const QString& where, const QString& value)
{
    // A NULL banned_until makes the comparison NULL, which coalesce turns into "not banned". A ban
    // that has run out also reads as false, with no cleanup needed.
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "SELECT id::text, email, email_confirmed_at IS NOT NULL, coalesce(banned_until > now(), false), "
            "raw_user_meta_data::text, raw_app_meta_data::text FROM auth.users WHERE ") +
            where,
        {value});
    if (!r.ok || r.isEmpty())
        return std::nullopt;
    const QVariantList& row = r.rows.first();
    // Fields are filled by position, so the SELECT list and the member order of AuthUser have to
    // change together.
    return AuthUser{row[0].toString(), row[1].toString(),   row[2].toBool(),
                    row[3].toBool(),   parseObject(row[4]), parseObject(row[5])};
}

std::optional<AuthUser> AuthStore::userByEmail(const QString& email)
{
    // Both sides are lowered, so an address matches however its letters were cased at sign-up.
    return readUser(QStringLiteral("lower(email) = lower(?)"), email);
}

std::optional<AuthUser> AuthStore::userById(const QString& id)
{
    // Comparing as text means a malformed id matches no row, where a cast of the parameter to uuid
    // would raise an SQL error.
    return readUser(QStringLiteral("id::text = ?"), id);
}

// When the query fails or returns nothing, the defaults in EmailRules stand: confirmation
// required, no wait between e-mails, 300 seconds for a flow and 3600 for an access token.
EmailRules AuthStore::rules(const QString& email)
{
    EmailRules rules;
    // Columns are read by index because of SELECT *, so the result order of auth.rules_for is part
    // of the contract here.
    const SqlResult r = m_db.exec(QStringLiteral("SELECT * FROM auth.rules_for(?)"), {email});
    if (r.ok && !r.isEmpty()) {
        rules.confirmEmail = r.value(0, 0).toBool();
        rules.emailMinIntervalSeconds = r.value(0, 1).toInt();
        rules.flowStateLifetimeSeconds = r.value(0, 2).toInt();
        rules.accessTokenLifetimeSeconds = r.value(0, 3).toInt();
    }
    return rules;
}

// crypt() takes the salt and cost from the stored hash, so hashing the right password with it
// yields the same hash again. The IS NOT NULL test makes a user without a password compare as
// false.
bool AuthStore::passwordMatches(const QString& userId, const QString& password)
{
    const SqlResult r =
        m_db.exec(QStringLiteral("SELECT encrypted_password IS NOT NULL AND encrypted_password = "
                                 "extensions.crypt(?, encrypted_password) "
                                 "FROM auth.users WHERE id = ?::uuid"),
                  {password, userId});
    return r.ok && r.value().toBool();
}

std::optional<QString> AuthStore::createUser(const QString& email, const QString& password,
                                             const QJsonObject& metadata, bool confirmed, PgError* error)
{
    // gen_salt draws a new salt at bcrypt cost 4, so equal passwords get different hashes. The
    // CASE has no ELSE: an unconfirmed user gets a NULL email_confirmed_at, which readUser reports
    // as not confirmed.
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "INSERT INTO auth.users (email, encrypted_password, raw_user_meta_data, email_confirmed_at) "
            "VALUES (?, extensions.crypt(?, extensions.gen_salt('bf', 4)), ?::jsonb, "
            "CASE WHEN ?::boolean THEN now() END) RETURNING id::text"),
        {email, password, compact(metadata), confirmed ? QStringLiteral("true") : QStringLiteral("false")});
    if (!r.ok) {
        // `error` may be null when the caller doesn't need the database's reason.
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return r.text();
}

bool AuthStore::setPassword(const QString& userId, const QString& password)
{
    return m_db
        .exec(QStringLiteral("UPDATE auth.users SET encrypted_password = extensions.crypt(?, "
                             "extensions.gen_salt('bf', 4)), "
                             "updated_at = now() WHERE id = ?::uuid"),
              {password, userId})
        .ok;
}

// The merge is shallow: a nested object in `data` replaces the stored one whole. Stored
// {"a":1,"b":2} with data {"b":null,"c":3} first becomes {"a":1,"b":null,"c":3}, then loses b and
// ends as {"a":1,"c":3}. `data` is bound twice, once for the merge and once to find the null keys.
bool AuthStore::mergeMetadata(const QString& userId, const QJsonObject& data)
{
    // Keys set to null are removed, as the auth service does.
    return m_db
        .exec(QStringLiteral("UPDATE auth.users SET raw_user_meta_data = (raw_user_meta_data || ?::jsonb) - "
                             "ARRAY(SELECT key FROM jsonb_each(?::jsonb) WHERE value = 'null'::jsonb), "
                             "updated_at = now() WHERE id = ?::uuid"),
              {compact(data), compact(data), userId})
        .ok;
}

// Selecting from auth.users means an unknown id calls the function zero times. Without a
// company_name in the metadata, the function receives NULL. The result is not reported to the
// caller.
void AuthStore::foundOwnCompany(const QString& userId)
{
    m_db.exec(
        QStringLiteral("SELECT internal.found_own_company(u.id, u.raw_user_meta_data ->> 'company_name') "
                       "FROM auth.users u WHERE u.id = ?::uuid"),
        {userId});
}

void AuthStore::confirm(const QString& userId)
{
    // coalesce keeps the first confirmation time, so confirming again changes only updated_at.
    m_db.exec(
        QStringLiteral("UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()), "
                       "updated_at = now() WHERE id = ?::uuid"),
        {userId});
}

QJsonObject AuthStore::userJson(const QString& userId)
{
    return parseObject(m_db.exec(QStringLiteral("SELECT auth.user_json(?::uuid)::text"), {userId}).value());
}

// Builds the reply for a session that already exists in the database; nothing is stored here. User
// and app metadata are copied into the signed claims, so a later change shows up in the next
// token, not in those already issued.
QJsonObject AuthStore::sessionJson(const QString& userId, const QString& sessionId,
                                   const QString& refreshToken, const QString& amrMethod)
{
    const QJsonObject user = userJson(userId);
    const QString email = user.value(QStringLiteral("email")).toString();
    const int lifetime = rules(email).accessTokenLifetimeSeconds;
    // The clock is read once so that exp, iat, the amr timestamp and expires_at agree. With now =
    // 1000 and a lifetime of 3600, both exp and expires_at are 4600.
    const qint64 now = nowSeconds();
    const QJsonObject claims{
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("exp"), now + lifetime},
        {QStringLiteral("iat"), now},
        {QStringLiteral("iss"), m_issuer},
        {QStringLiteral("sub"), userId},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("app_metadata"), user.value(QStringLiteral("app_metadata"))},
        {QStringLiteral("user_metadata"), user.value(QStringLiteral("user_metadata"))},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("aal"), QStringLiteral("aal1")},
        {QStringLiteral("amr"),
         QJsonArray{QJsonObject{{QStringLiteral("method"), amrMethod}, {QStringLiteral("timestamp"), now}}}},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("is_anonymous"), false}};
    return QJsonObject{{QStringLiteral("access_token"), jwt::sign(claims, m_keys.secret())},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), lifetime},
                       {QStringLiteral("expires_at"), now + lifetime},
                       {QStringLiteral("refresh_token"), refreshToken},
                       {QStringLiteral("user"), user}};
}

std::optional<QJsonObject> AuthStore::newSession(const QString& userId, const QString& amrMethod)
{
    const QString refreshToken = randomToken(16);
    // The database gets the hash and answers with the session id. The plain refresh token can't be
    // read back later, so this reply is the client's one copy.
    const SqlResult r = m_db.exec(QStringLiteral("SELECT auth.start_session(?::uuid, ?)::text"),
                                  {userId, sha256Hex(refreshToken)});
    if (!r.ok)
        return std::nullopt;
    return sessionJson(userId, r.text(), refreshToken, amrMethod);
}

// `session` is written only for Ok. A failed query is reported as NotFound, the same as an unknown
// token.
AuthStore::RefreshOutcome AuthStore::refresh(const QString& refreshToken, QJsonObject* session)
{
    // The successor is drawn before the outcome is known, because the one statement needs its hash
    // and a copy sealed with the old token. The database can thus hold the successor without being
    // able to read it.
    QString next = randomToken(16);
    const SqlResult r =
        m_db.exec(QStringLiteral("SELECT outcome, user_id::text, session_id::text, coalesce(sealed_next, '') "
                                 "FROM auth.rotate_refresh_token(?, ?, ?)"),
                  {sha256Hex(refreshToken), sha256Hex(next), sealWith(refreshToken, next)});
    if (!r.ok || r.text(0, 0) == QLatin1String("not_found"))
        return RefreshOutcome::NotFound;
    if (r.text(0, 0) == QLatin1String("already_used"))
        return RefreshOutcome::AlreadyUsed;
    // For a token that was already rotated but is still accepted, the freshly drawn successor is
    // dropped and the sealed one is opened with the presented token. A client that repeats a
    // refresh therefore gets the stored successor instead of a second one.
    if (r.text(0, 0) == QLatin1String("reused"))
        next = unsealWith(refreshToken, r.text(0, 3));
    *session = sessionJson(r.text(0, 1), r.text(0, 2), next, QStringLiteral("token_refresh"));
    return RefreshOutcome::Ok;
}

std::optional<QString> AuthStore::noteSignIn(const QString& email, const QString& client)
{
    const SqlResult r = m_db.exec(QStringLiteral("SELECT auth.note_sign_in(?, ?)"), {email, client});
    // An empty string, unlike nullopt, lets the caller go on; forgetSignInAttempt ignores it
    // later.
    if (!r.ok)
        return QString(); // the sign-in itself meets the outage
    const QString attempt = r.text(0, 0);
    if (attempt.isEmpty())
        return std::nullopt;
    return attempt;
}

void AuthStore::forgetSignInAttempt(const QString& attempt)
{
    if (!attempt.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM auth.sign_in_attempts WHERE id = ?::bigint"), {attempt});
}

bool AuthStore::sessionExists(const QString& sessionId)
{
    const SqlResult r =
        m_db.exec(QStringLiteral("SELECT 1 FROM auth.sessions WHERE id::text = ?"), {sessionId});
    return r.ok && !r.isEmpty();
}

// Any scope other than "local" and "others" ends all of the user's sessions, so a caller must
// reject unknown scopes beforehand.
void AuthStore::endSessions(const QString& userId, const QString& sessionId, const QString& scope)
{
    if (scope == QLatin1String("local"))
        m_db.exec(QStringLiteral("DELETE FROM auth.sessions WHERE id::text = ?"), {sessionId});
    else if (scope == QLatin1String("others"))
        m_db.exec(QStringLiteral("DELETE FROM auth.sessions WHERE user_id = ?::uuid AND id::text <> ?"),
                  {userId, sessionId});
    else
        m_db.exec(QStringLiteral("DELETE FROM auth.sessions WHERE user_id = ?::uuid"), {userId});
}

// The wait runs from the newest link e-mail to the address, whichever of the listed kinds it was.
// With an interval of 60 and the last one 45.2 seconds ago, 14.8 is rounded up to 15.
int AuthStore::emailWait(const QString& email)
{
    const int interval = rules(email).emailMinIntervalSeconds;
    if (interval <= 0)
        return 0;
    const SqlResult r = m_db.exec(
        QStringLiteral("SELECT ceil(extract(epoch FROM max(created_at) + make_interval(secs => ?::int) - "
                       "clock_timestamp()))::int "
                       "FROM internal.outbox WHERE lower(recipient) = lower(?) AND channel = 'email' "
                       "AND kind IN ('signup', 'recovery', 'invite', 'magiclink')"),
        {QString::number(interval), email});
    // With no earlier e-mail max() is NULL, which converts to 0; a wait already over is negative
    // and is raised to 0.
    return qMax(0, r.value().toInt());
}

// The rows written here are what emailWait measures from, so a new kind of link e-mail counts
// towards the limit only once it is added to the list there.
void AuthStore::recordEmail(const QString& to, const QString& kind, const QString& subject,
                            const QString& body, const QString& link)
{
    m_db.exec(QStringLiteral("INSERT INTO internal.outbox (channel, recipient, kind, subject, body, link) "
                             "VALUES ('email', ?, ?, ?, ?, ?)"),
              {to, kind, subject, body, link});
}

// `column` only selects one of two fixed statements and never enters the SQL; anything but
// "recovery_sent_at" sets confirmation_sent_at.
void AuthStore::markSent(const QString& userId, const QString& column)
{
    if (column == QLatin1String("recovery_sent_at"))
        m_db.exec(QStringLiteral("UPDATE auth.users SET recovery_sent_at = now() WHERE id = ?::uuid"),
                  {userId});
    else
        m_db.exec(QStringLiteral("UPDATE auth.users SET confirmation_sent_at = now() WHERE id = ?::uuid"),
                  {userId});
}

// The auth code is generated with the row but not returned. The caller gets the row id for
// issueLinkToken, and the code comes out through consumeLinkToken.
QString AuthStore::createFlowState(const QString& userId, const QString& challenge, const QString& method,
                                   const QString& authMethod)
{
    const SqlResult r =
        m_db.exec(QStringLiteral("INSERT INTO auth.flow_state (user_id, auth_code, code_challenge, "
                                 "code_challenge_method, authentication_method) "
                                 "VALUES (?::uuid, gen_random_uuid()::text, ?, ?, ?) RETURNING id::text"),
                  {userId, challenge, method, authMethod});
    return r.text();
}

QString AuthStore::issueLinkToken(const QString& userId, const QString& type, const QString& flowStateId)
{
    // The prefix is part of the hashed text, so the link must hand back the token with it.
    const QString token = (flowStateId.isEmpty() ? QString() : QStringLiteral("pkce_")) + randomHexToken(28);
    m_db.exec(
        QStringLiteral("INSERT INTO auth.one_time_tokens (user_id, token_type, token_hash, flow_state_id) "
                       "VALUES (?::uuid, ?, ?, nullif(?, '')::uuid)"),
        {userId, type, sha256Hex(token), flowStateId});
    return token;
}

// Deleting and reading in one statement lets just one of two simultaneous requests have the token.
// `types` travels as a comma-joined string, so a type name must not contain a comma. A token of
// another type is left in place.
std::optional<LinkToken> AuthStore::consumeLinkToken(const QString& token, const QStringList& types)
{
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "WITH t AS (DELETE FROM auth.one_time_tokens WHERE token_hash = ? "
            "AND token_type = ANY (string_to_array(?, ',')) RETURNING user_id, flow_state_id, created_at), "
            "f AS (UPDATE auth.flow_state s SET auth_code_issued_at = now() FROM t WHERE s.id = "
            "t.flow_state_id "
            "RETURNING s.id, s.auth_code) "
            "SELECT t.user_id::text, coalesce(f.id::text, ''), coalesce(f.auth_code, ''), "
            "t.created_at > now() - interval '1 day' FROM t LEFT JOIN f ON f.id = t.flow_state_id"),
        {sha256Hex(token), types.join(QLatin1Char(','))});
    // Age is checked after the delete, so a token 25 hours old is refused and is gone as well.
    if (!r.ok || r.isEmpty() || !r.value(0, 3).toBool())
        return std::nullopt;
    return LinkToken{r.text(0, 0), r.text(0, 1), r.text(0, 2)};
}

// userId and method are filled in for Expired and BadVerifier too, so callers must decide by
// `outcome`, not by whether a user is present.
FlowExchange AuthStore::exchangeCode(const QString& authCode, const QString& verifier)
{
    FlowExchange out;
    // Lifetime comes from the rules for the user's e-mail and counts from the link click, or from
    // creation if there was none. With 300 seconds, a code issued at 10:00:00 is expired after
    // 10:05:00.
    const SqlResult r = m_db.exec(
        QStringLiteral("SELECT f.id::text, f.user_id::text, f.code_challenge, "
                       "lower(f.code_challenge_method), f.authentication_method, "
                       "coalesce(f.auth_code_issued_at, f.created_at) + make_interval(secs => "
                       "(auth.rules_for(u.email)).flow_state_lifetime_seconds) < now() "
                       "FROM auth.flow_state f JOIN auth.users u ON u.id = f.user_id WHERE f.auth_code = ?"),
        {authCode});
    if (!r.ok || r.isEmpty())
        return out;
    out.userId = r.text(0, 1);
    out.method = r.text(0, 4);
    if (r.value(0, 5).toBool()) {
        out.outcome = FlowExchange::Outcome::Expired;
        return out;
    }
    // For "plain" the challenge is the verifier itself; any other method is treated as the
    // base64url form of the verifier's SHA-256.
    const QString challenge = r.text(0, 2);
    const QString computed =
        r.text(0, 3) == QLatin1String("plain")
            ? verifier
            : QString::fromLatin1(
                  jwt::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
    if (!constantTimeEquals(computed.toUtf8(), challenge.toUtf8())) {
        out.outcome = FlowExchange::Outcome::BadVerifier;
        return out;
    }
    // The flow is removed only after the verifier matched, which makes the code single use while a
    // wrong verifier leaves the flow in place.
    m_db.exec(QStringLiteral("DELETE FROM auth.flow_state WHERE id::text = ?"), {r.text(0, 0)});
    out.outcome = FlowExchange::Outcome::Ok;
    return out;
}
