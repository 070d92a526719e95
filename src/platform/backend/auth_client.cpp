/*
 * Holds the user's session and keeps it alive: it is gained by password, sign-up, PKCE code or
 * callback link, kept in the secret store and renewed by a timer. Sessions newly granted by the
 * server go through adoptSession, which sets the memory copy and the timer, writes the store and
 * then tells listeners; dropSession is its counterpart. Timer, startup and expired-token refreshes
 * meet in refreshSession, which lets one request run and shares its outcome. Since the session can
 * change during any co_await, code that resumes looks at m_session again before relying on it.
 */
#include "platform/backend/auth_client.h"

#include "platform/backend/backend_error.h"
#include "platform/backend/backend_http.h"
#include "platform/backend/pkce_store.h"
#include "platform/backend/postgrest_query.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

// Whole UTC seconds, the unit of expiresAt, taken from the environment's clock so that all expiry
// arithmetic here follows one time source.
qint64 nowSecs()
{
    return Environment::current().clock().nowUtc().toSecsSinceEpoch();
}

QJsonObject bodyObject(const BackendResponse& r)
{
    return r.json().toObject();
}

// Status 0 says that no HTTP reply stands behind the error.
BackendError clientError(const QString& code, const QString& message)
{
    return BackendError(0, QStringLiteral("auth"), code, message);
}

// The address is percent-encoded so that an "&" or "?" inside it cannot split the outer query; an
// empty address adds no parameter.
QByteArray redirectQuery(const QString& redirectTo)
{
    return redirectTo.isEmpty() ? QByteArray() : "redirect_to=" + QUrl::toPercentEncoding(redirectTo);
}

// An auth request carries no user token of its own: it is sent before or without a session.
BackendRequest authPost(QByteArray path, QByteArray query, const QJsonObject& body)
{
    BackendRequest req = BackendRequest::postJson(QStringLiteral("auth"), std::move(path), body);
    req.query = std::move(query);
    req.userToken = false;
    return req;
}

// Form-encoded pairs of a callback link: fragment first, then the query, which wins.
QHash<QString, QString> callbackParams(const QUrl& url)
{
    QHash<QString, QString> params;
    const auto addPairs = [&params](QString text) {
        // Must come before percent-decoding: "a+b%2Bc" becomes "a b+c", whereas the other order
        // would turn the encoded plus into a space too.
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
        for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Only the first "=" separates, so a value that itself contains "=" stays whole.
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding(pair.left(eq < 0 ? pair.size() : eq).toUtf8());
            const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
            // Empty values are dropped, so "code=" in the query neither counts as present nor
            // replaces a code from the fragment.
            if (!value.isEmpty())
                params.insert(key, value);
        }
    };
    // FullyEncoded keeps an escaped "&" or "=" inside a value escaped until the pairs have been
    // split.
    addPairs(url.fragment(QUrl::FullyEncoded));
    addPairs(url.query(QUrl::FullyEncoded));
    return params;
}

