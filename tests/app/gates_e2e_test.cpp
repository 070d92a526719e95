#include "support/cloud_sign_in_fixture.h"

#include "app/startup_gate.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/auth/invitation_activation_exception.h"

#include "support/qml_harness.h"

#include <QJsonDocument>
#include <QQuickItem>

namespace {

// The gates in cloud mode. A screen change is counted each time the root switches.
struct GatesE2ETest : CloudSignInFixture {
    RootApp* root = nullptr;
    QStringList shown;
    QMetaObject::Connection watch;

    // A staff member invited to the workspace whose acceptance has not run yet.
    WorkspaceUser invitedStaff(const TestWorkspace& w)
    {
        const WorkspaceUser user =
            ws.createUser(WorkspaceServer::uniqueEmail(w.domain, QStringLiteral("invited")),
                          QStringLiteral("Secret-pass-1"), QStringLiteral("Invited Staff"),
                          QJsonObject{{"is_staff_invite", true}});
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", w.organizationId},
                                     {"user_id", user.id},
                                     {"role", "concierge"},
                                     {"status", "invited"}});
        return user;
    }
    // A fault rule under which every acceptance of an invitation fails.
    static QJsonObject failingAcceptance()
    {
        return {{"method", "POST"},
                {"path_prefix", "/rest/v1/rpc/accept_organization_invitation"},
                {"match", ""},
                {"status", 500},
                {"body", R"({"message":"Service unavailable"})"},
                {"count", -1},
                {"hang", false}};
    }

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        // Each home (a restarted process too) has its own root.
        env.onEveryHome([this](AppContext&) {
            root = RootApp::current();
            watch = QObject::connect(root, &RootApp::screenChanged, [this] { shown << root->screen(); });
        });
    }
    void TearDown() override
    {
        QObject::disconnect(watch);
        CloudSignInFixture::TearDown();
    }

    void startApplication(StartupGate& gate)
    {
        runTask(gate.run());
        ASSERT_TRUE(gate.finished());
    }
};

TEST_F(GatesE2ETest, AKeptSessionOpensTheShellAtModuleZeroAndSignOutReturnsToSignIn)
{
    const TestWorkspace w = ws.createWorkspace();
    connectCloud();
    runTask(client().auth().signInWithPassword(w.manager.email, w.manager.password));
    restartProcess();

    StartupGate gate(root);
    startApplication(gate);
    EXPECT_EQ(shown, QStringList{RootApp::ShellScreen});
    EXPECT_EQ(root->shellModule(), 0);
    ASSERT_TRUE(signedInAs(w.manager.email));

    // A refreshed token changes nothing on screen.
    runTask(client().auth().refreshSession());
    EXPECT_EQ(shown, QStringList{RootApp::ShellScreen});

    AuthService auth;
    runTask(auth.logout());
    EXPECT_EQ(shown, (QStringList{RootApp::ShellScreen, RootApp::SignInScreen}));

    // Signing in again opens one shell, whoever else asks for it as well.
    ASSERT_TRUE(runTask(auth.login(w.manager.email, w.manager.password)));
    root->showShell(0); // the sign-in page's own "/home"
    EXPECT_EQ(shown, (QStringList{RootApp::ShellScreen, RootApp::SignInScreen, RootApp::ShellScreen}));
}

TEST_F(GatesE2ETest, WithoutASessionTheSignInPageFollowsAndASignInOpensTheShell)
{
    const TestWorkspace w = ws.createWorkspace();
    storeWorkspace();
    StartupGate gate(root);
    startApplication(gate);
    EXPECT_EQ(shown, QStringList{RootApp::SignInScreen});

    AuthService auth;
    ASSERT_TRUE(runTask(auth.login(w.manager.email, w.manager.password)));
    EXPECT_EQ(shown, (QStringList{RootApp::SignInScreen, RootApp::ShellScreen}));
}

