#include "platform/links/url_scheme.h"

#include "platform/app_error.h"
#include "platform/run_on_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

namespace {

// The process lives on the heap and goes once it has ended: a registration slowed by a loaded
// machine is waited for without a time-out, and nothing kills it or waits for it to die on this
// thread (a QProcess destroyed while running does both). One that never ends is left to run.
QCoro::Task<void> runProgram(QString program, QStringList arguments)
{
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    if (!co_await qCoro(process).start(program, arguments)) {
        const QString reason = process->errorString();
        process->deleteLater();
        throw AppError::generic(QStringLiteral("Could not start %1: %2").arg(program, reason));
    }
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process, &QProcess::finished);
    process->deleteLater();
}

// A path of plain characters only needs no quotes; generic launchers (the script form of
// xdg-open) split the Exec line at blanks and keep quotes as part of the program name.
bool needsNoQuotes(const QString& path)
{
    for (const QChar c : path) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("/._+,:@=-").contains(c))
            return false;
    }
    return !path.isEmpty();
}

// An argument of an Exec line, inside double quotes when it needs them, then escaped again as
// a string value.
QString quotedExecArgument(const QString& path)
{
    if (needsNoQuotes(path))
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

#ifdef Q_OS_WIN
QCoro::Task<void> registerOnWindows(QString executablePath)
{
    for (const QStringList& arguments : UrlScheme::windowsRegistryArguments(executablePath))
        co_await runProgram(QStringLiteral("reg.exe"), arguments);
}
#else
// The user's default for the scheme's links names the entry: the line xdg-mime writes in the
// defaults of mimeapps.list, in the configuration folder as xdg-mime finds it.
bool defaultHandlerIsOurs()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QFile list(QDir(config).filePath(QStringLiteral("mimeapps.list")));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray key = "x-scheme-handler/" + UrlScheme::Scheme.toUtf8() + '=';
    bool inDefaults = false;
    while (!list.atEnd()) {
        const QByteArray line = list.readLine().trimmed();
        if (line.startsWith('['))
            inDefaults = line == "[Default Applications]";
        else if (inDefaults && line.startsWith(key))
            return line.mid(key.size()).split(';').constFirst() == UrlScheme::DesktopFileName.toUtf8();
    }
    return false;
}

QCoro::Task<void> registerOnLinux(QString executablePath)
{
    const QString path = UrlScheme::linuxDesktopFilePath();
    const QByteArray entry = UrlScheme::linuxDesktopEntry(executablePath).toUtf8();
    // A later start finds the entry and the default as an earlier one left them: nothing is
    // written and xdg-mime (a shell script and its helpers) does not run beside the start-up.
    std::function<bool()> inPlace = [path, entry] {
        QFile existing(path);
        return existing.open(QIODevice::ReadOnly) && existing.readAll() == entry && defaultHandlerIsOurs();
    };
    if (co_await runOnWorker<bool>(std::move(inPlace)))
        co_return;
    // Written on a worker: the durable save waits for the disk, which at start-up on a busy
    // machine can take long enough to hold the first window back.
    std::function<bool()> write = [path, entry] {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw AppError::generic(QStringLiteral("Could not create the applications folder."));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entry) < 0 || !file.commit())
            throw AppError::generic(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        return true;
    };
    co_await runOnWorker<bool>(std::move(write));
    const QStringList arguments{QStringLiteral("default"), UrlScheme::DesktopFileName,
                                QStringLiteral("x-scheme-handler/") + UrlScheme::Scheme};
    co_await runProgram(QStringLiteral("xdg-mime"), arguments);
}
#endif

} // namespace

QCoro::Task<void> UrlScheme::registerHandler(QString executablePath)
{
    if (executablePath.isEmpty())
        executablePath = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    co_await registerOnWindows(QDir::toNativeSeparators(executablePath));
#else
    co_await registerOnLinux(executablePath);
#endif
}

QList<QStringList> UrlScheme::windowsRegistryArguments(const QString& executablePath)
{
    const QString key = QStringLiteral("HKCU\\Software\\Classes\\") + Scheme;
    const QString commandKey = key + QStringLiteral("\\shell\\open\\command");
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(executablePath, QStringLiteral("%1"));
    return {
        {QStringLiteral("ADD"), key, QStringLiteral("/ve"), QStringLiteral("/d"), Description,
         QStringLiteral("/f")},
        {QStringLiteral("ADD"), key, QStringLiteral("/v"), QStringLiteral("URL Protocol"),
         QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"), QString(),
         QStringLiteral("/f")},
        {QStringLiteral("ADD"), commandKey, QStringLiteral("/ve"), QStringLiteral("/d"), command,
         QStringLiteral("/f")},
    };
}

QString UrlScheme::linuxDesktopEntry(const QString& executablePath)
{
    for (const QChar c : executablePath) {
        if (c.category() == QChar::Other_Control)
            throw AppError::generic(
                QStringLiteral("The program path cannot be written into a desktop entry."));
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Korvalinde\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=x-scheme-handler/%2;\n")
        .arg(quotedExecArgument(executablePath), Scheme);
}

QString UrlScheme::linuxDesktopFilePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("applications/") + DesktopFileName);
}