QString sessionToStorage(const AuthSession& s)
{
    // The user is not kept: it is rebuilt from the token's claims, which keeps the entry
    // small enough for every keychain.
    const QJsonObject o{{QStringLiteral("access_token"), s.accessToken},
                        {QStringLiteral("refresh_token"), s.refreshToken},
                        {QStringLiteral("token_type"), s.tokenType},
                        {QStringLiteral("expires_in"), s.expiresIn},
                        {QStringLiteral("expires_at"), s.expiresAt}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<AuthSession> sessionFromStorage(const QString& text)
{
    // Text that is not JSON gives an empty object, hence empty tokens and no session, rather than
    // an exception.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    AuthSession s;
    s.accessToken = o.value(QStringLiteral("access_token")).toString();
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    s.tokenType = o.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    // Going through QVariant accepts a number as well as a numeric string; a missing value becomes
    // 0.
    s.expiresIn = o.value(QStringLiteral("expires_in")).toVariant().toLongLong();
    s.expiresAt = o.value(QStringLiteral("expires_at")).toVariant().toLongLong();
    s.user = AuthUser::fromAccessToken(s.accessToken);
    // Both tokens are required: one authorises requests, the other is what a refresh sends.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty())
        return std::nullopt;
    return s;
}

// Failures after which the kept session may still be good: no reply, a server error, a limit.
bool isTransient(const BackendError& e)
{
    return e.status == 0 || e.status >= 500 || e.status == 429;
}

} // namespace

// For the storageKey "app", PkceStore gets "app.pkce" and the session is kept under "app.session".
// PkceStore shares the member m_secrets, because the parameter has already been moved from.
AuthClient::AuthClient(BackendHttp& http, std::shared_ptr<SecretStore> secrets, QString storageKey,
                       QObject* parent)
    : QObject(parent), m_http(http), m_secrets(std::move(secrets)),
      m_pkce(std::make_unique<PkceStore>(m_secrets, storageKey + QStringLiteral(".pkce"))),
      m_storageKey(storageKey + QStringLiteral(".session"))
{
    // Each start gives one refresh at most; scheduleRefresh arms the timer again from the new
    // state.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AuthClient::onRefreshTimer);
}

AuthClient::~AuthClient() = default;

std::optional<AuthSession> AuthClient::currentSession() const
{
    return m_session;
}

std::optional<AuthUser> AuthClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// Ends by emitting InitialSession, with an empty session when none is usable. A refresh on the way
// emits its own TokenRefreshed or SignedOut before that.
QCoro::Task<void> AuthClient::restoreSession()
{
    const auto text = co_await m_secrets->read(m_storageKey);
    const auto kept = text ? sessionFromStorage(*text) : std::nullopt;
    if (!kept) {
        // An entry that yields no session is deleted, so the next start does not read it again.
        if (text)
            co_await m_secrets->remove(m_storageKey);
        emit authStateChanged(AuthChangeEvent::InitialSession, AuthSession());
        co_return;
    }
    // Set before the refresh, which takes its refresh token from m_session.
    m_session = kept;
    if (kept->isExpired(nowSecs(), m_refreshMargin)) {
        try {
            co_await refreshSession();
        } catch (const BackendError&) {
            // Refused: the session is gone (SignedOut was told). No reply: keep it and retry.
        }
        if (!m_session) {
            emit authStateChanged(AuthChangeEvent::InitialSession, AuthSession());
            co_return;
        }
    }
    // Arms the timer for a session that needed no refresh; after a failed one it applies the same
    // retry delay again.
    scheduleRefresh();
    // Sends m_session rather than kept, since a successful refresh has replaced the tokens read
    // from storage.
    emit authStateChanged(AuthChangeEvent::InitialSession, *m_session);
}

// Common step of the password, refresh and PKCE grants; it returns the session without adopting
// it, so each caller decides whether it still applies. The parameters are taken by value because
// they must outlive the suspension.
QCoro::Task<AuthSession> AuthClient::tokenGrant(QString grantType, QJsonObject body)
{
    const BackendResponse r =
        co_await m_http.send(authPost("/auth/v1/token", "grant_type=" + grantType.toUtf8(), body));
    AuthSession s = AuthSession::fromTokenReply(bodyObject(r), nowSecs());
    // The error carries the reply's own status. During a refresh, a 200 without a session is
    // therefore not transient, and runRefresh ends the session.
    if (!s.isValid())
        throw BackendError(r.status, QStringLiteral("auth"), QStringLiteral("unexpected_response"),
                           QStringLiteral("The authentication service sent no session."), r.body);
    co_return s;
}

QCoro::Task<AuthSession> AuthClient::signInWithPassword(QString email, QString password)
{
    // Arguments built before co_await: g++ 12 fails on QStringLiteral inside a co_await expression.
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    // A refused grant throws here, before adoptSession, and leaves the current session as it was.
    AuthSession s = co_await tokenGrant(QStringLiteral("password"), body);
    co_await adoptSession(s, AuthChangeEvent::SignedIn);
    co_return s;
}

QCoro::Task<SignUpResult> AuthClient::signUp(QString email, QString password, QJsonObject data,
                                             QString emailRedirectTo)
{
    // The verifier has to be kept before the request goes out, because exchangeCodeForSession
    // needs it when the confirmation link comes back.
    const QString challenge = co_await m_pkce->begin(PkceStore::Flow::SignUp);
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("data"), data},
                           {QStringLiteral("code_challenge"), challenge},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    const BackendResponse r =
        co_await m_http.send(authPost("/auth/v1/signup", redirectQuery(emailRedirectTo), body));
    const QJsonObject o = bodyObject(r);
    SignUpResult result;
    if (o.value(QStringLiteral("access_token")).isString()) {
        // Addresses are confirmed automatically: signed in now, no link will come.
        AuthSession s = AuthSession::fromTokenReply(o, nowSecs());
        co_await m_pkce->clear();
        co_await adoptSession(s, AuthChangeEvent::SignedIn);
        result.session = s;
        result.user = s.user;
    } else {
        // The reply either wraps the user in "user" or is the user itself. result.session stays
        // unset, which tells the caller that nobody is signed in yet.
        result.user = AuthUser::fromJson(
            o.value(QStringLiteral("user")).isObject() ? o.value(QStringLiteral("user")).toObject() : o);
    }
    co_return result;
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email, QString redirectTo)
{
    // The Recovery flow is kept with the verifier, so the later code exchange announces
    // PasswordRecovery instead of SignedIn.
    const QString challenge = co_await m_pkce->begin(PkceStore::Flow::Recovery);
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("code_challenge"), challenge},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    co_await m_http.send(authPost("/auth/v1/recover", redirectQuery(redirectTo), body));
}

