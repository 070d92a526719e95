/*
 * Drives the root through set-up, sign-in and the shell, and checks that the loaded window shows
 * the matching page after each step.
 */
#include "app/root_app.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

TEST(GatePagesSmokeTest, EachScreenOfTheRootShowsItsPage)
{
    TestEnv env;
    QmlHarness qml;
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    RootApp* root = RootApp::current();
    // Sign-in comes twice: the second time it is reached from the shell, whose page must then be
    // gone.
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[root] { root->showSetup(); }, "cloudSetupPage"},
        {[root] { root->showSignIn(); }, "signInPage"},
        {[root] { root->showShell(0); }, "homeShell"},
        {[root] { root->showSignIn(); }, "signInPage"},
    };
    for (const auto& [show, name] : steps) {
        show();
        qml.settle();
        auto* page = qml.find(QString::fromLatin1(name));
        ASSERT_NE(page, nullptr) << name;
        EXPECT_TRUE(page->isVisible()) << name;
        EXPECT_GT(page->width(), 0) << name;
        // Exactly one shell after the third step and none after the others, so a page left behind
        // fails here.
        EXPECT_EQ(qml.findAll(QStringLiteral("homeShell")).size(),
                  root->screen() == RootApp::ShellScreen ? 1 : 0);
    }
    EXPECT_EQ(qml.find("bootScreen"), nullptr);
}
