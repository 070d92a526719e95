#include "features/auth/cloud_setup_page_state.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "features/auth/cloud_status.h"
#include "platform/files/clipboard.h"

#include <QPointer>

CloudSetupPageState::CloudSetupPageState(QObject* parent)
    : QObject(parent), m_urlText(SaasRuntime::buildConfig().url.trimmed()),
      m_keyText(SaasRuntime::buildConfig().effectiveKey())
{
}

QString CloudSetupPageState::urlHint() const { return QStringLiteral("https://your-project-ref.supabase.co"); }

QString CloudSetupPageState::keyHint() const { return QStringLiteral("sb_publishable_…"); }

void CloudSetupPageState::setUrlText(const QString& text)
{
    if (m_urlText == text)
        return;
    m_urlText = text;
    emit urlTextChanged();
    clearOutcome();
}

void CloudSetupPageState::setKeyText(const QString& text)
{
    if (m_keyText == text)
        return;
    m_keyText = text;
    emit keyTextChanged();
    clearOutcome();
}

void CloudSetupPageState::setKeyHidden(bool hidden)
{
    if (m_keyHidden == hidden)
        return;
    m_keyHidden = hidden;
    emit keyHiddenChanged();
}

void CloudSetupPageState::pasteInto(Field field)
{
    const QString text = Clipboard::text().trimmed();
    if (text.isEmpty())
        return;
    if (field == Field::Url)
        setUrlText(text);
    else
        setKeyText(text);
    clearOutcome();
    emit fieldPasted(field);
}

void CloudSetupPageState::testConnection()
{
    if (!m_busy)
        runTestConnection();
}

void CloudSetupPageState::connectCloud()
{
    if (!m_busy)
        runConnect();
}

void CloudSetupPageState::chooseLocalMode()
{
    if (!m_busy)
        runLocalMode();
}

void CloudSetupPageState::connectedDialogClosed() { emit finished(); }

QCoro::Task<void> CloudSetupPageState::runTestConnection()
{
    if (m_busy)
        co_return;
    if (SaasRuntime::isServerSecretKey(m_keyText)) {
        setTestResult(TestResult::Failed);
        setErrorMessage(SecretKeyMessage);
        co_return;
    }
    emit focusReleased();
    setBusy(true);
    clearOutcome();
    QPointer<CloudSetupPageState> self(this);
    const bool reached = co_await SaasRuntime::testConnection(m_urlText, m_keyText);
    if (!self)
        co_return;
    setTestResult(reached ? TestResult::Passed : TestResult::Failed);
    if (!reached)
        setErrorMessage(UnreachableMessage);
    setBusy(false);
}

QCoro::Task<void> CloudSetupPageState::runConnect()
{
    if (m_busy)
        co_return;
    emit focusReleased();
    setBusy(true);
    clearOutcome();
    QPointer<CloudSetupPageState> self(this);
    QString failure;
    try {
        co_await SaasRuntime::saveCloudConfiguration(m_urlText, m_keyText);
    } catch (const std::exception& error) {
        failure = friendlyError(error);
    } catch (...) {
        failure = GeneralFailureMessage;
    }
    CloudStatus::notifyChanged();
    if (!self)
        co_return;
    if (failure.isNull())
        emit cloudConnected();
    else
        setErrorMessage(failure);
    setBusy(false);
}

QCoro::Task<void> CloudSetupPageState::runLocalMode()
{
    if (m_busy)
        co_return;
    emit focusReleased();
    setBusy(true);
    setErrorMessage({});
    QPointer<CloudSetupPageState> self(this);
    QString failure;
    try {
        co_await SaasRuntime::chooseLocalMode();
    } catch (const std::exception& error) {
        failure = friendlyError(error);
    } catch (...) {
        failure = GeneralFailureMessage;
    }
    if (!self)
        co_return;
    if (!failure.isNull())
        setErrorMessage(failure);
    setBusy(false);
    if (failure.isNull())
        emit finished();
}

QString CloudSetupPageState::friendlyError(const std::exception& error)
{
    // The runtime's own sentences are shown as they are, without the name of the error kind;
    // anything else (a state error, a client or store failure) gets the general sentence.
    const QString text = errorText(error);
    const auto* app = dynamic_cast<const AppError*>(&error);
    const QString message = app ? app->message() : text;
    if (text.contains(QLatin1String("Unable to reach")) || text.contains(QLatin1String("valid Supabase"))
        || text.contains(QLatin1String("publishable key")))
        return message;
    return GeneralFailureMessage;
}

void CloudSetupPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void CloudSetupPageState::setTestResult(TestResult result)
{
    if (m_testResult == result)
        return;
    m_testResult = result;
    emit testResultChanged();
}

void CloudSetupPageState::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void CloudSetupPageState::clearOutcome()
{
    setTestResult(TestResult::NotTested);
    setErrorMessage({});
}
