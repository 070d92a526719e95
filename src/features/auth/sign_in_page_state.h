#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class AuthService;

// The sign-in page: e-mail and password, the sign-in with its worded failures, and the
// password reset. A successful sign-in and the reset's notices are signals.
class SignInPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(
        bool obscurePassword READ obscurePassword WRITE setObscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int NoticeMs = 4000;
    static inline const QString LocalModeMessage = QStringLiteral(
        "This device is in local mode. Open Cloud Workspace Setup to connect to your company account.");
    static inline const QString InvalidMessage = QStringLiteral("Invalid email or password.");
    static inline const QString UnreachableMessage = QStringLiteral(
        "Could not reach the Korvalinde cloud workspace. Check the internet connection and try again.");

    explicit SignInPageState(QObject* parent = nullptr);
    ~SignInPageState() override;

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool busy() const { return m_busy; }
    bool obscurePassword() const { return m_obscurePassword; }
    QString error() const { return m_error; }

    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setObscurePassword(bool obscure);

    // Start the work; a sign-in does nothing while one runs.
    Q_INVOKABLE void login();
    Q_INVOKABLE void resetPassword();
    // The page opens with a message the gate left for it (an invitation still not accepted).
    Q_INVOKABLE void presetError(const QString& error) { setError(error); }

    QCoro::Task<void> runLogin();
    QCoro::Task<void> runResetPassword();

    // The sentence for a failed sign-in.
    static QString friendlyLoginError(const std::exception& error);

signals:
    void emailChanged();
    void passwordChanged();
    void busyChanged();
    void obscurePasswordChanged();
    void errorChanged();
    // The user is signed in: the shell replaces the page.
    void signedIn();
    // A short message at the bottom of the window for durationMs.
    void notice(const QString& text, int durationMs);

private:
    void setBusy(bool busy);
    void setError(const QString& error);

    // Shared with running requests, which outlive a page closed meanwhile.
    std::shared_ptr<AuthService> m_auth;
    QString m_email;
    QString m_password;
    bool m_busy = false;
    bool m_obscurePassword = true;
    QString m_error;
};
