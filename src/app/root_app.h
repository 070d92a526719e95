#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The root application object: which top-level screen the window shows. QML binds to it;
// the start-up steps and the gates drive it. There is one screen at a time, so switching to
// the shell twice never leaves two shells open. One per home (AppContext): current() is the
// installed home's, and QML's singleton is that same object.
class RootApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(int shellModule READ shellModule NOTIFY shellModuleChanged)
    Q_PROPERTY(QString signInError READ signInError NOTIFY signInErrorChanged)
    // The shell shown was opened by a dashboard link and still shows that module.
    Q_PROPERTY(bool shellFromDashboard READ shellFromDashboard NOTIFY shellFromDashboardChanged)
public:
    // "boot" while the start-up gate runs, then the screen the gates choose.
    static inline const QString BootScreen = QStringLiteral("boot");
    static inline const QString SetupScreen = QStringLiteral("setup");
    static inline const QString SignInScreen = QStringLiteral("signIn");
    static inline const QString ShellScreen = QStringLiteral("shell");

    static RootApp* current();
    static RootApp* create(QQmlEngine*, QJSEngine*);

    QString screen() const { return m_screen; }
    int shellModule() const { return m_shellModule; }
    // The message a newly shown sign-in page opens with; empty for a plain sign-in page.
    QString signInError() const { return m_signInError; }
    void setScreen(const QString& screen);

    // The named routes: "/saas-setup", "/login" and "/home" (the shell at a module).
    Q_INVOKABLE void showSetup() { setScreen(SetupScreen); }
    Q_INVOKABLE void showSignIn() { showSignIn(QString()); }
    void showSignIn(const QString& error);
    // Every call opens a new shell at the module; one already shown is replaced.
    Q_INVOKABLE void showShell(int module = 0);
    // A dashboard link: showShell() with shellFromDashboard set until the shell changes module.
    Q_INVOKABLE void showShellFromDashboard(int module);
    bool shellFromDashboard() const { return m_shellFromDashboard; }
    // The shell moved to another module.
    void leftDashboardLink() { setShellFromDashboard(false); }
    // A mode was chosen on the set-up page: the authentication gate opens afresh and reads the
    // cloud state anew. Without a start-up gate (a page shown on its own) the sign-in page follows.
    Q_INVOKABLE void requestAuthGate();

signals:
    void screenChanged();
    void shellModuleChanged();
    void signInErrorChanged();
    void shellFromDashboardChanged();
    // The shell was asked for while it was shown: a new one replaces it.
    void shellReopened();
    void authGateRequested();

private:
    friend class AppContext;
    RootApp() = default;
    void setShellFromDashboard(bool on);
    void openShell(int module);
    QString m_screen = BootScreen;
    int m_shellModule = 0;
    QString m_signInError;
    bool m_shellFromDashboard = false;
};