// The accepting procedure fails on a server of this test alone.
TEST_F(GatesE2ETest, AFailedInvitationKeepsTheSignInPageAlthoughTheUserIsSignedIn)
{
    PrivateWorkspaceServer own;
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser user = invitedStaff(w);
    const QJsonObject fault = failingAcceptance();
    ASSERT_LT(own.request("POST", QStringLiteral("/__test/faults"), QJsonDocument(fault).toJson(), {},
                          {{"apikey", ws.serviceKey().toUtf8()}})
                  .status,
              300);

    storeCloudSetup(own.origin().toString(), ws.publishableKey());
    StartupGate gate(root);
    startApplication(gate);
    ASSERT_EQ(shown, QStringList{RootApp::SignInScreen});

    AuthService auth;
    EXPECT_THROW(runTask(auth.login(user.email, user.password)), InvitationActivationException);
    EXPECT_TRUE(signedInAs(user.email));
    runTask(client().auth().refreshSession());
    EXPECT_EQ(shown, QStringList{RootApp::SignInScreen});
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);

    runTask(auth.logout());
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);
}

// A staff invitation that failed is never the way into the shell at the resident level: the
// next start tries the acceptance once more and, failing again, stays on the sign-in page with
// the invitation message; once the server accepts, the same start opens the shell.
TEST_F(GatesE2ETest, AKeptSessionWithAFailedInvitationRetriesTheAcceptanceAtStart)
{
    PrivateWorkspaceServer own;
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser user = invitedStaff(w);
    const QJsonObject fault = failingAcceptance();
    const WorkspaceReply added =
        own.request("POST", QStringLiteral("/__test/faults"), QJsonDocument(fault).toJson(), {},
                    {{"apikey", ws.serviceKey().toUtf8()}});
    ASSERT_LT(added.status, 300);
    const QString faultId = added.json().toObject().value(QStringLiteral("id")).toString();
    workspaceOrigin = own.origin();
    connectCloud();
    AuthService auth;
    EXPECT_THROW(runTask(auth.login(user.email, user.password)), InvitationActivationException);
    ASSERT_TRUE(signedInAs(user.email));

    restartProcess();
    {
        StartupGate gate(root);
        startApplication(gate);
        EXPECT_EQ(root->screen(), RootApp::SignInScreen);
        EXPECT_EQ(root->signInError(), InvitationActivationException::text());
        runTask(client().auth().refreshSession());
        EXPECT_EQ(root->screen(), RootApp::SignInScreen);
    }
    const auto status = [&] {
        return ws
            .serviceSelect(QStringLiteral("organization_members"),
                           QStringLiteral("select=status&user_id=eq.") + user.id)[0]
            .toObject()
            .value(QStringLiteral("status"))
            .toString();
    };
    EXPECT_EQ(status(), QStringLiteral("invited"));

    ASSERT_LT(own.request("DELETE", QStringLiteral("/__test/faults/") + faultId, {}, {},
                          {{"apikey", ws.serviceKey().toUtf8()}})
                  .status,
              300);
    restartProcess();
    shown.clear();
    StartupGate gate(root);
    startApplication(gate);
    EXPECT_EQ(shown, QStringList{RootApp::ShellScreen});
    EXPECT_EQ(status(), QStringLiteral("active"));
}

// The shell a kept session opens, in the real window, for visual review; runs only when
// KORVALINDE_SCREENSHOT_DIR is set (under xvfb-run).
TEST_F(GatesE2ETest, ScreenshotOfTheShellAKeptSessionOpens)
{
    if (qEnvironmentVariableIsEmpty("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set KORVALINDE_SCREENSHOT_DIR to write the screenshot";
    const TestWorkspace w = ws.createWorkspace();
    connectCloud();
    runTask(client().auth().signInWithPassword(w.manager.email, w.manager.password));
    restartProcess();

    QmlHarness qml(QSize(1280, 800));
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("bootScreen") != nullptr; }));
    StartupGate gate(root);
    startApplication(gate);
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("homeShell") != nullptr; }));
    qml.waitFor([] { return false; }, 1500); // let the shell load its data
    EXPECT_FALSE(qml.screenshot(QStringLiteral("gate_shell.png")).isEmpty());
}

} // namespace
