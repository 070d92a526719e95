/*
 * Checks how the program registers itself to open vantorel links. The first tests compare the
 * registry tool arguments and the desktop entry text without running anything, and are built on
 * each platform. The fixture tests, left out on Windows, point HOME and the XDG variables into a
 * temporary folder, run the registration there and read back the files it leaves. Two of them put
 * a fake xdg-mime first on PATH, one to see whether the tool ran and one to hold it up.
 */
#include "platform/links/url_scheme.h"

#include "platform/app_error.h"
#include "support/coro.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

TEST(UrlScheme, WindowsRunsTheRegistryToolThreeTimesWithArgumentLists)
{
    // The space in this path is why the open command carries quotes of its own: they are stored in
    // the registry and keep the path one argument when Windows runs the command. The argument
    // lists themselves need no shell quoting.
    const QString exe = QStringLiteral("C:\\Program Files\\Korvalinde\\korvalinde.exe");
    const QList<QStringList> expected = {
        {"ADD", "HKCU\\Software\\Classes\\vantorel", "/ve", "/d", "URL:Vantorel Authentication", "/f"},
        {"ADD", "HKCU\\Software\\Classes\\vantorel", "/v", "URL Protocol", "/t", "REG_SZ", "/d", "", "/f"},
        {"ADD", "HKCU\\Software\\Classes\\vantorel\\shell\\open\\command", "/ve", "/d",
         "\"C:\\Program Files\\Korvalinde\\korvalinde.exe\" \"%1\"", "/f"},
    };
    EXPECT_EQ(UrlScheme::windowsRegistryArguments(exe), expected);
}

