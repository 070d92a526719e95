#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The signed-in user as the authentication service describes it.
struct AuthUser {
    QString id; // uuid
    QString email;
    QString role;             // "authenticated"
    QJsonObject userMetadata; // what sign-up sent as data ("full_name", "is_staff_invite"...)
    QJsonObject appMetadata;
    QJsonArray identities; // empty for an address that was already registered (sign-up)
    QJsonObject raw;       // the whole user object (or the token claims after a restart)

    bool isValid() const { return !id.isEmpty(); }
    static AuthUser fromJson(const QJsonObject& o);
    // The user as the access token's claims tell it (used for a session restored at start).
    static AuthUser fromAccessToken(const QString& jwt);
};

// A signed-in session. expiresAt is Unix seconds on this computer's clock.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    AuthUser user;

    bool isValid() const { return !accessToken.isEmpty(); }
    // nowSecs: Unix seconds. Expired when fewer than marginSecs remain.
    bool isExpired(qint64 nowSecs, qint64 marginSecs = 30) const { return expiresAt - nowSecs < marginSecs; }
    // Reads a token grant reply; expiresAt is counted from nowSecs with expires_in when given.
    static AuthSession fromTokenReply(const QJsonObject& o, qint64 nowSecs);
};

// The reply of a sign-up: a session when the project confirms addresses automatically,
// else only the user (a confirmation e-mail was sent).
struct SignUpResult {
    std::optional<AuthSession> session;
    AuthUser user;
};

enum class AuthChangeEvent {
    InitialSession, // start() restored a kept session (or found none: session empty)
    SignedIn,
    SignedOut,
    TokenRefreshed,
    UserUpdated,
    PasswordRecovery, // a password-recovery link signed the user in
};

Q_DECLARE_METATYPE(AuthSession)
