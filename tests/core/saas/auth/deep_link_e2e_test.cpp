#include "support/cloud_sign_in_fixture.h"

#include "app/startup_gate.h"
#include "core/saas/auth/auth_service.h"
#include "platform/links/single_instance.h"
#include "support/log_capture.h"

namespace {

const QString Password = QStringLiteral("Harbour-2026");

// Sign-up and recovery links brought home through the loopback page and the URL scheme.
struct DeepLinkE2ETest : CloudSignInFixture {
    QString domain = WorkspaceServer::uniqueDomain();
    std::unique_ptr<LoopbackRedirectServer> server;
    // Callback links carry one-time codes and tokens: none of them may reach the log.
    LogCapture log;
    QStringList secrets;

    void TearDown() override
    {
        for (const QString& text :
             QStringList{QStringLiteral("vantorel://auth/callback"), QStringLiteral("code="),
                         QStringLiteral("access_token"), QStringLiteral("refresh_token")} +
                 secrets)
            EXPECT_FALSE(log.contains(text)) << text.toStdString() << " in the log:\n"
                                             << log.text().toStdString();
        CloudSignInFixture::TearDown();
    }

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        runTask(LocalAuthCallbackServer::start());
        ASSERT_TRUE(LocalAuthCallbackServer::listening());
        // A restarted process listens again at the same address, as the application does at 3000.
        env.onEveryHome([port = LocalAuthCallbackServer::redirectUri().port()](AppContext&) {
            LocalAuthCallbackServer::setPort(quint16(port));
            runTask(LocalAuthCallbackServer::start());
        });
        server = std::make_unique<LoopbackRedirectServer>(LocalAuthCallbackServer::redirectUri());
        workspaceOrigin = server->origin();
    }

    // Registers through the application; the confirmation e-mail leads to the loopback page.
    QString registerAccount(const QString& localPart)
    {
        const QString email = WorkspaceServer::uniqueEmail(domain, localPart);
        AuthService auth;
        runTask(auth.registerAccount(QStringLiteral("Harbour View"), email, QStringLiteral("Ana Ruiz"),
                                     Password));
        return email;
    }
    // What the browser does with the e-mail's link: the server's redirect, then the loopback page.
    QUrl linkFromEmail(const QString& email, const QString& kind)
    {
        const QUrl address = followEmailLink(emailTo(email, kind));
        EXPECT_EQ(address.port(), LocalAuthCallbackServer::redirectUri().port())
            << address.toString().toStdString();
        return openLoopbackPage(address);
    }
    // What the system does with the link: start a copy of the program, which hands it over.
    void openInSecondCopy(const QUrl& link)
    {
        SingleInstance secondCopy(linkServerName);
        ASSERT_TRUE(runTask(secondCopy.sendToRunning(link.toString(QUrl::FullyEncoded))));
    }
};

TEST_F(DeepLinkE2ETest, AConfirmedSignUpComesBackThroughTheLoopbackPageAndSignsIn)
{
    storeWorkspace();
    startLinkListener();
    StartupGate gate(RootApp::current());
    runTask(gate.run());
    ASSERT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);

    const QString email = registerAccount(QStringLiteral("owner"));
    EXPECT_FALSE(signedInAs(email));
    const QUrl link = linkFromEmail(email, QStringLiteral("signup"));
    EXPECT_FALSE(DeepLinkService::exchangeCodeOf(link).isEmpty()) << link.toString().toStdString();
    secrets << DeepLinkService::exchangeCodeOf(link);

    openInSecondCopy(link);
    ASSERT_TRUE(waitUntil([&] { return signedInAs(email); }));
    EXPECT_FALSE(DeepLinkService::pendingUri());
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
}

TEST_F(DeepLinkE2ETest, ALinkFromBeforeTheStartIsHandledByTheStartUpGate)
{
    connectCloud();
    const QString email = registerAccount(QStringLiteral("early"));
    const QUrl link = linkFromEmail(email, QStringLiteral("signup"));

    // The program is started by the link: it arrives before the client exists.
    restartProcess();
    storeWorkspace();
    DeepLinkService::configure({linkServerName, QStringList{QStringLiteral("korvalinde"), link.toString()},
                                []() -> QCoro::Task<void> { co_return; }});
    runTask(DeepLinkService::start());
    EXPECT_EQ(waits.size(), 30u); // the recorded pauses pass at once: the wait gave up
    ASSERT_EQ(DeepLinkService::pendingUri(), link);

    StartupGate gate(RootApp::current());
    runTask(gate.run());
    EXPECT_TRUE(signedInAs(email));
    EXPECT_FALSE(DeepLinkService::pendingUri());
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
    runTask(DeepLinkService::processPendingIfAny()); // nothing left to do
    EXPECT_EQ(waits.size(), 30u);
}

TEST_F(DeepLinkE2ETest, ALinkOfAnotherSignUpDoesNotSignThisWorkstationIn)
{
    // Someone else's sign-up, made with their own copy of the program (their own verifier).
    connectCloud();
    const QString theirs = registerAccount(QStringLiteral("attacker"));
    const QUrl foreignLink = linkFromEmail(theirs, QStringLiteral("signup"));

    // This workstation: a new keychain, no sign-up of its own waiting.
    keychain = std::make_shared<InMemorySecretStore>();
    restartProcess();
    connectCloud();
    runTask(DeepLinkService::handleUri(foreignLink));
    EXPECT_FALSE(signedInAs(theirs));
    EXPECT_FALSE(DeepLinkService::pendingUri());

    // With a sign-up of its own waiting, the foreign code does not match its verifier.
    const QString mine = registerAccount(QStringLiteral("owner"));
    runTask(DeepLinkService::handleUri(foreignLink));
    EXPECT_FALSE(client().auth().currentSession());
    EXPECT_TRUE(DeepLinkService::pendingUri());

    // The right link still works afterwards.
    runTask(DeepLinkService::handleUri(linkFromEmail(mine, QStringLiteral("signup"))));
    EXPECT_TRUE(signedInAs(mine));
}

TEST_F(DeepLinkE2ETest, ALinkCarryingTokensIsIgnored)
{
    const TestWorkspace w = ws.createWorkspace();
    connectCloud();
    const QUrl tokens(
        QStringLiteral("vantorel://auth/callback#access_token=%1&expires_in=3600&refresh_token=%2"
                       "&token_type=bearer&type=signup")
            .arg(w.manager.accessToken, w.manager.refreshToken));
    secrets << w.manager.accessToken << w.manager.refreshToken;
    runTask(DeepLinkService::handleUri(tokens));
    EXPECT_FALSE(client().auth().currentSession());
    EXPECT_FALSE(DeepLinkService::pendingUri());
}

TEST_F(DeepLinkE2ETest, APasswordResetLinkSignsTheUserInForANewPassword)
{
    const TestWorkspace w = ws.createWorkspace();
    connectCloud();
    startLinkListener();
    AuthService auth;
    runTask(auth.resetPassword(w.manager.email));
    openInSecondCopy(linkFromEmail(w.manager.email, QStringLiteral("recovery")));
    ASSERT_TRUE(waitUntil([&] { return signedInAs(w.manager.email); }));
}

} // namespace
