#pragma once

// A run of the application's file dialogs (file_dialog_driver) as its own process under an X
// server of the test's own, with the window's usual graphics backend: the environment it starts
// in, and the check that it went through every dialog in the order asked and ended on its own.

#include "app_launch.h"
#include "x_server_test.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A run per order of the dialogs, each with an X server of its own.
class FileDialogRunFixture : public XServerTest<::testing::TestWithParam<const char*>> {
protected:
    // The dialogs in the order the parameter names them ("save open").
    QStringList kinds() const { return QString::fromLatin1(GetParam()).split(' '); }

    // A first start's environment in `home` on the fixture's display, with the graphics backend
    // the application picks for itself whatever the test's own environment; the dialogs' pictures
    // go to KORVALINDE_SCREENSHOT_DIR/<prefix>_<kinds> when that is set.
    QProcessEnvironment runEnvironment(const QString& home, const QString& screenshotPrefix) const
    {
        QProcessEnvironment env = freshXEnvironment(home, this->display);
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("QSG_RHI_BACKEND"));
        env.remove(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
        const QString screenshots = qEnvironmentVariable("KORVALINDE_SCREENSHOT_DIR");
        if (!screenshots.isEmpty())
            env.insert(QStringLiteral("KORVALINDE_SCREENSHOT_DIR"), screenshots + QLatin1Char('/') +
                                                                        screenshotPrefix + QLatin1Char('_') +
                                                                        kinds().join('_'));
        return env;
    }

    // Runs the driver to its end: signed in, each dialog shown and closed in order, nothing else.
    void expectEveryDialogShownAndClosed(const QProcessEnvironment& env) const
    {
        const FinishedRun run =
            runToEnd(QStringLiteral(KORVALINDE_FILE_DIALOG_DRIVER_PATH), kinds(), env, 90000);
        ASSERT_TRUE(run.ended) << "the run did not end; it printed:\n"
                               << run.out.toStdString() << run.err.toStdString();
        ASSERT_FALSE(run.crashed) << "the application crashed; it printed:\n"
                                  << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        QStringList expected{QStringLiteral("signed in")};
        for (const QString& kind : kinds())
            expected << kind + QStringLiteral(" dialog shown") << kind + QStringLiteral(" dialog closed");
        expected << QStringLiteral("all dialogs closed");
        EXPECT_EQ(run.out.split('\n', Qt::SkipEmptyParts).join('\n').toStdString(),
                  expected.join('\n').toStdString())
            << run.err.toStdString();
    }
};

// "save open" as the test's name ("save_open").
inline std::string dialogOrderName(const ::testing::TestParamInfo<const char*>& info)
{
    return QString::fromLatin1(info.param).replace(' ', '_').toStdString();
}
