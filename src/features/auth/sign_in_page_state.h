#pragma once

#include "core/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class AuthService;

// The sign-in page: e-mail and password, the sign-in with its worded failures, and the
// password reset. A successful sign-in and the reset's notices are signals.
class SignInPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        bool obscurePassword READ obscurePassword WRITE setObscurePassword NOTIFY obscurePasswordChanged)
public:
    static inline const QString LocalModeMessage = QStringLiteral(
        "This device is in local mode. Open Cloud Workspace Setup to connect to your company account.");
    static inline const QString InvalidMessage = QStringLiteral("Invalid email or password.");
    static inline const QString UnreachableMessage = QStringLiteral(
        "Could not reach the Korvalinde cloud workspace. Check the internet connection and try again.");

    // %1: the port.
    static inline const QString CallbackPortTakenMessage = QStringLiteral(
        "Port %1 on this computer is in use by another program or another copy of Korvalinde: links in "
        "account e-mails (confirmation, password reset) will not reach this window. Close the other one "
        "and restart Korvalinde to use them.");
    static constexpr int CallbackPortTakenNoticeMs = 12000;

    explicit SignInPageState(QObject* parent = nullptr);
    ~SignInPageState() override;

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool obscurePassword() const { return m_obscurePassword; }

    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setObscurePassword(bool obscure);

    // Start the work; a sign-in does nothing while one runs.
    Q_INVOKABLE void login();
    Q_INVOKABLE void resetPassword();
    // The page opens with a message the gate left for it (an invitation still not accepted).
    Q_INVOKABLE void presetError(const QString& error) { setError(error); }
    // The page is up: in cloud mode, the first page of the process says when e-mail links
    // cannot come back (the loopback port is taken).
    Q_INVOKABLE void opened();

    QCoro::Task<void> runLogin();
    QCoro::Task<void> runResetPassword();

    // The sentence for a failed sign-in.
    static QString friendlyLoginError(const std::exception& error);

signals:
    void emailChanged();
    void passwordChanged();
    void obscurePasswordChanged();
    // The user is signed in: the shell replaces the page.
    void signedIn();

private:
    // Shared with running requests, which outlive a page closed meanwhile.
    std::shared_ptr<AuthService> m_auth;
    QString m_email;
    QString m_password;
    bool m_obscurePassword = true;
};
