// The application's own file dialogs, opened in a run of the application as a user starts it: its
// own process under an X server of the test's own, with the window's usual graphics backend,
// signed in as the local administrator. Each dialog comes the way a user brings it: the save dialog
// from a service request's SAVE SERVICE REQUEST PDF, the open dialog from the directory's import.
// Whichever comes first, the run survives both and goes on, and the font database stays as it was
// when the window was made.

#include "app_launch.h"
#include "core/work_orders/work_order.h"
#include "core/work_orders/work_order_service.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One service request kept on this computer from an earlier run.
void keepOneServiceRequest(const QString& home)
{
    WorkOrder order;
    order.id = QStringLiteral("1781000000000000");
    order.requestNumber = QStringLiteral("SR-000001");
    order.apartmentNumber = QStringLiteral("4B");
    order.residentName = QStringLiteral("Marta Ilves");
    order.title = QStringLiteral("Leaking tap in the laundry");
    order.description = QStringLiteral("The cold tap drips all night.");
    order.createdAt = QDateTime(QDate(2026, 11, 3), QTime(9, 30));
    PreferencesStore prefs(preferencesFileIn(home));
    prefs.setString(
        WorkOrderService::LocalKey,
        QString::fromUtf8(QJsonDocument(QJsonArray{order.toJson()}).toJson(QJsonDocument::Compact)));
}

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
    chooseLocalMode(home.path());
    keepOneServiceRequest(home.path());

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
