#pragma once

#include "auth_store.h"
#include "http_types.h"

#include <QJsonObject>

class KeyRing;
struct ServerConfig;

// /auth/v1: e-mail and password sign-up and sign-in, refresh, PKCE, recovery, the e-mail links
// (recorded in internal.outbox instead of sent) and the error bodies of the hosted service.
class AuthService {
public:
    AuthService(Database& db, const KeyRing& keys, const ServerConfig& config);
    void setOrigin(const QString& origin);

    HttpResponse handle(const HttpRequest& request, const QString& subPath);
    AuthStore& store() { return m_store; }

private:
    HttpResponse route(const HttpRequest& request, const QString& subPath);
    HttpResponse settings();
    HttpResponse signup(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    HttpResponse passwordGrant(const HttpRequest& request, const QJsonObject& body);
    HttpResponse refreshGrant(const HttpRequest& request, const QJsonObject& body);
    HttpResponse pkceGrant(const HttpRequest& request, const QJsonObject& body);
    HttpResponse getUser(const HttpRequest& request);
    HttpResponse putUser(const HttpRequest& request);
    HttpResponse logout(const HttpRequest& request);
    HttpResponse recover(const HttpRequest& request);
    HttpResponse verify(const HttpRequest& request);

    // The signed-in user of a request, or the error reply.
    std::optional<AuthUser> requireUser(const HttpRequest& request, HttpResponse* error, QString* sessionId);
    // Sends the link e-mail of `kind` ("signup", "recovery"); a 429 reply when rate limited.
    std::optional<HttpResponse> sendLink(const HttpRequest& request, const AuthUser& user,
                                         const QString& kind, const QString& redirect,
                                         const QJsonObject& body);
    QString allowedRedirect(const QString& requested) const;
    static HttpResponse error(const HttpRequest& request, int status, const QString& code,
                              const QString& message, const QJsonObject& extra = {});
    static HttpResponse weakPassword(const HttpRequest& request);

    AuthStore m_store;
    const KeyRing& m_keys;
    const ServerConfig& m_config;
    QString m_origin;
};
