#include "core/localization/app_locale_controller.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

const QString English = QStringLiteral("Preparing your workspace…");
const QString Spanish = QStringLiteral("Preparando su espacio de trabajo…");

struct AppTextTest : ::testing::Test {
    TestEnv env;
    AppLocaleController& controller = env.context().locale();
};

TEST_F(AppTextTest, BootLineShowsTheStoredLanguage)
{
    env.env().prefs().setString(AppLocaleController::LanguageKey, QStringLiteral("es"));
    runTask(controller.initialize());
    QmlHarness qml;
    ASSERT_NE(qml.load(QStringLiteral("BootScreen")), nullptr);
    QObject* line = qml.findObject(QStringLiteral("bootLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), Spanish);
}

TEST_F(AppTextTest, BootLineFollowsALanguageChange)
{
    runTask(controller.initialize());
    QmlHarness qml;
    ASSERT_NE(qml.load(QStringLiteral("BootScreen")), nullptr);
    QObject* line = qml.findObject(QStringLiteral("bootLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), English);

    runTask(controller.setLanguage(QStringLiteral("es")));
    EXPECT_EQ(line->property("text").toString(), Spanish);
    runTask(controller.setLanguage(QStringLiteral("en")));
    EXPECT_EQ(line->property("text").toString(), English);
}

} // namespace
