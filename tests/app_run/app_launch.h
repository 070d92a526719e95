#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Xvfb on a display number it picks itself, for a run of the application (or a probe) as its own
// process under an X server of the caller's own; stopped with the object.
class PrivateXServer {
public:
    ~PrivateXServer();
    // The display name (":N"), empty when the server did not come up.
    QByteArray start(const QString& program);

private:
    QProcess m_process;
};

// The environment of a first start: home, data, config, cache and runtime folders fresh under
// `dir`, everything else as this process has it.
QProcessEnvironment freshEnvironment(const QString& dir);
// freshEnvironment() under that display, on the xcb platform.
QProcessEnvironment freshXEnvironment(const QString& dir, const QByteArray& display);
// The application's preferences file in such an environment, its folder made.
QString preferencesFileIn(const QString& dir);
// Local mode, as chosen on an earlier start in such an environment.
void chooseLocalMode(const QString& dir);
// Cloud mode on the test workspace server whose state file (tools/workspace-server) is given, as
// chosen on an earlier start in such an environment: the server's address and key stored. The run
// is handed the state file as the test programs are (KORVALINDE_WORKSPACE_STATE), so that a driver
// inside it trusts the server's own certificate authority (AppDriver::trustTestWorkspace). False
// when the state file cannot be read.
bool chooseCloudMode(const QString& dir, QProcessEnvironment& env, const QString& stateFile);
// The language ("en", "es") as chosen on an earlier start in such an environment.
void chooseLanguage(const QString& dir, const QString& code);
// The account a driver inside the run signs in with (AppDriver::signInAsRunAccount); without one
// it signs in as the local administrator.
void signInWith(QProcessEnvironment& env, const QString& email, const QString& password);

// A program run to its end, killed when it has not ended within the timeout.
struct FinishedRun {
    bool ended = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};
FinishedRun runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                     int timeoutMs);
