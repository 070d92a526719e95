// The application's own file dialogs, opened in a run of the application as a user starts it: its
// own process under an X server of the test's own, with the window's usual graphics backend,
// signed in as the local administrator. The save dialog comes as a page's SAVE PDF brings it, after
// the document is drawn. Whichever kind of dialog comes first, the run survives both and goes on,
// and the font database stays as it was when the window was made.

#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"
#include "support/private_x_server.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A run's dialogs in order, as the driver's arguments ("save open").
class FileDialogRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        display = server.start(xvfb);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    }

    PrivateXServer server;
    QByteArray display;
};

TEST_P(FileDialogRun, BothDialogsOpenAndCloseInEitherOrder)
{
    const QStringList kinds = QString::fromLatin1(GetParam()).split(' ');
    QTemporaryDir home;
    QProcessEnvironment env = freshXEnvironment(home.path(), display);
    // The graphics backend the application picks for itself, whatever the test's own environment.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    env.remove(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    const QByteArray screenshots = qgetenv("KORVALINDE_SCREENSHOT_DIR");
    if (!screenshots.isEmpty())
        env.insert(QStringLiteral("KORVALINDE_SCREENSHOT_DIR"),
                   QString::fromLocal8Bit(screenshots) + QStringLiteral("/file_dialogs_") + kinds.join('_'));
    {
        // Local mode, chosen on an earlier start.
        const QString data = home.filePath(QStringLiteral("XDG_DATA_HOME/Korvalinde/Korvalinde"));
        QDir().mkpath(data);
        PreferencesStore prefs(data + QStringLiteral("/preferences.sqlite"));
        prefs.setString(SaasRuntime::ModeKey, QStringLiteral("local"));
        prefs.setBool(SaasRuntime::SetupCompleteKey, true);
    }

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(KORVALINDE_FILE_DIALOG_DRIVER_PATH), kinds);
    ASSERT_TRUE(app.waitForStarted(10000));
    const bool ended = app.waitForFinished(90000);
    if (!ended)
        app.kill();
    app.waitForFinished(5000);
    const QString out = QString::fromUtf8(app.readAllStandardOutput());
    const QString err = QString::fromUtf8(app.readAllStandardError());
    ASSERT_TRUE(ended) << "the run did not end; it printed:\n" << out.toStdString();
    ASSERT_EQ(app.exitStatus(), QProcess::NormalExit) << "the application crashed; it printed:\n"
                                                      << out.toStdString() << err.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << out.toStdString() << err.toStdString();
    QStringList expected{QStringLiteral("signed in")};
    for (const QString& kind : kinds)
        expected << kind + QStringLiteral(" dialog shown") << kind + QStringLiteral(" dialog closed");
    expected << QStringLiteral("all dialogs closed");
    EXPECT_EQ(out.split('\n', Qt::SkipEmptyParts).join('\n').toStdString(), expected.join('\n').toStdString())
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orders, FileDialogRun, ::testing::Values("save open", "open save"),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param).replace(' ', '_').toStdString();
                         });

} // namespace
