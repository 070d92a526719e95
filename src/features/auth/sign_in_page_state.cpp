/*
 * Keeps the sign-in fields and runs two requests, sign-in and password reset, inside work. Once
 * its request is under way, runLogin ends in signedIn, in InvalidMessage when the answer is no, or
 * in the sentence friendlyLoginError picks for an exception. runResetPassword speaks through
 * notices instead and leaves the busy state alone. Both look at cloudReady before they send
 * anything.
 */
#include "features/auth/sign_in_page_state.h"

#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/auth/local_administrator.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_error.h"

SignInPageState::SignInPageState(QObject* parent) : PageState(parent), m_auth(std::make_shared<AuthService>())
{
}

SignInPageState::~SignInPageState() = default;

void SignInPageState::setEmail(const QString& email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
}

void SignInPageState::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

void SignInPageState::setObscurePassword(bool obscure)
{
    if (m_obscurePassword == obscure)
        return;
    m_obscurePassword = obscure;
    emit obscurePasswordChanged();
}

// The order of the two tests matters: in local mode takePortTakenNotice is not even called, so the
// notice is still there for a later page.
void SignInPageState::opened()
{
    // Local mode sends no e-mail links: the notice waits for a page in cloud mode.
    if (SaasRuntime::cloudReady() && LocalAuthCallbackServer::takePortTakenNotice())
        showNotice(CallbackPortTakenMessage.arg(LocalAuthCallbackServer::port()), CallbackPortTakenNoticeMs);
}

void SignInPageState::login()
{
    if (!busy())
        runLogin();
}

void SignInPageState::resetPassword()
{
    runResetPassword();
}

QCoro::Task<void> SignInPageState::runLogin()
{
    if (busy())
        co_return;
    // Only the local administrator can sign in without the cloud; anyone else learns why at once.
    if (!SaasRuntime::cloudReady() && !LocalAdministrator::matchesEmail(m_email)) {
        setError(LocalModeMessage);
        co_return;
    }
    // Copies for the length of the request: the fields can change and the page can close while it
    // runs.
    const auto auth = m_auth;
    // Kept apart from the result of work: a refused sign-in is a call that finished normally, so
    // work returns true while this stays false, and the user sees InvalidMessage.
    bool accepted = false;
    const QString email = m_email;
    const QString password = m_password;
    const PageWork how{.describe = &SignInPageState::friendlyLoginError};
    if (!co_await work([&]() -> QCoro::Task<void> { accepted = co_await auth->login(email, password); }, how))
        co_return;
    if (accepted)
        emit signedIn();
    else
        setError(InvalidMessage);
}

QCoro::Task<void> SignInPageState::runResetPassword()
{
    if (!SaasRuntime::cloudReady()) {
        showNotice(stringsOf().signInRecoveryNeedsCloud());
        co_return;
    }
    // Trimmed, so a field holding only spaces counts as empty; runLogin passes the e-mail on as
    // typed.
    const QString email = m_email.trimmed();
    if (email.isEmpty()) {
        showNotice(stringsOf().signInEnterEmailFirst());
        co_return;
    }
    // No busy state here: the outcome is a notice either way.
    const auto auth = m_auth;
    const PageWork how{.busy = false, .asNotice = true};
    if (co_await work([&]() -> QCoro::Task<void> { co_await auth->resetPassword(email); }, how))
        showNotice(stringsOf().signInResetSent());
}

// The first match wins, and the texts are tested before the status, so a 429 whose message says
// "email not confirmed" gets the confirmation sentence. Whatever matches nothing falls back to
// UnreachableMessage.
QString SignInPageState::friendlyLoginError(const std::exception& error)
{
    if (dynamic_cast<const InvitationActivationException*>(&error))
        return InvitationActivationException::text();
    // The pointer form of the cast gives null for another exception type instead of throwing.
    // Backend errors of services other than "auth" are not examined further, not even for status
    // 429.
    const auto* backend = dynamic_cast<const BackendError*>(&error);
    if (!backend || backend->service != QLatin1String("auth"))
        return UnreachableMessage;
    // Lowered once, so the searched phrases must be written in lower case here.
    const QString message = backend->message.toLower();
    if (message.contains(QLatin1String("invalid login credentials")))
        return QStringLiteral(
            "Invalid email or password. If you just accepted an invitation, use the password you "
            "created there, or reset your password.");
    if (message.contains(QLatin1String("email not confirmed")))
        return QStringLiteral("Confirm the invitation email before signing in.");
    // The service's rate limit answers 429 whatever its wording ("Request rate limit reached").
    if (message.contains(QLatin1String("too many requests")) || backend->status == 429)
        return QStringLiteral("Too many sign-in attempts. Wait a few minutes, then try again.");
    return UnreachableMessage;
}
