/*
 * Sets up and runs a program as its own process, so that a run starts from known state in one
 * folder. The environment functions create the base folders under that folder and point variables
 * at them, while the choose functions write settings into a preferences file in the same tree.
 * Both must therefore get the same `dir`, and the choices must be stored before runToEnd() starts
 * the program that reads them. A PrivateXServer has to outlive a run on its display, since its
 * destructor stops the server.
 */
#include "app_launch.h"

#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

PrivateXServer::~PrivateXServer()
{
    // The wait after the kill lets the child be reaped before the QProcess member is destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QByteArray PrivateXServer::start(const QString& program)
{
    // With -displayfd 1 the server picks a free display and writes its number and a newline to
    // standard output.
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
    QByteArray out;
    // The number may arrive in pieces, so reading goes on until the newline; 10 seconds without
    // output, or the server's exit, ends the loop.
    while (!out.contains('\n') && m_process.waitForReadyRead(10000))
        out += m_process.readAllStandardOutput();
    // Output "99\n" becomes ":99".
    return out.contains('\n') ? ':' + out.trimmed() : QByteArray();
}

QProcessEnvironment freshEnvironment(const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(path);
        // Owner-only access is what the XDG rules demand of the runtime folder; the other folders
        // get it too.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    return env;
}

QProcessEnvironment freshXEnvironment(const QString& dir, const QByteArray& display)
{
    QProcessEnvironment env = freshEnvironment(dir);
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QString preferencesFileIn(const QString& dir)
{
    // This lies under the XDG_DATA_HOME folder that freshEnvironment() makes, so the two paths
    // must change together.
    const QString data = dir + QStringLiteral("/XDG_DATA_HOME/Korvalinde/Korvalinde");
    QDir().mkpath(data);
    return data + QStringLiteral("/preferences.sqlite");
}

void chooseLocalMode(const QString& dir)
{
    PreferencesStore prefs(preferencesFileIn(dir));
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("local"));
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
}

bool chooseCloudMode(const QString& dir, QProcessEnvironment& env, const QString& stateFile)
{
    QFile file(stateFile);
    // Returning here leaves both the preferences and `env` untouched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    PreferencesStore prefs(preferencesFileIn(dir));
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("cloud"));
    prefs.setString(SaasRuntime::UrlKey, state.value(QStringLiteral("origin")).toString());
    prefs.setString(SaasRuntime::PublishableKeyKey, state.value(QStringLiteral("publishableKey")).toString());
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
    env.insert(QStringLiteral("KORVALINDE_WORKSPACE_STATE"), stateFile);
    return true;
}

void chooseLanguage(const QString& dir, const QString& code)
{
    PreferencesStore(preferencesFileIn(dir)).setString(AppLocaleController::LanguageKey, code);
}

void signInWith(QProcessEnvironment& env, const QString& email, const QString& password)
{
    env.insert(QStringLiteral("KORVALINDE_RUN_EMAIL"), email);
    env.insert(QStringLiteral("KORVALINDE_RUN_PASSWORD"), password);
}

FinishedRun runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                     int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    FinishedRun run;
    // A program that cannot be started is reported with `ended` false, `exitCode` -1 and the
    // reason in `err`.
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString();
        return run;
    }
    run.ended = process.waitForFinished(timeoutMs);
    if (!run.ended)
        process.kill();
    // After a kill this waits for the process to go; after a normal end it returns at once.
    process.waitForFinished(5000);
    // A killed process also reports CrashExit, so only one that ended by itself can count as
    // crashed.
    run.crashed = run.ended && process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
