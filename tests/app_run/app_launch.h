#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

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
