/*
 * Keeps the top-level screen as state that QML observes. The sign-in and shell routes store their
 * details first and switch the screen last, so a handler of screenChanged already reads the
 * matching error or module.
 */
#include "app/root_app.h"

#include "core/app_context.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QQmlEngine>

RootApp* RootApp::current()
{
    return &AppContext::current().attached<RootApp>();
}

RootApp* RootApp::create(QQmlEngine*, QJSEngine*)
{
    auto* app = current();
    // The home owns the object; QML must not take ownership.
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

void RootApp::setScreen(const QString& screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    emit screenChanged();
}

void RootApp::showSignIn(const QString& error)
{
    if (m_signInError != error) {
        m_signInError = error;
        emit signInErrorChanged();
    }
    setScreen(SignInScreen);
}

void RootApp::showShell(int module)
{
    setShellFromDashboard(false);
    openShell(module);
}

void RootApp::showShellFromDashboard(int module)
{
    setShellFromDashboard(true);
    openShell(module);
}

void RootApp::setShellFromDashboard(bool on)
{
    if (m_shellFromDashboard == on)
        return;
    m_shellFromDashboard = on;
    emit shellFromDashboardChanged();
}

void RootApp::openShell(int module)
{
    // Read before setScreen(), which stays silent when the shell is already shown. A repeated
    // showShell(2) on module 2 then changes no property, and shellReopened alone tells the window
    // to replace the shell.
    const bool reopen = m_screen == ShellScreen;
    if (m_shellModule != module) {
        m_shellModule = module;
        emit shellModuleChanged();
    }
    setScreen(ShellScreen);
    if (reopen)
        emit shellReopened();
}

void RootApp::requestAuthGate()
{
    // With no listener the signal would be lost and the screen left unchanged.
    if (isSignalConnected(QMetaMethod::fromSignal(&RootApp::authGateRequested)))
        emit authGateRequested();
    else
        showSignIn();
}
