#pragma once

#include "core/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class AuthService;

// The company account registration: the five inputs, the check of the passwords and the
// sign-up. Outcomes that the page shows or that close it are signals; its notice is for the page
// below (this page closes right after it).
class RegistrationPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY fullNameChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY companyNameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
public:
    static inline const QString MismatchMessage = QStringLiteral("Passwords do not match.");

    explicit RegistrationPageState(QObject* parent = nullptr);
    ~RegistrationPageState() override;

    QString fullName() const { return m_fullName; }
    QString companyName() const { return m_companyName; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString confirmPassword() const { return m_confirmPassword; }

    void setFullName(const QString& text);
    void setCompanyName(const QString& text);
    void setEmail(const QString& text);
    void setPassword(const QString& text);
    void setConfirmPassword(const QString& text);

    // Starts the registration; does nothing while one runs.
    Q_INVOKABLE void registerCompany();
    // The "Check your email" dialog has closed, however it was closed.
    Q_INVOKABLE void confirmationDialogClosed();

    QCoro::Task<void> runRegister();

signals:
    void fullNameChanged();
    void companyNameChanged();
    void emailChanged();
    void passwordChanged();
    void confirmPasswordChanged();
    // Cloud mode: the account exists; the page shows the "Check your email" dialog.
    void accountCreated();
    // The registration is done: the page closes, back to the sign-in page.
    void finished();

private:
    static void assign(QString& field, const QString& text, void (RegistrationPageState::*changed)(),
                       RegistrationPageState* self);

    // Shared with running requests, which outlive a page closed meanwhile.
    std::shared_ptr<AuthService> m_auth;
    QString m_fullName;
    QString m_companyName;
    QString m_email;
    QString m_password;
    QString m_confirmPassword;
};
