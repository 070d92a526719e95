#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Xvfb on a display number it picks itself, for a test that starts the application (or a probe)
// as its own process under an X server of the test's own; stopped with the object.
class PrivateXServer {
public:
    ~PrivateXServer();
    // The display name (":N"), empty when the server did not come up.
    QByteArray start(const QString& program);

private:
    QProcess m_process;
};

// The environment of a first start under that display: home, data, config, cache and runtime
// folders fresh under `dir`, the xcb platform.
QProcessEnvironment freshXEnvironment(const QString& dir, const QByteArray& display);
