#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "features/home/home_page_state.h"
#include "support/qml_harness.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>

// The root window's screens in local mode: however the gates and module pages switch, there
// is at most one shell, and each request for the shell opens a new one at its module.
struct ShellGateSmokeTest : SaasFixture {};

TEST_F(ShellGateSmokeTest, OnlyOneShellExistsAfterAnySequenceOfSwitches)
{
    RootApp* root = RootApp::current();
    root->setScreen(RootApp::BootScreen);
    QmlHarness qml(QSize(1440, 900));
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);

    const struct {
        std::function<void()> show;
        int module; // -1: no shell expected
    } steps[] = {
        {[root] { root->showShell(0); }, 0},
        {[root] { root->showShell(4); }, 4}, // a module page reopening the shell elsewhere
        {[root] { root->showShell(4); }, 4}, // ... or at the module it was opened at
        {[root] { root->showSignIn(); }, -1},
        {[root] { root->showShell(7); }, 7},
        {[root] { root->showSetup(); }, -1},
        {[root] { root->showShell(-3); }, 0},
        {[root] { root->showShell(40); }, 12},
    };
    QPointer<QObject> previous;
    for (const auto& step : steps) {
        step.show();
        const bool shellExpected = step.module >= 0;
        ASSERT_TRUE(qml.waitFor([&] {
            const auto shells = qml.findAll(QStringLiteral("homeShell"));
            return shells.size() == (shellExpected ? 1 : 0) &&
                   (!shellExpected ||
                    shells.first()->property("shellState").value<HomePageState*>()->ready());
        })) << "module "
            << step.module;
        if (!shellExpected)
            continue;
        QObject* shell = qml.findObject(QStringLiteral("homeShell"));
        EXPECT_NE(shell, previous.data()) << "module " << step.module;
        EXPECT_EQ(shell->property("shellState").value<HomePageState*>()->index(), step.module);
        previous = shell;
    }
}

TEST_F(ShellGateSmokeTest, TheReportCentersNewRequestReplacesTheShellWithOneAtTheWorkOrders)
{
    RootApp* root = RootApp::current();
    root->setScreen(RootApp::BootScreen);
    QmlHarness qml(QSize(1440, 900));
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    root->showShell(7);
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("newRequestButton") != nullptr; }));
    QPointer<QObject> reports = qml.findObject(QStringLiteral("homeShell"));
    // The tip sits below the cards: scrolled into view first.
    QQuickItem* hub = qml.find("reportsHub");
    QQuickItem* tip = qml.find("newRequestButton");
    ASSERT_TRUE(hub && tip);
    ASSERT_TRUE(qml.waitFor([&] {
        hub->setProperty("contentY",
                         std::max<qreal>(0, hub->property("contentHeight").toReal() - hub->height()));
        qml.settle(); // the page may still be laying itself out, which puts the view back at its top
        return tip->mapToScene(QPointF(0, tip->height())).y() <= 900;
    }));

    ASSERT_TRUE(qml.click(QStringLiteral("newRequestButton")));
    ASSERT_TRUE(qml.waitFor([&] { return reports.isNull() && qml.find("workOrdersPage") != nullptr; }));
    const auto shells = qml.findAll(QStringLiteral("homeShell"));
    ASSERT_EQ(shells.size(), 1);
    EXPECT_EQ(shells.first()->property("shellState").value<HomePageState*>()->index(), 4);
}

TEST_F(ShellGateSmokeTest, SigningOutInTheWindowClosesTheShellForTheSignInPage)
{
    RootApp* root = RootApp::current();
    root->setScreen(RootApp::BootScreen);
    QmlHarness qml(QSize(1440, 900));
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    root->showShell(0);
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("sidebarSignOutButton") != nullptr; }));
    QPointer<QObject> shell = qml.findObject(QStringLiteral("homeShell"));

    ASSERT_TRUE(qml.click(QStringLiteral("sidebarSignOutButton")));
    ASSERT_TRUE(qml.waitFor([&] { return shell.isNull() && qml.find("signInPage") != nullptr; }));
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);
}
