#include "features/auth/registration_page_state.h"

#include "core/app_error.h"
#include "core/page_work.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/saas_runtime.h"

#include <QPointer>

RegistrationPageState::RegistrationPageState(QObject* parent)
    : QObject(parent), m_auth(std::make_shared<AuthService>())
{
}

RegistrationPageState::~RegistrationPageState() = default;

void RegistrationPageState::assign(QString& field, const QString& text,
                                   void (RegistrationPageState::*changed)(), RegistrationPageState* self)
{
    if (field == text)
        return;
    field = text;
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
    if (!m_busy)
        runRegister();
}

void RegistrationPageState::confirmationDialogClosed()
{
    setBusy(false);
    emit finished();
}

QCoro::Task<void> RegistrationPageState::runRegister()
{
    if (m_busy)
        co_return;
    if (m_password != m_confirmPassword) {
        setError(MismatchMessage);
        co_return;
    }
    setError({});
    const auto auth = m_auth;
    const bool cloud = SaasRuntime::cloudReady();
    PageWorkView<RegistrationPageState> view;
    view.setBusy = &RegistrationPageState::setBusy;
    view.showError = [](RegistrationPageState& page, const QString& failure) { page.setError(failure); };
    view.otherFailure = QStringLiteral("Exception: Registration failed.");
    // In cloud mode the page stays busy behind the dialog; it closes once the dialog has.
    view.busyAfterSuccess = cloud;
    const QString company = m_companyName;
    const QString email = m_email;
    const QString name = m_fullName;
    const QString password = m_password;
    const auto outcome = co_await runPageWork(this, view, [&]() -> QCoro::Task<void> {
        co_await auth->registerAccount(company, email, name, password);
    });
    if (outcome != PageWorkOutcome::Done)
        co_return;
    if (cloud) {
        emit accountCreated();
        co_return;
    }
    emit notice(LocalModeNotice, NoticeMs);
    emit finished();
}

void RegistrationPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RegistrationPageState::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}
