#pragma once

#include "platform/backend/auth_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthClient;

// Sign-in, sign-up, password reset and sign-out against the cloud's authentication service.
// Every operation needs the backend client and fails without a ready cloud, so pages use
// AuthService, which decides by mode.
class SaasAuthService {
public:
    // The backend client's signed-in state; none without a ready cloud.
    std::optional<AuthSession> currentSession() const;
    // The source of the authentication events (AuthClient::authStateChanged); nullptr without
    // a ready cloud.
    AuthClient* authStateChanges() const;

    // Password sign-in (e-mail trimmed, password as typed); a user invited as staff then
    // accepts the invitation on the server, at every sign-in. Throws the backend's error, or
    // InvitationActivationException when accepting fails (the user stays signed in).
    QCoro::Task<bool> login(QString email, QString password);
    // Sign-up with the name and company as metadata; the confirmation link leads back through
    // the loopback callback. True when the reply holds a user.
    QCoro::Task<bool> registerAccount(QString companyName, QString email, QString fullName, QString password);
    QCoro::Task<void> sendPasswordReset(QString email);
    QCoro::Task<void> logout();
    // At start with a kept session: a staff invitation whose acceptance failed in an earlier
    // run is accepted now, once. False when the kept user carries the invitation flag, has no
    // active membership and accepting fails again; true otherwise (also when the memberships
    // cannot be read: the shell handles an unreachable server).
    QCoro::Task<bool> settleKeptInvitation();

    // Where e-mail links lead: the loopback callback page.
    static QString authRedirect();
};
