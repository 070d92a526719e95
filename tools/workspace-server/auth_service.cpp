/*
 * Answers the authentication requests of clients: sign-up, sign-in, token refresh, password
 * recovery, user changes and logout. `handle` wraps `route`, which checks the API key for all
 * paths but the e-mailed link and then picks a handler. The handlers check the input and leave
 * users, sessions and tokens to the shared `m_store`. An e-mailed link leads from `sendLink` to
 * `verify`, which redirects either with a finished session or with a code that `pkceGrant`
 * exchanges for one. `setOrigin` has to run before links are made, as they start with the origin.
 */
#include "auth_service.h"

#include "caller.h"
#include "server_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

// Gives an empty string for a missing key and for a value that is not a string, so callers cover
// both cases with one isEmpty() test.
QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

bool validEmail(const QString& email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(email).hasMatch();
}

// Encodes everything but letters, digits and - . _ ~, so a value cannot break the query apart: "a
// b&c" becomes "a%20b%26c".
QString formValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// "a=1&b=2" from ordered pairs, form-encoded.
QString formEncode(const QList<QPair<QString, QString>>& pairs)
{
    // Only the values are encoded. Keys go in as they are, so they must be plain names, as the
    // literals used in this file are.
    QStringList parts;
    for (const auto& [k, v] : pairs)
        parts.append(k + QLatin1Char('=') + formValue(v));
    return parts.join(QLatin1Char('&'));
}

// Adds parameters ahead of any fragment, since text after # is not part of the query.
// "/done?a=1#top" with "code=9" gives "/done?a=1&code=9#top", and a URL without a query gets ? in
// place of &.
QString withQuery(const QString& url, const QString& query)
{
    QString base = url;
    QString fragment;
    const qsizetype hash = base.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = base.mid(hash);
        base.truncate(hash);
    }
    return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query + fragment;
}

// `verify` appends a fragment of its own, so one already in the redirect has to go first.
QString withoutFragment(const QString& url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

} // namespace

AuthService::AuthService(Database& db, const KeyRing& keys, const ServerConfig& config)
    : m_store(db, keys), m_keys(keys), m_config(config)
{
}

// The origin starts the links that `sendLink` writes, and the token issuer is derived from it, so
// both change together here.
void AuthService::setOrigin(const QString& origin)
{
    m_origin = origin;
    m_store.setIssuer(origin + QStringLiteral("/auth/v1"));
}

