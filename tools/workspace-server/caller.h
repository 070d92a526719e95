#pragma once

#include "database.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

struct HttpRequest;
struct HttpResponse;
struct ServerConfig;

// Who is calling: the database role and the JWT claims a request runs with.
struct Caller {
    DbRole role = DbRole::Anon;
    QJsonObject claims;
    QString claimsText; // `claims` as compact JSON, as the transaction sets them
    QString userId;     // "sub" of a user access token
    QString email;
    QString sessionId;
};

enum class CallerError { None, NoApiKey, BadApiKey, BadJwt, ExpiredJwt };

struct CallerResult {
    Caller caller;
    CallerError error = CallerError::None;
    qint64 expiredBySeconds = 0;
    bool ok() const { return error == CallerError::None; }
};

// The project's keys and the rules that turn "apikey" and "Authorization" into a Caller.
class KeyRing {
public:
    explicit KeyRing(const ServerConfig& config);

    QString publishableKey() const { return m_publishable; }
    QString anonKey() const { return m_anon; } // legacy anon JWT, same for every process
    QString serviceKey() const { return m_service; }
    const QByteArray& secret() const { return m_secret; }

    bool isServiceKey(const QString& key) const;
    // The key of "apikey" (header, or `apikeyParam` for the websocket) plus the bearer token.
    CallerResult resolve(const QString& apikey, const QString& bearer) const;
    CallerResult resolve(const HttpRequest& request) const;
    // A bearer token alone (realtime access tokens): a user JWT, or a project key.
    CallerResult resolveToken(const QString& token) const;

    // The gateway's answer to a missing or unknown API key.
    static HttpResponse gatewayError(CallerError error);

private:
    bool knownApiKey(const QString& key, DbRole* role) const;
    CallerResult verifyToken(const QString& token) const;

    // Tokens that verified, by their whole text (signature included), until their "exp": a client
    // sends the same token with every request, and checking it costs a MAC and two JSON parses.
    struct Verified {
        Caller caller;
        qint64 expiresAt = 0;
    };
    static constexpr qsizetype kMaxVerified = 4096;
    mutable QMutex m_verifiedLock;
    mutable QHash<QString, Verified> m_verified;

    QByteArray m_secret;
    QString m_publishable;
    QString m_anon;
    QString m_service;
    // The same as UTF-8, as every request's key is compared with them.
    QByteArray m_publishableUtf8;
    QByteArray m_anonUtf8;
    QByteArray m_serviceUtf8;
};

qint64 nowSeconds();
