/*
 * Runs the account operations on the backend client and adds the staff invitation step to sign-in.
 * Operations that must reach the server get the client through requireClient(), while the state
 * queries treat a missing client as no session. login() accepts an invitation right after the
 * password sign-in, and settleKeptInvitation() makes up for a failed acceptance when a session was
 * kept. No state is held here; the session belongs to the client.
 */
#include "core/saas/auth/saas_auth_service.h"

#include "core/app_error.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/backend/backend_client.h"

namespace {

BackendClient& requireClient()
{
    return CloudTenancy::clientOr(AppError::state(QStringLiteral("Cloud authentication is not configured.")));
}

// Accepts the boolean true or the exact string "true"; a missing flag, 1 or "True" means no
// invitation.
bool isStaffInvite(const QJsonObject& metadata)
{
    const QJsonValue flag = metadata.value(QStringLiteral("is_staff_invite"));
    return (flag.isBool() && flag.toBool()) || (flag.isString() && flag.toString() == QLatin1String("true"));
}

// Only a BackendError becomes the invitation exception; other exceptions pass through unchanged.
QCoro::Task<void> acceptInvitation(BackendClient& client)
{
    try {
        co_await client.rpc(QStringLiteral("accept_organization_invitation"));
    } catch (const BackendError&) {
        throw InvitationActivationException();
    }
}

} // namespace

std::optional<AuthSession> SaasAuthService::currentSession() const
{
    BackendClient* client = SaasRuntime::client();
    return client ? client->auth().currentSession() : std::nullopt;
}

AuthClient* SaasAuthService::authStateChanges() const
{
    BackendClient* client = SaasRuntime::client();
    return client ? &client->auth() : nullptr;
}

QCoro::Task<bool> SaasAuthService::login(QString email, QString password)
{
    BackendClient& client = requireClient();
    const AuthSession session = co_await client.auth().signInWithPassword(email.trimmed(), password);
    if (!session.isValid())
        co_return false;
    // Comes after the sign-in, whose session names the invited user; a failure here leaves that
    // session in place.
    if (isStaffInvite(session.user.userMetadata))
        co_await acceptInvitation(client);
    co_return true;
}

QCoro::Task<bool> SaasAuthService::registerAccount(QString companyName, QString email, QString fullName,
                                                   QString password)
{
    BackendClient& client = requireClient();
    const QJsonObject metadata{{QStringLiteral("full_name"), fullName.trimmed()},
                               {QStringLiteral("company_name"), companyName.trimmed()}};
    const SignUpResult result =
        co_await client.auth().signUp(email.trimmed(), password, metadata, authRedirect());
    co_return result.user.isValid();
}

QCoro::Task<void> SaasAuthService::sendPasswordReset(QString email)
{
    BackendClient& client = requireClient();
    co_await client.auth().resetPasswordForEmail(email.trimmed(), authRedirect());
}

QCoro::Task<void> SaasAuthService::logout()
{
    BackendClient& client = requireClient();
    co_await client.auth().signOut();
}

QCoro::Task<bool> SaasAuthService::settleKeptInvitation()
{
    BackendClient* client = SaasRuntime::client();
    const auto session = currentSession();
    // Without a client, a session or the flag there is nothing to settle.
    if (!client || !session || !isStaffInvite(session->user.userMetadata))
        co_return true;
    try {
        // An existing membership means no acceptance is needed, so the server is not asked again.
        if (!(co_await OrganizationSource::current().memberships()).isEmpty())
            co_return true;
    } catch (const std::exception&) {
        co_return true;
    }
    // The only path to false: the flag is set, the membership list was read as empty, and the
    // server refused.
    try {
        co_await acceptInvitation(*client);
    } catch (const InvitationActivationException&) {
        co_return false;
    }
    co_return true;
}

QString SaasAuthService::authRedirect()
{
    return LocalAuthCallbackServer::redirectUri().toString();
}
