#include "app/root_app.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

TEST(BootScreenSmokeTest, MainWindowStartsOnTheBootScreen)
{
    ASSERT_EQ(RootApp::instance()->screen(), RootApp::BootScreen);
    QmlHarness qml;
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    ASSERT_NE(qml.window(), nullptr);
    auto* boot = qml.find("bootScreen");
    ASSERT_NE(boot, nullptr);
    EXPECT_TRUE(boot->isVisible());
    EXPECT_GT(boot->width(), 0);
}