QCoro::Task<void> AuthClient::signOut(SignOutScope scope)
{
    // Copied first, because dropSession clears m_session and the server call still needs the
    // token.
    const QString token = m_session ? m_session->accessToken : QString();
    // The local session goes before the request, so this device is signed out even when the server
    // cannot be reached. Others leaves it in place.
    if (scope != SignOutScope::Others) {
        co_await dropSession();
        co_await m_pkce->clear();
    }
    if (token.isEmpty())
        co_return;
    BackendRequest req;
    req.service = QStringLiteral("auth");
    req.method = "POST";
    req.path = "/auth/v1/logout";
    req.query = scope == SignOutScope::Global  ? "scope=global"
                : scope == SignOutScope::Local ? "scope=local"
                                               : "scope=others";
    req.userToken = false;
    // The copied token is passed explicitly; except for Others, there is no session left to take
    // it from.
    req.bearer = token;
    try {
        co_await m_http.send(req);
    } catch (const BackendError& e) {
        // A token the server no longer knows is as good as revoked.
        if (e.status != 401 && e.status != 403 && e.status != 404)
            throw;
    }
}

// Asks the server rather than returning the user held in m_session, which this call does not
// update.
QCoro::Task<AuthUser> AuthClient::getUser()
{
    const QString token = co_await validAccessToken();
    if (token.isEmpty())
        throw clientError(QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    AuthUser user = co_await fetchUser(token);
    co_return user;
}

// Takes the token as a parameter because getSessionFromUrl calls it before any session has been
// adopted.
QCoro::Task<AuthUser> AuthClient::fetchUser(QString accessToken)
{
    BackendRequest req;
    req.service = QStringLiteral("auth");
    req.method = "GET";
    req.path = "/auth/v1/user";
    req.userToken = false;
    req.bearer = accessToken;
    const BackendResponse r = co_await m_http.send(req);
    co_return AuthUser::fromJson(bodyObject(r));
}

// Concurrent callers get the same session or the same exception from a single request.
QCoro::Task<AuthSession> AuthClient::refreshSession()
{
    if (!m_session)
        throw clientError(QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    if (m_inflight) {
        // One refresh at a time: the refresh token is single-use.
        const auto shared = m_inflight;
        // The local shared_ptr keeps the outcome readable after the running call has reset
        // m_inflight.
        co_await qCoro(this, &AuthClient::refreshFinished);
        if (shared->error)
            std::rethrow_exception(shared->error);
        AuthSession sharedSession = shared->result.value_or(AuthSession());
        co_return sharedSession;
    }
    const auto state = std::make_shared<RefreshState>();
    // Set before the first co_await, so a call arriving during the request finds it and waits.
    m_inflight = state;
    try {
        state->result = co_await runRefresh(m_session->refreshToken);
    } catch (...) {
        // Stored instead of escaping, so that m_inflight is cleared and the waiting callers are
        // woken on failure as well.
        state->error = std::current_exception();
    }
    // Cleared before the signal: a listener that asks for another refresh then starts one, instead
    // of waiting for a signal that has already been sent.
    m_inflight.reset();
    emit refreshFinished();
    if (state->error)
        std::rethrow_exception(state->error);
    AuthSession session = state->result.value_or(AuthSession());
    co_return session;
}

// Sorts the answer into four cases, in this order: the session was replaced, a passing failure, a
// refusal, a success. Only the last two change the session.
QCoro::Task<AuthSession> AuthClient::runRefresh(QString refreshToken)
{
    std::optional<AuthSession> granted;
    std::optional<BackendError> failure;
    try {
        const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
        granted = co_await tokenGrant(QStringLiteral("refresh_token"), body);
    } catch (const BackendError& e) {
        // Kept for later because co_await is not allowed inside a catch handler, and dropSession
        // must be awaited.
        failure = e;
    }
    // Signed out (or in as someone else) meanwhile: the answer, whatever it is, belongs to no
    // session now and must neither sign anyone in nor end the session that replaced it.
    if (!m_session || m_session->refreshToken != refreshToken) {
        if (failure)
            throw *failure;
        throw clientError(QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    }
    if (failure && isTransient(*failure)) {
        // Raised before scheduleRefresh, which derives the delay from it: the first failure makes
        // it 1 and gives 5 seconds.
        ++m_refreshFailures;
        scheduleRefresh();
        throw *failure;
    }
    if (failure) {
        // The server refused the refresh token (used, revoked, expired): the session is over.
        co_await dropSession();
        throw *failure;
    }
    m_refreshFailures = 0;
    // Also overwrites the stored refresh token, as the one just spent cannot be used again.
    co_await adoptSession(*granted, AuthChangeEvent::TokenRefreshed);
    co_return *granted;
}

// Reports a failed refresh through its result, not as a BackendError: an empty string means there
// is no session.
QCoro::Task<QString> AuthClient::validAccessToken()
{
    if (!m_session)
        co_return QString();
    if (m_session->isExpired(nowSecs())) {
        try {
            const AuthSession refreshed = co_await refreshSession();
            co_return refreshed.accessToken;
        } catch (const BackendError&) {
        }
    }
    // Reads m_session afresh after a failed refresh: a transient failure leaves the old token, a
    // refusal leaves nothing, and a session adopted meanwhile supplies its own.
    co_return m_session ? m_session->accessToken : QString();
}

QCoro::Task<AuthSession> AuthClient::exchangeCodeForSession(QString authCode)
{
    const auto pending = co_await m_pkce->pending();
    if (!pending)
        throw clientError(QStringLiteral("pkce_code_verifier_not_found"),
                          QStringLiteral("PKCE code verifier not found in storage."));
    const QJsonObject body{{QStringLiteral("auth_code"), authCode},
                           {QStringLiteral("code_verifier"), pending->verifier}};
    AuthSession s = co_await tokenGrant(QStringLiteral("pkce"), body);
    // Reached only after a successful grant, so a failed exchange keeps the verifier for another
    // try.
    co_await m_pkce->clear();
    co_await adoptSession(s, pending->flow == PkceStore::Flow::Recovery ? AuthChangeEvent::PasswordRecovery
                                                                        : AuthChangeEvent::SignedIn);
    co_return s;
}

// Looks for an error first, then a PKCE code, then tokens carried in the link itself; the first
// one found decides.
QCoro::Task<AuthSession> AuthClient::getSessionFromUrl(QUrl url)
{
    const QHash<QString, QString> p = callbackParams(url);
    const auto value = [&p](const char* key) { return p.value(QLatin1String(key)); };
    if (p.contains(QStringLiteral("error")) || p.contains(QStringLiteral("error_code")) ||
        p.contains(QStringLiteral("error_description"))) {
        // Each part falls back to "error": a link with only error=access_denied gives
        // "access_denied" as both code and message.
        const QString code = value("error_code").isEmpty() ? value("error") : value("error_code");
        const QString message =
            value("error_description").isEmpty() ? value("error") : value("error_description");
        throw clientError(code, message);
    }
    if (p.contains(QStringLiteral("code"))) {
        // The exchange has already adopted and announced the session, so it is only passed on.
        AuthSession exchanged = co_await exchangeCodeForSession(value("code"));
        co_return exchanged;
    }
    if (value("access_token").isEmpty() || value("refresh_token").isEmpty() ||
        value("expires_in").isEmpty() || value("token_type").isEmpty())
        throw clientError(QStringLiteral("invalid_callback"),
                          QStringLiteral("No session found in the callback link."));
    AuthSession s;
    s.accessToken = value("access_token");
    s.refreshToken = value("refresh_token");
    s.tokenType = value("token_type");
    s.expiresIn = value("expires_in").toLongLong();
    // An expires_in of 3600 arriving at second 1000000 gives 1003600. Zero or non-numeric text
    // converts to 0, and the link's expires_at is used instead.
    s.expiresAt = s.expiresIn > 0 ? nowSecs() + s.expiresIn : value("expires_at").toLongLong();
    // Fetched before adoption, so a token the server rejects throws here and leaves the current
    // session untouched.
    s.user = co_await fetchUser(s.accessToken);
    const bool recovery = value("type") == QLatin1String("recovery");
    co_await adoptSession(s, recovery ? AuthChangeEvent::PasswordRecovery : AuthChangeEvent::SignedIn);
    co_return s;
}

// Memory and timer change before the first suspension, so code running during the write already
// sees the new session. Listeners are told once the write is done.
QCoro::Task<void> AuthClient::adoptSession(AuthSession session, AuthChangeEvent event)
{
    m_session = session;
    m_refreshFailures = 0;
    scheduleRefresh();
    co_await m_secrets->write(m_storageKey, sessionToStorage(session));
    emit authStateChanged(event, session);
}

QCoro::Task<void> AuthClient::dropSession()
{
    // Remembered before the reset so that SignedOut is emitted only if someone was signed in; the
    // stored entry is removed either way.
    const bool had = m_session.has_value();
    m_session.reset();
    // Stopped before the await, so no refresh can fall due while the entry is being removed.
    m_refreshTimer.stop();
    co_await m_secrets->remove(m_storageKey);
    if (had)
        emit authStateChanged(AuthChangeEvent::SignedOut, AuthSession());
}

// Replaces any earlier timing, so it can be called after every change to the session or the
// failure count.
void AuthClient::scheduleRefresh()
{
    if (!m_session) {
        m_refreshTimer.stop();
        return;
    }
    qint64 delayMs = 0;
    if (m_refreshFailures > 0) {
        // After a failed refresh: 5, 10, 20, 40, then every 60 seconds.
        delayMs = std::min<qint64>(60000, 5000LL << std::min(m_refreshFailures - 1, 4));
    } else {
        // A token living less than twice the margin is refreshed halfway through its life.
        const qint64 margin = m_session->expiresIn > 0
                                  ? std::min<qint64>(m_refreshMargin, m_session->expiresIn / 2)
                                  : m_refreshMargin;
        delayMs = (m_session->expiresAt - margin - nowSecs()) * 1000;
    }
    // A moment already past gives 0, so the timer fires at once. The upper bound of one day,
    // 86400000 ms, fits an int; a longer-lived token is simply refreshed early.
    m_refreshTimer.start(int(std::clamp<qint64>(delayMs, 0, 24LL * 3600 * 1000)));
}

void AuthClient::onRefreshTimer()
{
    // A refresh already running sets or stops the timer itself when it ends, so this tick can be
    // skipped.
    if (m_session && !m_inflight)
        autoRefresh();
}

// Nobody awaits this task, so a BackendError has no caller to reach and ends here.
QCoro::Task<void> AuthClient::autoRefresh()
{
    try {
        co_await refreshSession();
    } catch (const BackendError&) {
        // A transient failure rescheduled itself; a refused token signed the user out.
    }
}
