/*
 * Drives the page where a user enters a cloud address and key, tests them, connects with them or
 * chooses to work locally. Each action runs as a coroutine through work(), is refused while
 * another is busy, and reports back by signals. Testing and connecting first clear the earlier
 * result and error, and so does changing either text, since that outcome spoke of other input.
 */
#include "features/auth/cloud_setup_page_state.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "features/auth/cloud_status.h"
#include "platform/files/clipboard.h"

#include <QScopeGuard>

CloudSetupPageState::CloudSetupPageState(QObject* parent)
    : PageState(parent), m_urlText(SaasRuntime::buildConfig().url.trimmed()),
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
    // Setting the same text again emits nothing and keeps the outcome, so a two-way binding does
    // not loop or wipe a test result.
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
    // The setter returns early when the pasted text equals the current one, so the old outcome is
    // cleared here as well: pasting the same key again still resets a failed test.
    clearOutcome();
    emit fieldPasted(field);
}

void CloudSetupPageState::testConnection()
{
    // The returned task is not awaited. A QCoro task starts at once and runs on after its handle
    // is dropped.
    if (!busy())
        runTestConnection();
}

void CloudSetupPageState::connectCloud()
{
    if (!busy())
        runConnect();
}

void CloudSetupPageState::chooseLocalMode()
{
    if (!busy())
        runLocalMode();
}

void CloudSetupPageState::connectedDialogClosed()
{
    emit finished();
}

QCoro::Task<void> CloudSetupPageState::runTestConnection()
{
    if (busy())
        co_return;
    // Checked before anything is sent, so a server secret key typed here does not go out with the
    // test request.
    if (SaasRuntime::isServerSecretKey(m_keyText)) {
        setTestResult(TestResult::Failed);
        setError(SecretKeyMessage);
        co_return;
    }
    emit focusReleased();
    clearOutcome();
    SaasRuntime::Reach reach = SaasRuntime::Reach::Unreached;
    // Copies, because the fields can be edited while the check is awaited. The lambda refers to
    // them and to reach, which live in this coroutine until work() has finished.
    const QString url = m_urlText;
    const QString key = m_keyText;
    // When work() answers false there is no verdict on the connection, so the result stays
    // NotTested as clearOutcome() left it.
    if (!co_await work(
            [&]() -> QCoro::Task<void> { reach = co_await SaasRuntime::checkConnection(url, key); },
            pageWork()))
        co_return;
    setTestResult(reach == SaasRuntime::Reach::Reached ? TestResult::Passed : TestResult::Failed);
    if (reach == SaasRuntime::Reach::UntrustedCertificate)
        setError(SaasRuntime::UntrustedCertificateMessage);
    else if (reach != SaasRuntime::Reach::Reached)
        setError(UnreachableMessage);
}

QCoro::Task<void> CloudSetupPageState::runConnect()
{
    if (busy())
        co_return;
    emit focusReleased();
    clearOutcome();
    const QString url = m_urlText;
    const QString key = m_keyText;
    const bool connected = co_await work(
        [&]() -> QCoro::Task<void> {
            // The status controls read the state again whatever became of the page.
            const auto notify = qScopeGuard([] { CloudStatus::notifyChanged(); });
            // The guard above is set up before this wait, so it also fires when saving throws. It
            // captures nothing of the page.
            co_await SaasRuntime::saveCloudConfiguration(url, key);
        },
        pageWork());
    // finished() is not emitted here: it follows from connectedDialogClosed(), whereas local mode
    // emits it directly.
    if (connected)
        emit cloudConnected();
}

QCoro::Task<void> CloudSetupPageState::runLocalMode()
{
    if (busy())
        co_return;
    emit focusReleased();
    if (co_await work([]() -> QCoro::Task<void> { co_await SaasRuntime::chooseLocalMode(); }, pageWork()))
        emit finished();
}

QString CloudSetupPageState::friendlyError(const std::exception& error)
{
    // The runtime's own sentences are shown as they are, without the name of the error kind;
    // anything else (a state error, a client or store failure) gets the general sentence.
    const QString text = errorText(error);
    const auto* app = dynamic_cast<const AppError*>(&error);
    const QString message = app ? app->message() : text;
    // The sentences are recognized by their wording, so rewording one in the runtime would turn it
    // into the general sentence. The certificate message is compared with the bare message, since
    // the full text may also carry the error kind.
    if (text.contains(QLatin1String("Unable to reach")) || text.contains(QLatin1String("valid Supabase")) ||
        text.contains(QLatin1String("publishable key")) ||
        message == SaasRuntime::UntrustedCertificateMessage)
        return message;
    return GeneralFailureMessage;
}

void CloudSetupPageState::setTestResult(TestResult result)
{
    if (m_testResult == result)
        return;
    m_testResult = result;
    emit testResultChanged();
}

void CloudSetupPageState::clearOutcome()
{
    setTestResult(TestResult::NotTested);
    clearError();
}
