#include "features/auth/cloud_setup_page_state.h"

#include "core/app_error.h"
#include "core/page_work.h"
#include "core/saas/saas_runtime.h"
#include "features/auth/cloud_status.h"
#include "platform/files/clipboard.h"

#include <QPointer>
#include <QScopeGuard>

CloudSetupPageState::CloudSetupPageState(QObject* parent)
    : QObject(parent), m_urlText(SaasRuntime::buildConfig().url.trimmed()),
      m_keyText(SaasRuntime::buildConfig().effectiveKey())
{
}

QString CloudSetupPageState::urlHint() const
{
    return QStringLiteral("https://your-project-ref.supabase.co");
}

QString CloudSetupPageState::keyHint() const
{
    return QStringLiteral("sb_publishable_…");
}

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

void CloudSetupPageState::connectedDialogClosed()
{
    emit finished();
}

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
    bool reached = false;
    const QString url = m_urlText;
    const QString key = m_keyText;
    const auto view = pageView();
    const auto outcome = co_await runPageWork(
        this, view, [&]() -> QCoro::Task<void> { reached = co_await SaasRuntime::testConnection(url, key); });
    if (outcome == PageWorkOutcome::PageGone)
        co_return;
    setTestResult(reached ? TestResult::Passed : TestResult::Failed);
    if (!reached && outcome == PageWorkOutcome::Done)
        setErrorMessage(UnreachableMessage);
}

QCoro::Task<void> CloudSetupPageState::runConnect()
{
    if (m_busy)
        co_return;
    emit focusReleased();
    setBusy(true);
    clearOutcome();
    const QString url = m_urlText;
    const QString key = m_keyText;
    const auto view = pageView();
    const auto outcome = co_await runPageWork(this, view, [&]() -> QCoro::Task<void> {
        // The status controls read the state again whatever became of the page.
        const auto notify = qScopeGuard([] { CloudStatus::notifyChanged(); });
        co_await SaasRuntime::saveCloudConfiguration(url, key);
    });
    if (outcome == PageWorkOutcome::Done)
        emit cloudConnected();
}

QCoro::Task<void> CloudSetupPageState::runLocalMode()
{
    if (m_busy)
        co_return;
    emit focusReleased();
    setBusy(true);
    setErrorMessage({});
    const auto view = pageView();
    const auto outcome = co_await runPageWork(
        this, view, []() -> QCoro::Task<void> { co_await SaasRuntime::chooseLocalMode(); });
    if (outcome == PageWorkOutcome::Done)
        emit finished();
}

PageWorkView<CloudSetupPageState> CloudSetupPageState::pageView()
{
    PageWorkView<CloudSetupPageState> view;
    view.setBusy = &CloudSetupPageState::setBusy;
    view.showError = [](CloudSetupPageState& page, const QString& failure) { page.setErrorMessage(failure); };
    view.describe = &CloudSetupPageState::friendlyError;
    view.otherFailure = GeneralFailureMessage;
    return view;
}

QString CloudSetupPageState::friendlyError(const std::exception& error)
{
    // The runtime's own sentences are shown as they are, without the name of the error kind;
    // anything else (a state error, a client or store failure) gets the general sentence.
    const QString text = errorText(error);
    const auto* app = dynamic_cast<const AppError*>(&error);
    const QString message = app ? app->message() : text;
    if (text.contains(QLatin1String("Unable to reach")) || text.contains(QLatin1String("valid Supabase")) ||
        text.contains(QLatin1String("publishable key")))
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
