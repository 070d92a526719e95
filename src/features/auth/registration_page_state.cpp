/*
 * Holds the registration form's text and turns it into one sign-up request. The setters share
 * assign, which also keeps the unsaved-input flag in step with the fields. runRegister compares
 * the passwords, copies the input and awaits the request inside work. After that the path splits:
 * in cloud mode the page waits, still busy, for confirmationDialogClosed, and in local mode it
 * finishes at once with a notice.
 */
#include "features/auth/registration_page_state.h"

#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/saas_runtime.h"

RegistrationPageState::RegistrationPageState(QObject* parent)
    : PageState(parent), m_auth(std::make_shared<AuthService>())
{
}

RegistrationPageState::~RegistrationPageState() = default;

// The field is stored first because the flag is worked out from all five members, and the signal
// goes out last so that its handlers find both up to date. Emptying the only filled field
// therefore turns the flag off again.
void RegistrationPageState::assign(QString& field, const QString& text,
                                   void (RegistrationPageState::*changed)(), RegistrationPageState* self)
{
    if (field == text)
        return;
    field = text;
    // Anything typed is input the back arrow or closing the window would drop.
    self->setUnsavedInput(!(self->m_fullName.isEmpty() && self->m_companyName.isEmpty() &&
                            self->m_email.isEmpty() && self->m_password.isEmpty() &&
                            self->m_confirmPassword.isEmpty()));
    emit(self->*changed)();
}

void RegistrationPageState::setFullName(const QString& text)
{
    assign(m_fullName, text, &RegistrationPageState::fullNameChanged, this);
}

void RegistrationPageState::setCompanyName(const QString& text)
{
    assign(m_companyName, text, &RegistrationPageState::companyNameChanged, this);
}

void RegistrationPageState::setEmail(const QString& text)
{
    assign(m_email, text, &RegistrationPageState::emailChanged, this);
}

void RegistrationPageState::setPassword(const QString& text)
{
    assign(m_password, text, &RegistrationPageState::passwordChanged, this);
}

void RegistrationPageState::setConfirmPassword(const QString& text)
{
    assign(m_confirmPassword, text, &RegistrationPageState::confirmPasswordChanged, this);
}

void RegistrationPageState::registerCompany()
{
    if (!busy())
        runRegister();
}

void RegistrationPageState::confirmationDialogClosed()
{
    // Ends the busy state that a successful runRegister keeps in cloud mode.
    releaseBusy();
    setUnsavedInput(false);
    emit finished();
}

QCoro::Task<void> RegistrationPageState::runRegister()
{
    if (busy())
        co_return;
    if (m_password != m_confirmPassword) {
        setError(MismatchMessage);
        co_return;
    }
    // The service pointer and the texts are copied into the coroutine, so typing during the wait
    // cannot alter the request and closing the page does not destroy the service under it.
    const auto auth = m_auth;
    // Read once, so that keepBusy and the branch after the wait agree even if the runtime changes
    // meanwhile.
    const bool cloud = SaasRuntime::cloudReady();
    const QString company = m_companyName;
    const QString email = m_email;
    const QString name = m_fullName;
    const QString password = m_password;
    // In cloud mode the page stays busy behind the dialog; it closes once the dialog has.
    const PageWork how{.keepBusy = cloud};
    if (!co_await work(
            [&]() -> QCoro::Task<void> { co_await auth->registerAccount(company, email, name, password); },
            how))
        co_return;
    if (cloud) {
        emit accountCreated();
        co_return;
    }
    // Local mode checks the form and stores nothing; the notice must not suggest otherwise.
    showNotice(stringsOf().regLocalModeNotice());
    setUnsavedInput(false);
    emit finished();
}
