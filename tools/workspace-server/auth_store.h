#pragma once

#include "database.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class KeyRing;

struct AuthUser {
    QString id;
    QString email;
    bool confirmed = false;
    bool banned = false;
    QJsonObject userMetadata;
    QJsonObject appMetadata;
};

// Test-controlled behaviour of one e-mail domain (auth.email_rules).
struct EmailRules {
    bool confirmEmail = true;
    int emailMinIntervalSeconds = 0;
    int flowStateLifetimeSeconds = 300;
    int accessTokenLifetimeSeconds = 3600;
};

struct LinkToken {
    QString userId;
    QString flowStateId; // set for the PKCE flow
    QString authCode;
};

struct FlowExchange {
    enum class Outcome { Ok, NotFound, Expired, BadVerifier };
    Outcome outcome = Outcome::NotFound;
    QString userId;
    QString method; // authentication_method of the flow
};

// The auth service's tables (schema "auth"), used with the server's own database login.
class AuthStore {
public:
    AuthStore(Database& db, const KeyRing& keys) : m_db(db), m_keys(keys) {}
    void setIssuer(const QString& issuer) { m_issuer = issuer; }

    std::optional<AuthUser> userByEmail(const QString& email);
    std::optional<AuthUser> userById(const QString& id);
    EmailRules rules(const QString& email);
    bool passwordMatches(const QString& userId, const QString& password);
    std::optional<QString> createUser(const QString& email, const QString& password,
                                      const QJsonObject& metadata, bool confirmed, PgError* error);
    bool setPassword(const QString& userId, const QString& password);
    bool mergeMetadata(const QString& userId, const QJsonObject& data);
    // Makes the company the user's metadata names, with the user as owner, unless the user made
    // one already.
    void foundOwnCompany(const QString& userId);
    void confirm(const QString& userId);
    QJsonObject userJson(const QString& userId);

    // A new session with its first refresh token, as the token endpoint returns it.
    std::optional<QJsonObject> newSession(const QString& userId, const QString& amrMethod);
    enum class RefreshOutcome { Ok, NotFound, AlreadyUsed };
    RefreshOutcome refresh(const QString& refreshToken, QJsonObject* session);
    bool sessionExists(const QString& sessionId);
    // Records a password sign-in attempt of this client for this address: its id (empty while
    // the database is away), or nothing when the client is over the rate limit for the address.
    std::optional<QString> noteSignIn(const QString& email, const QString& client);
    // A successful sign-in does not count against the limit.
    void forgetSignInAttempt(const QString& attempt);
    Database& database() { return m_db; }
    void endSessions(const QString& userId, const QString& sessionId, const QString& scope);

    // Seconds until the next e-mail to this address is allowed (0: now).
    int emailWait(const QString& email);
    void recordEmail(const QString& to, const QString& kind, const QString& subject, const QString& body,
                     const QString& link);
    void markSent(const QString& userId, const QString& column);
    QString createFlowState(const QString& userId, const QString& challenge, const QString& method,
                            const QString& authMethod);
    // The token for an e-mail link; "pkce_..." when it belongs to a flow state.
    QString issueLinkToken(const QString& userId, const QString& type, const QString& flowStateId);
    // Takes the token out (single use) when it exists and is younger than a day.
    std::optional<LinkToken> consumeLinkToken(const QString& token, const QStringList& types);
    FlowExchange exchangeCode(const QString& authCode, const QString& verifier);

private:
    std::optional<AuthUser> readUser(const QString& where, const QString& value);
    QJsonObject sessionJson(const QString& userId, const QString& sessionId, const QString& refreshToken,
                            const QString& amrMethod);

    Database& m_db;
    const KeyRing& m_keys;
    QString m_issuer;
};