// Builds an error in one of two shapes, chosen by the API version that the request names. The
// newer has the string code in `code`. The older has the numeric status there and the string in
// `error_code`. Both also carry the string in the x-sb-error-code header.
HttpResponse AuthService::error(const HttpRequest& request, int status, const QString& code,
                                const QString& message, const QJsonObject& extra)
{
    QJsonObject body;
    // Versions are dates written year first, so comparing bytes also compares time. An empty value
    // sorts before any date and selects the older shape.
    const bool current = request.header("x-supabase-api-version") >= QByteArray("2024-01-01");
    if (current) {
        body = QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    } else {
        body = QJsonObject{{QStringLiteral("code"), status},
                           {QStringLiteral("error_code"), code},
                           {QStringLiteral("msg"), message}};
        // Just the older shape gets a random `error_id`, and just for server errors.
        if (status >= 500)
            body.insert(QStringLiteral("error_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // Extra fields go in last, so they sit at the top level beside the code and would replace a
    // field of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    HttpResponse reply = HttpResponse::json(status, body).withHeader("x-sb-error-code", code.toUtf8());
    // Clients read the string `code` only when the reply names the version that carries it.
    if (current)
        reply.withHeader("X-Supabase-Api-Version", "2024-01-01");
    return reply;
}

// Shared by `signup` and `putUser`, so both report a short password alike. The `reasons` list lets
// a client react without reading the message.
HttpResponse AuthService::weakPassword(const HttpRequest& request)
{
    return error(
        request, 422, QStringLiteral("weak_password"),
        QStringLiteral("Password should be at least 6 characters."),
        QJsonObject{{QStringLiteral("weak_password"),
                     QJsonObject{{QStringLiteral("reasons"), QJsonArray{QStringLiteral("length")}}}}});
}

// Returns the requested address if an entry of the allow list covers it and the site URL
// otherwise. An empty request matches no entry and so also gets the site URL.
QString AuthService::allowedRedirect(const QString& requested) const
{
    // An allowed entry matches itself and anything below it, never a longer host or port.
    for (const QString& allowed : m_config.redirectAllowList) {
        if (allowed.isEmpty() || !requested.startsWith(allowed))
            continue;
        // The null QChar stands for an exact match. Otherwise the character after the entry
        // decides: an entry that ends in ":30" does not cover ":3000", because the next character
        // is 0 and not a separator.
        const QChar next = requested.size() > allowed.size() ? requested.at(allowed.size()) : QChar();
        if (next.isNull() || allowed.endsWith(QLatin1Char('/')) || next == QLatin1Char('/') ||
            next == QLatin1Char('?') || next == QLatin1Char('#'))
            return requested;
    }
    return m_config.siteUrl;
}

HttpResponse AuthService::handle(const HttpRequest& request, const QString& subPath)
{
    // A statement that found the database away makes the whole answer 503: a definitive "not
    // found" built on the failed read would sign the user out.
    m_store.database().takeOutage();
    // The outage mark is taken once before routing, to drop one left by earlier work, and again
    // after it, to learn about this request. The second result overrides whatever the handler
    // answered, even a success.
    HttpResponse reply = route(request, subPath);
    if (m_store.database().takeOutage())
        return error(request, 503, QStringLiteral("unexpected_failure"),
                     QStringLiteral("Service temporarily unavailable"));
    return reply;
}

// Chooses the handler by sub-path and method. The `verify` case must stay above the key check,
// since a browser following a link sends no key.
HttpResponse AuthService::route(const HttpRequest& request, const QString& subPath)
{
    // The link inside an e-mail is opened by a browser: no API key.
    if (subPath == QLatin1String("verify") && request.method == "GET")
        return verify(request);
    // The empty second argument means that only the API key is judged here. The user's bearer
    // token is checked later, in `requireUser`, by the handlers that need a user.
    const CallerResult key = m_keys.resolve(QString::fromUtf8(request.header("apikey")), QString());
    if (!key.ok())
        return KeyRing::gatewayError(key.error);
    const QByteArray& m = request.method;
    if (subPath == QLatin1String("settings") && m == "GET")
        return settings();
    if (subPath == QLatin1String("signup") && m == "POST")
        return signup(request);
    if (subPath == QLatin1String("token") && m == "POST")
        return token(request);
    if (subPath == QLatin1String("user") && m == "GET")
        return getUser(request);
    if (subPath == QLatin1String("user") && m == "PUT")
        return putUser(request);
    if (subPath == QLatin1String("logout") && m == "POST")
        return logout(request);
    if (subPath == QLatin1String("recover") && m == "POST")
        return recover(request);
    return error(request, 404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

// A fixed description of the service. It does not follow the per-address rules that `signup` reads
// from the store.
HttpResponse AuthService::settings()
{
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("external"),
                          QJsonObject{{QStringLiteral("email"), true}, {QStringLiteral("phone"), false}}},
                         {QStringLiteral("disable_signup"), false},
                         {QStringLiteral("mailer_autoconfirm"), false},
                         {QStringLiteral("phone_autoconfirm"), false},
                         {QStringLiteral("sms_provider"), QString()},
                         {QStringLiteral("saml_enabled"), false}});
}

// Checks the PKCE fields that `signup` and `recover` accept. Returns the message for the 400
// reply, or nothing when the fields are valid or both absent, which means a flow without PKCE.
static std::optional<QString> pkceProblem(const QJsonObject& body)
{
    const QString challenge = str(body, "code_challenge");
    const QString method = str(body, "code_challenge_method").toLower();
    // True when exactly one of the two is given. They only make sense as a pair.
    if (challenge.isEmpty() != method.isEmpty())
        return QStringLiteral("PKCE flow requires code_challenge_method and code_challenge");
    if (!method.isEmpty() && method != QLatin1String("s256") && method != QLatin1String("plain"))
        return QStringLiteral("Code challenge method not supported");
    // These are the length limits of the PKCE standard. A SHA-256 hash of 32 bytes takes 43
    // characters in unpadded base64url, so an s256 challenge just meets the lower one.
    if (!challenge.isEmpty() && (challenge.size() < 43 || challenge.size() > 128))
        return QStringLiteral("code challenge has to be between 43 and 128 characters");
    return std::nullopt;
}

// Input is checked in full before the store is read. Then there are three ways on: a confirmed
// address, an address still waiting for confirmation, and a new one. With confirmation on, none of
// them returns a session, which comes later through the link.
HttpResponse AuthService::signup(const HttpRequest& request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    // Broken JSON and valid JSON of another kind, such as an array, are both refused here.
    if (!doc.isObject())
        return error(request, 400, QStringLiteral("bad_json"),
                     QStringLiteral("Could not parse request body as JSON"));
    const QJsonObject body = doc.object();
    const QString email = str(body, "email").trimmed();
    const QString password = str(body, "password");
    if (email.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("To signup, please provide your email"));
    if (!validEmail(email))
        return error(request, 400, QStringLiteral("email_address_invalid"),
                     QStringLiteral("Unable to validate email address: invalid format"));
    if (password.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("Signup requires a valid password"));
    if (password.size() < 6)
        return weakPassword(request);
    if (auto problem = pkceProblem(body))
        return error(request, 400, QStringLiteral("validation_failed"), *problem);
    const QString redirect = allowedRedirect(request.queryValue(QStringLiteral("redirect_to")));
    const QJsonObject metadata = body.value(QStringLiteral("data")).toObject();
    // The rules are looked up by address, so confirmation can be on for one user and off for
    // another.
    const EmailRules rules = m_store.rules(email);
    if (const auto existing = m_store.userByEmail(email)) {
        // With confirmation off, a known address is told so plainly with 422. With it on, only a
        // confirmed account enters this block, and an unconfirmed one goes on below.
        if (!rules.confirmEmail || existing->confirmed) {
            if (!rules.confirmEmail)
                return error(request, 422, QStringLiteral("user_already_exists"),
                             QStringLiteral("User already registered"));
            // Registered and confirmed: a look-alike user, so that addresses cannot be probed.
            QJsonObject fake = m_store.userJson(existing->id);
            // The copy starts from the real account so that its fields match a normal reply. The
            // id is then made new on each call, and the metadata is what the caller sent, not what
            // is stored.
            fake.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
            fake.insert(QStringLiteral("role"), QString());
            fake.insert(QStringLiteral("identities"), QJsonArray());
            fake.insert(QStringLiteral("user_metadata"), metadata);
            return HttpResponse::json(200, fake);
        }
        // Not confirmed yet: a sign-up that was not finished, or an account an invitation made.
        // Either way this sign-up is the person's own and makes their company as any sign-up
        // does; an invitation still waits for its own link.
        m_store.setPassword(existing->id, password);
        m_store.mergeMetadata(existing->id, metadata);
        m_store.foundOwnCompany(existing->id);
        // A value from `sendLink` is a finished error reply and must be returned as it is. No
        // value means that the mail was recorded.
        if (auto limited = sendLink(request, *existing, QStringLiteral("signup"), redirect, body))
            return *limited;
        return HttpResponse::json(200, m_store.userJson(existing->id));
    }
    PgError pgError;
    // The fourth argument is the confirmed flag: with confirmation off the account starts out
    // confirmed, which is why it can get a session right below.
    const auto id = m_store.createUser(email, password, metadata, !rules.confirmEmail, &pgError);
    if (!id)
        return error(request, 500, QStringLiteral("unexpected_failure"),
                     QStringLiteral("Database error saving new user"));
    if (!rules.confirmEmail) {
        const auto session = m_store.newSession(*id, QStringLiteral("password"));
        return session ? HttpResponse::json(200, *session)
                       : error(request, 500, QStringLiteral("unexpected_failure"),
                               QStringLiteral("Database error creating session"));
    }
    // Built by hand instead of read back. `sendLink` uses just the id and the address of it.
    const AuthUser user{*id, email, false, false, metadata, {}};
    if (auto limited = sendLink(request, user, QStringLiteral("signup"), redirect, body))
        return *limited;
    return HttpResponse::json(200, m_store.userJson(*id));
}

// Issues a one-time token, puts it into a link to `verify` and records the mail. `kind` is
// "signup" or "recovery". Returns nothing on success, or the 429 reply when the address has to
// wait.
std::optional<HttpResponse> AuthService::sendLink(const HttpRequest& request, const AuthUser& user,
                                                  const QString& kind, const QString& redirect,
                                                  const QJsonObject& body)
{
    // Checked before anything is created, so a refused request leaves no flow, token or mail
    // behind.
    if (const int wait = m_store.emailWait(user.email); wait > 0)
        return error(
            request, 429, QStringLiteral("over_email_send_rate_limit"),
            QStringLiteral("For security purposes, you can only request this after %1 seconds.").arg(wait));
    const bool signup = kind == QLatin1String("signup");
    QString flowId;
    // The flow is made first because the token is issued with its id. An empty id marks a link
    // without PKCE, and `verify` chooses its kind of redirect by this.
    if (!str(body, "code_challenge").isEmpty())
        flowId = m_store.createFlowState(
            user.id, str(body, "code_challenge"), str(body, "code_challenge_method").toLower(),
            signup ? QStringLiteral("email/signup") : QStringLiteral("recovery"));
    // The token type differs from the type in the link: "signup" in the URL stands for a
    // "confirmation" token. `verify` holds the reverse mapping, and the two must agree.
    const QString token = m_store.issueLinkToken(
        user.id, signup ? QStringLiteral("confirmation") : QStringLiteral("recovery"), flowId);
    // The redirect is encoded as a value, so its own ? and & do not mix with the parameters of
    // this link.
    const QString link = m_origin + QStringLiteral("/auth/v1/verify?") +
                         formEncode({{QStringLiteral("token"), token},
                                     {QStringLiteral("type"), kind},
                                     {QStringLiteral("redirect_to"), redirect}});
    const QString subject =
        signup ? QStringLiteral("Confirm Your Signup") : QStringLiteral("Reset Your Password");
    const QString text =
        (signup ? QStringLiteral("Follow this link to confirm your user:\n")
                : QStringLiteral("Follow this link to reset the password for your user:\n")) +
        link;
    m_store.recordEmail(user.email, kind, subject, text, link);
    m_store.markSent(user.id,
                     signup ? QStringLiteral("confirmation_sent_at") : QStringLiteral("recovery_sent_at"));
    return std::nullopt;
}

// The grant type comes from the query string, while the credentials come from the JSON body, which
// must be an object for all three grants.
HttpResponse AuthService::token(const HttpRequest& request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return error(request, 400, QStringLiteral("bad_json"),
                     QStringLiteral("Could not parse request body as JSON"));
    const QString grant = request.queryValue(QStringLiteral("grant_type"));
    if (grant == QLatin1String("password"))
        return passwordGrant(request, doc.object());
    if (grant == QLatin1String("refresh_token"))
        return refreshGrant(request, doc.object());
    if (grant == QLatin1String("pkce"))
        return pkceGrant(request, doc.object());
    return error(request, 400, QStringLiteral("validation_failed"), QStringLiteral("unsupported_grant_type"));
}

// Signs a user in by address and password. The order of the checks matters: rate limit,
// credentials, then the state of the account.
HttpResponse AuthService::passwordGrant(const HttpRequest& request, const QJsonObject& body)
{
    const QString email = str(body, "email").trimmed();
    const QString password = str(body, "password");
    if (email.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("missing email or phone"));
    // The attempt is noted before the user is looked up, so unknown addresses and wrong passwords
    // count alike. No id back means that the limit is reached.
    const std::optional<QString> attempt = m_store.noteSignIn(email, request.clientAddress);
    if (!attempt)
        return error(request, 429, QStringLiteral("over_request_rate_limit"),
                     QStringLiteral("Request rate limit reached"));
    const auto user = m_store.userByEmail(email);
    // An unknown address and a wrong password get the same reply, so it does not tell which of the
    // two was wrong.
    if (!user || !m_store.passwordMatches(user->id, password))
        return error(request, 400, QStringLiteral("invalid_credentials"),
                     QStringLiteral("Invalid login credentials"));
    // A right password takes its attempt back, so only failures use up the limit. This comes
    // before the checks below, so an unconfirmed or banned user with the right password is not
    // counted either.
    m_store.forgetSignInAttempt(*attempt);
    // From here on the caller has shown the password, so the reply may name the state of the
    // account.
    if (!user->confirmed)
        return error(request, 400, QStringLiteral("email_not_confirmed"),
                     QStringLiteral("Email not confirmed"));
    if (user->banned)
        return error(request, 400, QStringLiteral("user_banned"), QStringLiteral("User is banned"));
    const auto session = m_store.newSession(user->id, QStringLiteral("password"));
    return session ? HttpResponse::json(200, *session)
                   : error(request, 500, QStringLiteral("unexpected_failure"),
                           QStringLiteral("Database error creating session"));
}

HttpResponse AuthService::refreshGrant(const HttpRequest& request, const QJsonObject& body)
{
    const QString refreshToken = str(body, "refresh_token");
    if (refreshToken.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("refresh_token required"));
    QJsonObject session;
    // `session` is used only after Ok, as the other two outcomes return. They have separate codes
    // so that a client can tell an unknown token from a spent one.
    switch (m_store.refresh(refreshToken, &session)) {
    case AuthStore::RefreshOutcome::NotFound:
        return error(request, 400, QStringLiteral("refresh_token_not_found"),
                     QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    case AuthStore::RefreshOutcome::AlreadyUsed:
        return error(request, 400, QStringLiteral("refresh_token_already_used"),
                     QStringLiteral("Invalid Refresh Token: Already Used"));
    case AuthStore::RefreshOutcome::Ok:
        break;
    }
    return HttpResponse::json(200, session);
}

// Second half of the PKCE flow: swaps the code that `verify` put into the redirect, together with
// the client's verifier, for a session.
HttpResponse AuthService::pkceGrant(const HttpRequest& request, const QJsonObject& body)
{
    const QString code = str(body, "auth_code");
    const QString verifier = str(body, "code_verifier");
    if (code.isEmpty() || verifier.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("invalid request: both auth code and code verifier should be non-empty"));
    const FlowExchange flow = m_store.exchangeCode(code, verifier);
    // Each failure has its own status: 404 for an unknown flow, 422 for an expired one and 400 for
    // a verifier that does not fit.
    switch (flow.outcome) {
    case FlowExchange::Outcome::NotFound:
        return error(request, 404, QStringLiteral("flow_state_not_found"),
                     QStringLiteral("invalid flow state, no valid flow state found"));
    case FlowExchange::Outcome::Expired:
        return error(request, 422, QStringLiteral("flow_state_expired"),
                     QStringLiteral("invalid flow state, flow state has expired"));
    case FlowExchange::Outcome::BadVerifier:
        return error(request, 400, QStringLiteral("bad_code_verifier"),
                     QStringLiteral("code challenge does not match previously saved code verifier"));
    case FlowExchange::Outcome::Ok:
        break;
    }
    // The session records how the user got in. A flow opened for recovery stays "recovery", and
    // one from a sign-up, "email/signup", becomes "otp".
    const auto session =
        m_store.newSession(flow.userId, flow.method == QLatin1String("recovery") ? QStringLiteral("recovery")
                                                                                 : QStringLiteral("otp"));
    return session ? HttpResponse::json(200, *session)
                   : error(request, 500, QStringLiteral("unexpected_failure"),
                           QStringLiteral("Database error creating session"));
}

// Finds the user behind the bearer token. When it returns nothing, `*reply` holds the error to
// send. When it returns a user, `*sessionId` is set, possibly to an empty string. Both pointers
// are written without a test, so neither may be null.
std::optional<AuthUser> AuthService::requireUser(const HttpRequest& request, HttpResponse* reply,
                                                 QString* sessionId)
{
    const QString bearer = request.bearerToken();
    if (bearer.isEmpty()) {
        *reply = error(request, 401, QStringLiteral("no_authorization"),
                       QStringLiteral("This endpoint requires a valid Bearer token"));
        return std::nullopt;
    }
    const CallerResult who = m_keys.resolveToken(bearer);
    // Expiry is handled ahead of other token errors, so that the message says the token ran out
    // and not that its signature is wrong.
    if (who.error == CallerError::ExpiredJwt) {
        *reply = error(request, 403, QStringLiteral("bad_jwt"),
                       QStringLiteral("invalid JWT: unable to parse or verify signature, token has invalid "
                                      "claims: token is expired"));
        return std::nullopt;
    }
    // A token can be genuine and still name no user, because its role is another one. That case
    // gets the message on the missing sub claim.
    if (!who.ok() || who.caller.role != DbRole::Authenticated) {
        *reply = error(
            request, 403, QStringLiteral("bad_jwt"),
            who.ok()
                ? QStringLiteral("invalid claim: missing sub claim")
                : QStringLiteral("invalid JWT: unable to parse or verify signature, signature is invalid"));
        return std::nullopt;
    }
    // A signed token stays valid until it expires, so the session is looked up too: once it is
    // gone, the token is refused early. A token that names no session skips this step.
    if (!who.caller.sessionId.isEmpty() && !m_store.sessionExists(who.caller.sessionId)) {
        *reply = error(request, 403, QStringLiteral("session_not_found"),
                       QStringLiteral("Session from session_id claim in JWT does not exist"));
        return std::nullopt;
    }
    auto user = m_store.userById(who.caller.userId);
    if (!user)
        *reply = error(request, 403, QStringLiteral("user_not_found"),
                       QStringLiteral("User from sub claim in JWT does not exist"));
    *sessionId = who.caller.sessionId;
    return user;
}

HttpResponse AuthService::getUser(const HttpRequest& request)
{
    HttpResponse reply;
    QString sessionId;
    const auto user = requireUser(request, &reply, &sessionId);
    return user ? HttpResponse::json(200, m_store.userJson(user->id)) : reply;
}

// Changes the password, the metadata or both for the signed-in user. The token is checked before
// the body, so a caller without a valid one gets 401 or 403 even for broken JSON.
HttpResponse AuthService::putUser(const HttpRequest& request)
{
    HttpResponse reply;
    QString sessionId;
    const auto user = requireUser(request, &reply, &sessionId);
    if (!user)
        return reply;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return error(request, 400, QStringLiteral("bad_json"),
                     QStringLiteral("Could not parse request body as JSON"));
    const QJsonObject body = doc.object();
    const QString email = str(body, "email").trimmed();
    // Sending the current address back is accepted, in any letter case. Only a different one is
    // refused.
    if (!email.isEmpty() && email.compare(user->email, Qt::CaseInsensitive) != 0)
        return error(request, 422, QStringLiteral("validation_failed"),
                     QStringLiteral("Changing the e-mail address is not supported"));
    // Tests for the key and not for a non-empty value, so an empty password is refused as weak
    // instead of being ignored.
    if (body.contains(QStringLiteral("password"))) {
        const QString password = str(body, "password");
        if (password.size() < 6)
            return weakPassword(request);
        if (m_store.passwordMatches(user->id, password))
            return error(request, 422, QStringLiteral("same_password"),
                         QStringLiteral("New password should be different from the old password."));
        m_store.setPassword(user->id, password);
    }
    // Merged into the stored metadata, not put in its place. A value that is not an object is
    // passed over.
    if (body.value(QStringLiteral("data")).isObject())
        m_store.mergeMetadata(user->id, body.value(QStringLiteral("data")).toObject());
    // Read again from the store, so the reply shows the changes made above.
    return HttpResponse::json(200, m_store.userJson(user->id));
}

// Ends sessions of the signed-in user by scope: "global" (the default), "local" or "others". The
// scope is checked before the token, so a wrong one gives 400 even without a token.
HttpResponse AuthService::logout(const HttpRequest& request)
{
    const QString scope = request.queryValue(QStringLiteral("scope")).isEmpty()
                              ? QStringLiteral("global")
                              : request.queryValue(QStringLiteral("scope"));
    if (scope != QLatin1String("global") && scope != QLatin1String("local") &&
        scope != QLatin1String("others"))
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("Unsupported logout scope \"%1\"").arg(scope));
    HttpResponse reply;
    QString sessionId;
    const auto user = requireUser(request, &reply, &sessionId);
    if (!user)
        return reply;
    // The session id from the token lets the store tell the caller's own session from the others.
    m_store.endSessions(user->id, sessionId, scope);
    return HttpResponse::empty(204);
}

// Sends a reset link if the address is known. An unknown address gets the same 200 with an empty
// object, so that reply does not tell whether an account exists.
HttpResponse AuthService::recover(const HttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = str(body, "email").trimmed();
    if (email.isEmpty())
        return error(request, 400, QStringLiteral("validation_failed"),
                     QStringLiteral("Password recovery requires an email"));
    // Checked before the lookup, so malformed PKCE fields get 400 whether or not the address is
    // known.
    if (auto problem = pkceProblem(body))
        return error(request, 400, QStringLiteral("validation_failed"), *problem);
    const auto user = m_store.userByEmail(email);
    if (user) {
        const QString redirect = allowedRedirect(request.queryValue(QStringLiteral("redirect_to")));
        if (auto limited = sendLink(request, *user, QStringLiteral("recovery"), redirect, body))
            return *limited;
    }
    return HttpResponse::json(200, QJsonObject{});
}

// Opened from the e-mailed link. It spends the token, confirms the user and sends the browser on
// to the redirect address. Failures with the link are also told through that redirect, since the
// application, not this server, shows them.
HttpResponse AuthService::verify(const HttpRequest& request)
{
    const QString token = request.queryValue(QStringLiteral("token"));
    const QString type = request.queryValue(QStringLiteral("type"));
    // The address comes from the URL, so it goes through the allow list again, although `sendLink`
    // was given a checked one.
    const QString redirect =
        withoutFragment(allowedRedirect(request.queryValue(QStringLiteral("redirect_to"))));
    // Maps the type in the link to the token types that may satisfy it. An unknown type leaves the
    // list empty and ends as an invalid link.
    QStringList types;
    if (type == QLatin1String("signup"))
        types = {QStringLiteral("confirmation")};
    else if (type == QLatin1String("invite"))
        types = {QStringLiteral("invite")};
    else if (type == QLatin1String("recovery") || type == QLatin1String("magiclink"))
        types = {QStringLiteral("recovery")};
    // With no type or no token the store is not asked at all. Otherwise the token is consumed, so
    // a second click on the same link takes the error path.
    const auto link =
        types.isEmpty() || token.isEmpty() ? std::nullopt : m_store.consumeLinkToken(token, types);
    QString location;
    if (!link) {
        // The encoder writes spaces as %20, and here they are turned into +, giving
        // "Email+link+is+invalid+or+has+expired".
        const QString params = formEncode({{QStringLiteral("error"), QStringLiteral("access_denied")},
                                           {QStringLiteral("error_code"), QStringLiteral("otp_expired")},
                                           {QStringLiteral("error_description"),
                                            QStringLiteral("Email link is invalid or has expired")}})
                                   .replace(QStringLiteral("%20"), QStringLiteral("+"));
        // A token that starts with "pkce_" gets the error both in the query and in the fragment,
        // because a PKCE client looks for its result in the query. Others get it in the fragment
        // alone.
        location = token.startsWith(QLatin1String("pkce_"))
                       ? withQuery(redirect, params) + QLatin1Char('#') + params + QStringLiteral("&sb=")
                       : redirect + QLatin1Char('#') + params + QStringLiteral("&sb=");
    } else {
        // Opening the link shows control of the mailbox, so a recovery link confirms the account
        // as well as a sign-up link does.
        m_store.confirm(link->userId);
        // With PKCE the redirect carries just a code. No session exists until `pkceGrant` receives
        // that code with the matching verifier.
        if (!link->flowStateId.isEmpty()) {
            location = withQuery(redirect, formEncode({{QStringLiteral("code"), link->authCode}}));
        } else {
            const auto session = m_store.newSession(link->userId, QStringLiteral("otp"));
            if (!session)
                return error(request, 500, QStringLiteral("unexpected_failure"),
                             QStringLiteral("Database error creating session"));
            // Without PKCE the session itself goes into the fragment, which a browser does not
            // send to the server it is redirected to. `type` repeats the link's type, so the
            // application can tell a recovery from a sign-up.
            location =
                redirect + QLatin1Char('#') +
                formEncode({{QStringLiteral("access_token"), str(*session, "access_token")},
                            {QStringLiteral("expires_at"),
                             QString::number(session->value(QStringLiteral("expires_at")).toInteger())},
                            {QStringLiteral("expires_in"),
                             QString::number(session->value(QStringLiteral("expires_in")).toInteger())},
                            {QStringLiteral("refresh_token"), str(*session, "refresh_token")},
                            {QStringLiteral("sb"), QString()},
                            {QStringLiteral("token_type"), QStringLiteral("bearer")},
                            {QStringLiteral("type"), type}});
        }
    }
    // 303 makes the browser fetch the new address with GET. Success and an invalid link both end
    // here.
    return HttpResponse::empty(303).withHeader("Location", location.toUtf8());
}
