/*
 * Runs the start-up gate to its end under different stored set-ups and checks the screen the root
 * is left on. The fixture shares one in-memory secret store among the homes and swaps the
 * authentication code's waits for a recorder, so a test can count, skip or hold them. A stored
 * choice has to be in place before the gate runs, since the gate turns it into a screen.
 */
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "app/startup_gate.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/deep_link_service.h"
#include "platform/backend/secret_store.h"
#include "support/event_wait.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Start-up without a workspace server: the set-up page, local mode, a build-time project.
struct StartupGateTest : SaasFixture {
    std::vector<std::chrono::milliseconds> waits;
    bool holdWaits = false;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // The store is made once, in the capture, and shared, so secrets written before restart()
        // are still there for the home that follows.
        env.onEveryHome([this, keychain = std::make_shared<InMemorySecretStore>()](AppContext& home) {
            home.environment().setSecretStore(keychain);
            AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                waits.push_back(d);
                // While the flag is up a wait stays suspended and looks again after 5 ms; with it
                // down the wait ends at once instead of taking its real time.
                while (holdWaits)
                    co_await QCoro::sleepFor(5ms);
            });
        });
    }

    QString startAndShow()
    {
        StartupGate gate(RootApp::current());
        runTask(gate.run());
        // ASSERT_TRUE returns without a value, so it would not compile in a function that returns
        // a QString.
        EXPECT_TRUE(gate.finished());
        return RootApp::current()->screen();
    }
};

TEST_F(StartupGateTest, WithoutAnyConfigurationTheSetUpPageFollows)
{
    EXPECT_EQ(startAndShow(), RootApp::SetupScreen);
}

TEST_F(StartupGateTest, ChoosingLocalModeOnTheSetUpPageOpensTheAuthenticationGate)
{
    StartupGate gate(RootApp::current());
    runTask(gate.run());
    ASSERT_EQ(RootApp::current()->screen(), RootApp::SetupScreen);
    runTask(SaasRuntime::chooseLocalMode());
    RootApp::current()->requestAuthGate();
    EXPECT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);
}

TEST_F(StartupGateTest, AStoredLocalChoiceLeadsToTheSignInPage)
{
    runTask(SaasRuntime::chooseLocalMode());
    restart();
    EXPECT_EQ(startAndShow(), RootApp::SignInScreen);
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

TEST_F(StartupGateTest, AStoredCloudSetUpThatCannotStartBehavesLikeLocalMode)
{
    storeCloudSetup(QStringLiteral("http://not-secure.test"), QStringLiteral("sb_publishable_x"));
    EXPECT_EQ(startAndShow(), RootApp::SignInScreen);
    // The mode still reads cloud although the start failed, so it takes cloudReady() to tell
    // whether the cloud can be used.
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("cloud"));
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

TEST_F(StartupGateTest, TheBuildTimeProjectTurnsAStoredLocalChoiceIntoCloudAtTheNextStart)
{
    runTask(SaasRuntime::chooseLocalMode());
    restart();
    SaasRuntime::setBuildConfig(
        {QStringLiteral("https://127.0.0.1:9"), QStringLiteral("sb_publishable_build"), {}});
    const QString screen = startAndShow();
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("cloud"));
    EXPECT_EQ(prefs().getString(SaasRuntime::ModeKey), QStringLiteral("cloud"));
    EXPECT_EQ(screen, RootApp::SignInScreen); // nobody is signed in to the build-time project
}

TEST_F(StartupGateTest, TheBootScreenStaysWhileAPendingCallbackIsHandledOnce)
{
    runTask(SaasRuntime::chooseLocalMode());
    restart();
    // Raised before the link is handed over, so the handling cannot get past its first wait.
    holdWaits = true;
    DeepLinkService::handleUri(
        QUrl(QStringLiteral("vantorel://auth/callback?code=early"))); // arrived before start
    ASSERT_TRUE(DeepLinkService::pendingUri());

    StartupGate gate(RootApp::current());
    auto task = gate.run();
    // A held flow records one wait and stays in it, so two entries mean that the early handling
    // and the gate's are both under way.
    ASSERT_TRUE(waitUntil([this] { return waits.size() >= 2; }));
    EXPECT_EQ(RootApp::current()->screen(), RootApp::BootScreen);
    holdWaits = false;
    ASSERT_TRUE(waitUntil([&gate] { return gate.finished(); }, 10000));
    EXPECT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);
    // 30 waits of the early handling and 30 of the gate's single retry, then nothing more.
    ASSERT_TRUE(waitUntil([this] { return waits.size() == 60; }));
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(60, 250ms));
    EXPECT_TRUE(DeepLinkService::pendingUri());
}

} // namespace
