/*
 * Loads the application's main window into a QML harness and checks the boot screen it opens on:
 * its parts and sizes first, then its line of text in Spanish. Both tests create the TestEnv
 * before they ask for RootApp::current() or AppContext::current().
 */
#include "app/root_app.h"
#include "core/localization/app_locale_controller.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

TEST(BootScreenSmokeTest, MainWindowStartsOnTheBootScreenWithMarkTitleProgressAndLine)
{
    TestEnv env;
    ASSERT_EQ(RootApp::current()->screen(), RootApp::BootScreen);
    QmlHarness qml;
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    ASSERT_NE(qml.window(), nullptr);
    // Polls until the item exists, because the lines below dereference it.
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("bootScreen") != nullptr; }));
    auto* boot = qml.find("bootScreen");
    EXPECT_TRUE(boot->isVisible());
    EXPECT_GT(boot->width(), 0);

    ASSERT_NE(qml.find("bootBrandMark"), nullptr);
    EXPECT_EQ(qml.find("bootBrandMark")->property("size").toReal(), 70);
    EXPECT_EQ(qml.findObject("bootTitle")->property("text").toString(), QStringLiteral("Korvalinde"));
    EXPECT_EQ(qml.find("bootProgress")->width(), 180);
    EXPECT_TRUE(qml.findObject("bootProgress")->property("indeterminate").toBool());
    EXPECT_EQ(qml.findObject("bootLine")->property("text").toString(),
              QStringLiteral("Preparing your workspace…"));
    qml.checkNoWarnings();
}

TEST(BootScreenSmokeTest, TheLineFollowsTheStoredLanguage)
{
    TestEnv env;
    // Stored before initialize() runs, so the Spanish choice is there to be read; the window is
    // loaded only afterwards, and its line must come up translated.
    ASSERT_TRUE(env.env().prefs().setString(AppLocaleController::LanguageKey, QStringLiteral("es")));
    auto& locale = AppContext::current().locale();
    runTask(locale.initialize());
    QmlHarness qml;
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("bootLine") != nullptr; }));
    EXPECT_EQ(qml.findObject("bootLine")->property("text").toString(),
              QStringLiteral("Preparando su espacio de trabajo…"));
    // Goes back to English, so the locale controller is not left in Spanish when the test ends.
    runTask(locale.setLanguage(QStringLiteral("en")));
}
