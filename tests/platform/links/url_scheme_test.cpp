#include "platform/links/url_scheme.h"

#include "platform/app_error.h"
#include "support/coro.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UrlScheme, WindowsRunsTheRegistryToolThreeTimesWithArgumentLists)
{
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
    const QString entry =
        UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/My Apps/korva\"linde$1%/run\\me"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(
        entry.contains(QStringLiteral("Exec=\"/opt/My Apps/korva\\\\\"linde\\\\$1%%/run\\\\\\\\me\" %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=x-scheme-handler/vantorel;\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("NoDisplay=true\n")));
    EXPECT_THROW(UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/evil\nExec=rm")), AppError);
}

#ifndef Q_OS_WIN
TEST(UrlScheme, LinuxWritesTheDesktopEntryAndMakesItTheDefaultHandler)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    runTask(UrlScheme::registerHandler(QStringLiteral("/opt/korvalinde/bin/korvalinde")));

    QFile file(UrlScheme::linuxDesktopFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              UrlScheme::linuxDesktopEntry(QStringLiteral("/opt/korvalinde/bin/korvalinde")));

    QFile mimeApps(config.filePath(QStringLiteral("mimeapps.list")));
    ASSERT_TRUE(mimeApps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mimeApps.readAll().contains("x-scheme-handler/vantorel=korvalinde-vantorel.desktop"));
}
#endif

} // namespace
