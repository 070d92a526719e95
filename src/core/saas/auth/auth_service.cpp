/*
 * Signs users in and out, through the cloud service when it is ready and against the local
 * administrator otherwise. Each operation tests for the cloud first, except registration, which
 * validates its input before that. Signing out also closes the open inspection and then forgets
 * the active organization, in that order.
 */
#include "core/saas/auth/auth_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/local_administrator.h"
#include "core/saas/auth/sign_in_activity.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAuth, "korvalinde.auth")

using namespace std::chrono_literals;

namespace {

constexpr auto LocalPause = AuthWait::LocalSignInPause;

// Returns a reference into the application context, so the setter and logout() work on the same
// slot.
std::function<QCoro::Task<void>()>& inspectionCloser()
{
    return AppContext::current().inspectionCloser;
}

void validateRegistration(const QString& companyName, const QString& email, const QString& fullName,
                          const QString& password)
{
    // Texts of spaces alone count as empty. The password is not trimmed: 7 characters are refused,
    // 8 pass, and spaces count.
    if (companyName.trimmed().isEmpty() || email.trimmed().isEmpty() || fullName.trimmed().isEmpty() ||
        password.size() < 8)
        throw AppError::generic(
            QStringLiteral("Complete all fields. Password must contain at least 8 characters."));
}

} // namespace

QCoro::Task<bool> AuthService::login(QString email, QString password)
{
    if (!SaasRuntime::cloudReady())
        co_return co_await loginLocally(std::move(email), std::move(password));
    // The scope lives across the await and is marked as succeeded only for a true answer; a
    // refusal or an exception ends it unmarked.
    SignInActivity::Scope activity;
    const bool signedIn = co_await m_saas.login(std::move(email), std::move(password));
    if (signedIn)
        activity.succeeded();
    co_return signedIn;
}

QCoro::Task<bool> AuthService::loginLocally(QString email, QString password)
{
    // A wrong address still takes the pause, so the refusal does not come back instantly.
    if (!LocalAdministrator::matchesEmail(email)) {
        co_await AuthWait::wait(LocalPause);
        co_return false;
    }
    // The key derivation runs on a worker while the pause runs here.
    auto passwordCheck = LocalAdministrator::matchesPassword(std::move(password));
    co_await AuthWait::wait(LocalPause);
    co_return co_await passwordCheck;
}

QCoro::Task<void> AuthService::registerAccount(QString companyName, QString email, QString fullName,
                                               QString password)
{
    // Must come before the moves below, which leave the texts unspecified.
    validateRegistration(companyName, email, fullName, password);
    if (!SaasRuntime::cloudReady()) {
        co_await AuthWait::wait(LocalPause);
        co_return;
    }
    try {
        co_await m_saas.registerAccount(std::move(companyName), std::move(email), std::move(fullName),
                                        std::move(password));
    } catch (const std::exception& error) {
        // Whatever standard exception the cloud service throws, callers get an AppError carrying
        // its text.
        throw AppError::generic(errorText(error));
    }
}

QCoro::Task<void> AuthService::resetPassword(QString email)
{
    // There is no local way to recover a password, so this throws where the other operations fall
    // back or return.
    if (!SaasRuntime::cloudReady())
        throw AppError::generic(
            QStringLiteral("Password recovery is available when cloud authentication is configured."));
    co_await m_saas.sendPasswordReset(std::move(email));
}

QCoro::Task<void> AuthService::logout()
{
    if (!SaasRuntime::cloudReady())
        co_return;
    try {
        co_await m_saas.logout();
    } catch (const std::exception& error) {
        // Once the local session is gone the user is signed out here whatever the server
        // answered; the rest of the sequence must still run.
        if (m_saas.currentSession())
            throw;
        qCWarning(lcAuth).noquote() << "The server did not confirm the sign-out: " + errorText(error);
    }
    // A copy, so setting another closer while this one is suspended does not destroy it. An empty
    // closer is skipped.
    if (const auto closer = inspectionCloser())
        co_await closer();
    co_await OrganizationSource::current().clearActiveOrganization();
}

void AuthService::setInspectionDatabaseCloser(std::function<QCoro::Task<void>()> closer)
{
    // Replaces the earlier closer; an empty function removes it.
    inspectionCloser() = std::move(closer);
}
