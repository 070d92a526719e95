#pragma once

#include "platform/backend/auth_types.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class BackendHttp;
class PkceStore;
class SecretStore;

// The authentication half of the backend client (reached as client.auth()).
// E-mail links use the code-exchange (PKCE) flow: signUp and resetPasswordForEmail keep a
// verifier in the secret store until the link comes back (also across a restart, where a
// keychain runs). The session is kept in the secret store and refreshed automatically
// shortly before it expires; authStateChanged tells every change.
// All operations throw BackendError on failure.
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(BackendHttp& http, std::shared_ptr<SecretStore> secrets, QString storageKey,
               QObject* parent = nullptr);
    ~AuthClient() override;

    // Restores the kept session (refreshing it when it has expired) and emits InitialSession.
    QCoro::Task<void> restoreSession();

    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password);
    // data becomes the user's metadata; emailRedirectTo is where the confirmation link leads.
    QCoro::Task<SignUpResult> signUp(QString email, QString password, QJsonObject data = {},
                                     QString emailRedirectTo = {});
    // Always completes for an unknown address (the service does not tell).
    QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo = {});
    // Forgets the session at once (SignedOut), then revokes it on the server; a token the
    // server no longer knows is not an error.
    enum class SignOutScope { Global, Local, Others };
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::Global);

    // The cached session and user, without a network call.
    std::optional<AuthSession> currentSession() const;
    std::optional<AuthUser> currentUser() const;
    // The user as the server knows it now (GET /user).
    QCoro::Task<AuthUser> getUser();

    // Refreshes now (TokenRefreshed). A refresh token the server refuses signs the user out.
    // Concurrent calls share one request.
    QCoro::Task<AuthSession> refreshSession();
    // An access token that is not about to expire (refreshed first when needed), or empty
    // when nobody is signed in. Used by the other services before each request.
    QCoro::Task<QString> validAccessToken();

    // Completes an e-mail link: exchanges the code with the kept verifier (PKCE).
    QCoro::Task<AuthSession> exchangeCodeForSession(QString authCode);
    // Takes the signed-in state from a callback link: its query or fragment holds a code
    // (PKCE), tokens (implicit flow) or an error, which is thrown with its description.
    QCoro::Task<AuthSession> getSessionFromUrl(QUrl url);

    // Seconds before expiry at which the automatic refresh runs (default 60).
    void setRefreshMarginSeconds(int seconds) { m_refreshMargin = seconds; }

signals:
    // session is empty (isValid() false) for SignedOut and for an InitialSession without one.
    void authStateChanged(AuthChangeEvent event, const AuthSession& session);

private:
    struct RefreshState {
        std::optional<AuthSession> result;
        std::exception_ptr error;
    };

    QCoro::Task<AuthSession> runRefresh(QString refreshToken);
    QCoro::Task<AuthSession> tokenGrant(QString grantType, QJsonObject body);
    QCoro::Task<AuthUser> fetchUser(QString accessToken);
    QCoro::Task<void> adoptSession(AuthSession session, AuthChangeEvent event);
    QCoro::Task<void> dropSession();
    QCoro::Task<void> autoRefresh();
    void scheduleRefresh();
    void onRefreshTimer();

    BackendHttp& m_http;
    std::shared_ptr<SecretStore> m_secrets;
    std::unique_ptr<PkceStore> m_pkce;
    QString m_storageKey;
    std::optional<AuthSession> m_session;
    QTimer m_refreshTimer;
    int m_refreshMargin = 60;
    int m_refreshFailures = 0;
    std::shared_ptr<RefreshState> m_inflight; // the refresh under way, shared by its waiters

signals:
    void refreshFinished(); // internal: wakes callers waiting on a shared refresh
};
