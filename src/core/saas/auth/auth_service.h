#pragma once

#include "core/saas/auth/saas_auth_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// What the sign-in, registration and shell pages call: with a ready cloud each request goes to
// SaasAuthService; without one the local administrator signs in and cloud-only requests are
// refused. Each page makes its own.
class AuthService {
public:
    // True for a signed-in user; false for wrong local credentials. Cloud failures pass
    // through (InvitationActivationException after a sign-in whose invitation failed).
    QCoro::Task<bool> login(QString email, QString password);
    // Validates the form in both modes; creates the company account in cloud mode only.
    QCoro::Task<void> registerAccount(QString companyName, QString email, QString fullName, QString password);
    QCoro::Task<void> resetPassword(QString email);
    // Cloud only: signs the user out, closes the organization's inspection database and
    // forgets the active organization, in that order. Local records stay.
    QCoro::Task<void> logout();

    // The inspection store registers, in the current home, how its open database is closed at sign-out.
    static void setInspectionDatabaseCloser(std::function<QCoro::Task<void>()> closer);

    SaasAuthService& saas() { return m_saas; }

private:
    QCoro::Task<bool> loginLocally(QString email, QString password);

    SaasAuthService m_saas;
};