TEST(UrlScheme, DesktopEntryQuotesTheProgramPath)
{
    // The value is escaped twice, first for the quoted argument and then for the entry's string
    // syntax. A quote becomes \" and then \\", a dollar sign ends as \\$, and one backslash grows
    // to two and then four. A percent sign is doubled so that it is not read as a field code like
    // %u.
    const QString entry =
        UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/My Apps/korva\"linde$1%/run\\me"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(
        entry.contains(QStringLiteral("Exec=\"/opt/My Apps/korva\\\\\"linde\\\\$1%%/run\\\\\\\\me\" %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=x-scheme-handler/vantorel;\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("NoDisplay=true\n")));
    // A line break in the path would begin a new line of the entry, here a second Exec key, so the
    // path is refused with an exception instead of being escaped.
    EXPECT_THROW(UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/evil\nExec=rm")), AppError);
}

TEST(UrlScheme, DesktopEntryLeavesAPlainPathUnquoted)
{
    EXPECT_TRUE(UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/korvalinde-1.0/bin/korvalinde"))
                    .contains(QStringLiteral("\nExec=/opt/korvalinde-1.0/bin/korvalinde %u\n")));
}

#ifndef Q_OS_WIN
// Home, data and configuration folders inside one temporary folder, so nothing lands in the
// real home folder (the test mode of QStandardPaths still lives under $HOME).
struct UrlSchemeLinux : ::testing::Test {
    QTemporaryDir home;
    // Holds the value each variable had before its first change; a null value means it was not set
    // at all.
    QHash<QByteArray, QByteArray> saved;

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            GTEST_SKIP() << "xdg-mime is not installed";
        ASSERT_TRUE(home.isValid());
        setEnv("HOME", home.path());
        setEnv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
        // This is the folder Qt's test mode uses below HOME, so Qt and the xdg tools agree on the
        // place whether that mode is on or not.
        setEnv("XDG_DATA_HOME", home.filePath(QStringLiteral(".qttest/share")));
        setEnv("XDG_DATA_DIRS", home.filePath(QStringLiteral("system")));
        // Stops before the test body if the entry would land outside the temporary folder.
        ASSERT_TRUE(UrlScheme::linuxDesktopFilePath().startsWith(home.path()));
    }
    // Runs after a skipped or failed SetUp too, and then restores just what was changed so far. A
    // variable that was unset is removed again, not left behind empty.
    void TearDown() override
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void setEnv(const char* name, const QString& value)
    {
        // Saving just the first time keeps the original: a second change of the same name would
        // otherwise record the test's own value.
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }
    QProcessEnvironment noDesktop() const
    {
        // Starts out empty instead of as a copy of the system environment, so the variables by
        // which xdg-open recognises a running desktop do not reach it.
        QProcessEnvironment env;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97")); // a display, but no desktop
        return env;
    }
};

TEST_F(UrlSchemeLinux, WritesTheDesktopEntryAndMakesItTheDefaultHandler)
{
    runTask(UrlScheme::registerHandler(QStringLiteral("/opt/korvalinde/bin/korvalinde")));

    QFile file(UrlScheme::linuxDesktopFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/korvalinde/bin/korvalinde")));

    QFile mimeApps(home.filePath(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(mimeApps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mimeApps.readAll().contains("x-scheme-handler/vantorel=korvalinde-vantorel.desktop"));
}

// A later start finds its entry and the default in place: the entry is not written again and no
// program runs. Once either differs, both are made again.
TEST_F(UrlSchemeLinux, ALaterStartWithTheHandlerInPlaceWritesAndRunsNothing)
{
    const QString program = QStringLiteral("/opt/korvalinde/bin/korvalinde");
    // Has to come before the fake is on PATH: the real xdg-mime must write the mimeapps.list that
    // the later starts are compared with.
    runTask(UrlScheme::registerHandler(program));
    // From here the programs run are a fake that leaves a mark.
    const QString bin = home.filePath(QStringLiteral("marking-bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString fake = bin + QStringLiteral("/xdg-mime");
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Appends one line for each run, so the content of the mark also tells how often the tool ran.
    script.write("#!/bin/sh\necho ran >> \"$0.ran\"\n");
    // Linux refuses to execute a file that is still open for writing, so the script is closed
    // before anything can start it.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("PATH", bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    const QString ran = fake + QStringLiteral(".ran");
    const QString entryPath = UrlScheme::linuxDesktopFilePath();
    const QString mimeAppsPath = home.filePath(QStringLiteral("config/mimeapps.list"));
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray mimeApps = contents(mimeAppsPath);
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    // An entry written again is a new file (written beside, then renamed over the old one).
    const auto fileId = [](const QString& path) {
        struct stat info {};
        // Zero stands for a file that could not be examined; the check below rules it out, so two
        // failures cannot pass as the same file.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t entryBefore = fileId(entryPath);
    ASSERT_NE(entryBefore, ino_t(0));
    runTask(UrlScheme::registerHandler(program));
    EXPECT_FALSE(QFile::exists(ran));
    EXPECT_EQ(fileId(entryPath), entryBefore);

    struct Change {
        const char* what;
        QString program;
        QByteArray mimeApps;
    };
    // The first case changes the program and leaves the default alone; the others keep the program
    // and change the default. The last has the right line under the wrong heading, which a plain
    // search for that line would take for a default.
    const Change changes[] = {
        {"another program path", QStringLiteral("/opt/korvalinde-2/bin/korvalinde"), mimeApps},
        {"another default handler", program,
         QByteArray("[Default Applications]\nx-scheme-handler/vantorel=other.desktop\n")},
        {"no default handler", program, QByteArray("[Added Associations]\n")},
        {"the handler outside the defaults", program,
         QByteArray("[Added Associations]\nx-scheme-handler/vantorel=korvalinde-vantorel.desktop\n")},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QFile::remove(ran);
        write(mimeAppsPath, change.mimeApps);
        runTask(UrlScheme::registerHandler(change.program));
        // Exactly one line means one run, also in the first case, where the default was still
        // right.
        EXPECT_EQ(contents(ran), "ran\n");
        EXPECT_EQ(QString::fromUtf8(contents(entryPath)), UrlScheme::linuxDesktopEntry(change.program));
        // Back as the real registration left it.
        write(mimeAppsPath, mimeApps);
        // The fake sets no default, so mimeapps.list is put back by hand and this call restores
        // the entry. If it runs the fake, the next round removes the mark first.
        runTask(UrlScheme::registerHandler(program));
    }
}

// Sets done after a failure as well, so a wait for it ends and the error can be looked at. Both
// references must outlive the task.
QCoro::Task<void> registerTracked(bool& done, std::exception_ptr& error)
{
    try {
        co_await UrlScheme::registerHandler(QStringLiteral("/opt/korvalinde/bin/korvalinde"));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

// A registration slowed by a loaded machine is waited for as long as it takes: the program is
// neither killed nor waited on by this thread, which keeps turning its events meanwhile.
TEST_F(UrlSchemeLinux, ASlowRegistrationRunsToItsEndWhileTheEventsGoOn)
{
    const QString bin = home.filePath(QStringLiteral("slow-bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString fake = bin + QStringLiteral("/xdg-mime");
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Reports that it has started, waits for the gate file, and writes its arguments one per line
    // as its last act.
    script.write("#!/bin/sh\ntouch \"$0.started\"\n"
                 "while [ ! -e \"$0.gate\" ]; do sleep 0.02; done\n"
                 "printf '%s\\n' \"$@\" > \"$0.out\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("PATH", bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));

    bool done = false;
    std::exception_ptr error;
    QCoro::Task<void> registration = registerTracked(done, error);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fake + QStringLiteral(".started")); }, 20000));
    int ticks = 0;
    QTimer ticker;
    // The counter is declared before the timer and so outlives it. Five ticks while the script is
    // held at its gate show that this thread still handles events.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; }));
    EXPECT_FALSE(done);

    // The script looks just for the file's existence, so creating it empty lets the script go on.
    QFile gate(fake + QStringLiteral(".gate"));
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    gate.close();
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_FALSE(error);
    QFile out(fake + QStringLiteral(".out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "default\nkorvalinde-vantorel.desktop\nx-scheme-handler/vantorel\n");
}

// The generic opener of a machine without a desktop environment starts the program named by
// the entry with the link.
TEST_F(UrlSchemeLinux, TheGenericOpenerStartsTheProgramWithTheLink)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open is not installed";
    const QString program = home.filePath(QStringLiteral("bin/record-link"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("bin"))));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    runTask(UrlScheme::registerHandler(program));

    const QString link = QStringLiteral("vantorel://auth/callback?code=abc123");
    QProcess opener;
    opener.setProcessEnvironment(noDesktop());
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(QStringLiteral("xdg-open"), {link});
    ASSERT_TRUE(opener.waitForFinished(20000));
    EXPECT_EQ(opener.exitCode(), 0) << opener.readAll().toStdString();
    QFile out(program + QStringLiteral(".out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A single line equal to the link shows that it arrived as one unchanged argument, with its
    // question mark and equals sign.
    EXPECT_EQ(out.readAll(), link.toUtf8() + "\n");
}
#endif

} // namespace
