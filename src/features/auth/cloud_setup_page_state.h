#pragma once

#include "core/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>

// The first-time choice between the company cloud workspace and local mode: the two fields,
// the connection test, the connection and the local choice. The page shows what this holds;
// every outcome that leaves the page is a signal.
class CloudSetupPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString urlText READ urlText WRITE setUrlText NOTIFY urlTextChanged)
    Q_PROPERTY(QString keyText READ keyText WRITE setKeyText NOTIFY keyTextChanged)
    Q_PROPERTY(bool keyHidden READ keyHidden WRITE setKeyHidden NOTIFY keyHiddenChanged)
    Q_PROPERTY(TestResult testResult READ testResult NOTIFY testResultChanged)
    Q_PROPERTY(QString urlHint READ urlHint CONSTANT)
    Q_PROPERTY(QString keyHint READ keyHint CONSTANT)
public:
    enum class TestResult { NotTested, Passed, Failed };
    Q_ENUM(TestResult)
    enum class Field { Url, Key };
    Q_ENUM(Field)

    static inline const QString SecretKeyMessage = QStringLiteral(
        "That is a Supabase secret/service-role key. Use the publishable key from the API Keys page.");
    static inline const QString UnreachableMessage =
        QStringLiteral("The Supabase project could not be reached. Check the URL, publishable key, and "
                       "internet connection.");
    static inline const QString GeneralFailureMessage = QStringLiteral(
        "Cloud setup could not be completed. Check your Supabase project details and try again.");

    explicit CloudSetupPageState(QObject* parent = nullptr);

    QString urlText() const { return m_urlText; }
    QString keyText() const { return m_keyText; }
    bool keyHidden() const { return m_keyHidden; }
    TestResult testResult() const { return m_testResult; }
    QString urlHint() const;
    QString keyHint() const;

    // Typing into a field: the new text, and the last outcome is forgotten.
    void setUrlText(const QString& text);
    void setKeyText(const QString& text);
    void setKeyHidden(bool hidden);

    // The clipboard's text, trimmed, into a field; an empty clipboard changes nothing.
    Q_INVOKABLE void pasteInto(Field field);
    // Start the work; each does nothing while the page is busy.
    Q_INVOKABLE void testConnection();
    Q_INVOKABLE void connectCloud();
    Q_INVOKABLE void chooseLocalMode();
    // The "Cloud connected" dialog has closed, however it was closed.
    Q_INVOKABLE void connectedDialogClosed();

    // The same work as awaitable tasks.
    QCoro::Task<void> runTestConnection();
    QCoro::Task<void> runConnect();
    QCoro::Task<void> runLocalMode();

    // The sentence shown for a failure of connecting or choosing local mode.
    static QString friendlyError(const std::exception& error);

signals:
    void urlTextChanged();
    void keyTextChanged();
    void keyHiddenChanged();
    void testResultChanged();
    // The page gives up the keyboard focus before its work starts.
    void focusReleased();
    // Pasted text landed in a field: focus it with the cursor at its end.
    void fieldPasted(CloudSetupPageState::Field field);
    // Connected: the page shows the "Cloud connected" dialog.
    void cloudConnected();
    // A mode was chosen: the page is replaced by the authentication gate.
    void finished();

private:
    // How this page's awaited work shows: busy, its failure in the page's words.
    static PageWork pageWork() { return {.describe = &CloudSetupPageState::friendlyError}; }
    void setTestResult(TestResult result);
    void clearOutcome();

    QString m_urlText;
    QString m_keyText;
    bool m_keyHidden = true;
    TestResult m_testResult = TestResult::NotTested;
};
