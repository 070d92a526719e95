/*
 * Runs the state objects behind the cloud set-up, sign-in and registration pages against a running
 * workspace server, without any QML. A test first connects through the set-up page's state, which
 * makes SaasRuntime ready, then makes accounts on the server, fills in a page and runs its action
 * to the end with runTask. Results are read from the page's error text, its recorded signals, the
 * stored preferences and the server's own mail and tables. Recorders must be attached before the
 * action, because a signal sent earlier is lost to them. The last test occupies the e-mail link
 * port to check that the warning is given once.
 */
#include "core/saas/saas_test_support.h"

#include "app/auth_gate.h"
#include "app/root_app.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "core/saas/auth/sign_in_activity.h"
#include "features/auth/cloud_setup_page_state.h"
#include "features/auth/registration_page_state.h"
#include "features/auth/sign_in_page_state.h"
#include "features/auth/signal_recorder.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/log_capture.h"
#include "support/workspace_server.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>

#include <memory>

namespace {

// The set-up page connects this process to the workspace server; the sign-in and
// registration pages then work in cloud mode against it.
struct AuthPagesE2ETest : SaasFixture {
    // One server shared between tests, so a test makes its own accounts, and a fault rule left
    // unused here could hit a request of a later test.
    WorkspaceServer& ws = WorkspaceServer::shared();

    void SetUp() override
    {
        // The base set-up comes first, as the secret store is then replaced on top of it. A new
        // in-memory store per test keeps one test's secrets from reaching the next.
        SaasFixture::SetUp();
        env.env().setSecretStore(std::make_shared<InMemorySecretStore>());
    }

    // Connects as a user would, through the set-up page's state, instead of writing preferences
    // directly. Tests that need cloud mode on the shared server call it before they open a page.
    void connectCloud()
    {
        CloudSetupPageState setup;
        setup.setUrlText(ws.origin().toString());
        setup.setKeyText(ws.publishableKey());
        runTask(setup.runConnect());
        ASSERT_TRUE(setup.error().isEmpty()) << setup.error().toStdString();
        ASSERT_TRUE(SaasRuntime::cloudReady());
    }

    // For sign-ins that must be refused: it fails the test if signedIn was sent or the page stayed
    // busy, and returns the wording shown. Each call uses a new page, so no earlier error can be
    // mistaken for this one.
    QString signInError(const QString& email, const QString& password)
    {
        SignInPageState page;
        page.setEmail(email);
        page.setPassword(password);
        SignalRecorder signedIn(&page, &SignInPageState::signedIn);
        runTask(page.runLogin());
        EXPECT_TRUE(signedIn.isEmpty());
        EXPECT_FALSE(page.busy());
        return page.error();
    }
};

// --- cloud set-up ------------------------------------------------------------------------------

TEST_F(AuthPagesE2ETest, PastedUrlWithTrailingSlashesConnectsAndIsStoredWithoutThem)
{
    CloudSetupPageState setup;
    SignalRecorder connected(&setup, &CloudSetupPageState::cloudConnected);
    SignalRecorder finished(&setup, &CloudSetupPageState::finished);
    // Leading spaces, three slashes and a line break, as a careless paste might bring; the stored
    // address must equal the bare origin.
    setup.setUrlText(QStringLiteral("  ") + ws.origin().toString() + QStringLiteral("///\n"));
    setup.setKeyText(ws.publishableKey() + QStringLiteral(" "));

    // Testing comes before connecting, and both have to accept the same untidy text.
    runTask(setup.runTestConnection());
    EXPECT_EQ(setup.testResult(), CloudSetupPageState::TestResult::Passed);

    runTask(setup.runConnect());
    EXPECT_TRUE(setup.error().isEmpty()) << setup.error().toStdString();
    EXPECT_EQ(connected.size(), 1);
    EXPECT_FALSE(setup.busy());
    EXPECT_TRUE(SaasRuntime::cloudReady());
    // The preferences are what a later start reads, so the cleaned values are checked there and
    // not in the input fields.
    EXPECT_EQ(prefs().stringOr(SaasRuntime::UrlKey), ws.origin().toString());
    EXPECT_EQ(prefs().stringOr(SaasRuntime::PublishableKeyKey), ws.publishableKey());
    EXPECT_EQ(prefs().stringOr(SaasRuntime::ModeKey), QStringLiteral("cloud"));

    // However the "Cloud connected" dialog closes, the gate takes over.
    EXPECT_TRUE(finished.isEmpty());
    // The page does not finish by itself after connecting: the closing of the dialog is what sends
    // finished.
    setup.connectedDialogClosed();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(AuthPagesE2ETest, ServerSecretKeyIsRefusedBeforeAnyRequest)
{
    CloudSetupPageState setup;
    setup.setUrlText(ws.origin().toString());
    // The service key belongs to this very server, so the refusal is about the kind of key and not
    // about a key the server does not know.
    setup.setKeyText(ws.serviceKey());
    runTask(setup.runTestConnection());
    EXPECT_EQ(setup.error(),
              QStringLiteral("That is a Supabase secret/service-role key. Use the publishable key "
                             "from the API Keys page."));
    // Connecting checks the key on its own and words the refusal differently from testing, so both
    // texts are pinned.
    runTask(setup.runConnect());
    EXPECT_EQ(setup.error(),
              QStringLiteral(
                  "Use a Supabase publishable key or legacy anon key. Secret and service-role keys bypass "
                  "row-level security and must not be used in Korvalinde."));
    EXPECT_FALSE(SaasRuntime::cloudReady());
    // No mode is stored either: a refused key leaves the choice between local and cloud open.
    EXPECT_FALSE(prefs().contains(SaasRuntime::ModeKey));
}

// --- sign-in -----------------------------------------------------------------------------------

TEST_F(AuthPagesE2ETest, CloudSignInOpensTheShellAndTellsTheGate)
{
    connectCloud();
    const TestWorkspace w = ws.createWorkspace();
    SignInPageState page;
    // Padded and in capitals, yet it must still sign in to the account.
    page.setEmail(QStringLiteral("  ") + w.manager.email.toUpper() + QStringLiteral(" "));
    page.setPassword(w.manager.password);
    SignalRecorder signedIn(&page, &SignInPageState::signedIn);
    // This signal belongs to the application's context and not to the page; its first argument
    // tells listeners whether the sign-in succeeded.
    SignalRecorder gate(&AppContext::current().signInActivity(), &SignInActivity::finished);
    runTask(page.runLogin());
    EXPECT_TRUE(page.error().isEmpty()) << page.error().toStdString();
    EXPECT_EQ(signedIn.size(), 1);
    // Stops the test on failure, because the next line indexes the first recorded signal.
    ASSERT_EQ(gate.size(), 1);
    EXPECT_TRUE(gate.at(0).at(0).toBool());
}

TEST_F(AuthPagesE2ETest, BackendFailuresAreWordedForTheUser)
{
    connectCloud();
    const TestWorkspace w = ws.createWorkspace();
    // The account exists and only the password is off by one added character, which gives the
    // wording for bad credentials.
    EXPECT_EQ(
        signInError(w.manager.email, w.manager.password + QStringLiteral("x")),
        QStringLiteral("Invalid email or password. If you just accepted an invitation, use the password you "
                       "created there, or reset your password."));

    // Created with its address unconfirmed and signed in with the right password, so the missing
    // confirmation is the only ground for refusal.
    const WorkspaceUser unconfirmed =
        ws.createUser(WorkspaceServer::uniqueEmail(w.domain, QStringLiteral("new")),
                      QStringLiteral("Secret-pass-1"), QStringLiteral("New Hire"), {}, false);
    EXPECT_EQ(signInError(unconfirmed.email, unconfirmed.password),
              QStringLiteral("Confirm the invitation email before signing in."));

    // The rule is narrowed by method, path and the manager's address, so that it takes this
    // account's sign-in and no other token request on the shared server.
    FaultRule limited;
    limited.method = QStringLiteral("POST");
    limited.pathPrefix = QStringLiteral("/auth/v1/token");
    limited.match = w.manager.email;
    limited.status = 429;
    limited.body = R"({"code":"over_request_rate_limit","message":"Request rate limit reached"})";
    ws.addFault(limited); // taken by the one sign-in below
    // The password is correct here, so the refusal can only come from the 429 answer.
    EXPECT_EQ(signInError(w.manager.email, w.manager.password),
              QStringLiteral("Too many sign-in attempts. Wait a few minutes, then try again."));
}

TEST_F(AuthPagesE2ETest, UnreachableServerIsWordedForTheUser)
{
    // A server of this test alone, because it is stopped half way and the shared one has to go on
    // serving.
    auto server = std::make_unique<PrivateWorkspaceServer>();
    CloudSetupPageState setup;
    setup.setUrlText(server->origin().toString());
    setup.setKeyText(ws.publishableKey());
    runTask(setup.runConnect());
    // The connection must work first; otherwise the failure below would not show what happens when
    // a known server goes away.
    ASSERT_TRUE(SaasRuntime::cloudReady()) << setup.error().toStdString();
    const TestWorkspace w = ws.createWorkspace();
    // Stopped only after connecting, so the runtime still counts as ready and the sign-in itself
    // meets the dead address.
    server->stop();
    EXPECT_EQ(
        signInError(w.manager.email, w.manager.password),
        QStringLiteral(
            "Could not reach the Korvalinde cloud workspace. Check the internet connection and try again."));
}

TEST_F(AuthPagesE2ETest, FailedInvitationKeepsThePageWithItsMessageAndTheShellClosed)
{
    // A server of this test alone, so that its fault catches no other test's request.
    PrivateWorkspaceServer server;
    CloudSetupPageState setup;
    setup.setUrlText(server.origin().toString());
    setup.setKeyText(ws.publishableKey());
    runTask(setup.runConnect());
    ASSERT_TRUE(SaasRuntime::cloudReady()) << setup.error().toStdString();
    const TestWorkspace w = ws.createWorkspace();
    // The account is made through the shared server but signs in through the private one, which
    // knows it as well. The is_staff_invite mark is what leads the sign-in on to accepting the
    // invitation.
    const WorkspaceUser invited = ws.createUser(
        WorkspaceServer::uniqueEmail(w.domain, QStringLiteral("staff")), QStringLiteral("Secret-pass-1"),
        QStringLiteral("Invited Staff"), {{QStringLiteral("is_staff_invite"), true}});
    // Breaks only the call that accepts the invitation: the password check before it still
    // succeeds, which gives a sign-in that fails half way.
    const QJsonObject fault{
        {QStringLiteral("method"), QStringLiteral("POST")},
        {QStringLiteral("path_prefix"), QStringLiteral("/rest/v1/rpc/accept_organization_invitation")},
        {QStringLiteral("status"), 500}};
    // The 201 is required before going on, since without the fault in place the sign-in would
    // simply succeed.
    ASSERT_EQ(server
                  .request("POST", QStringLiteral("/__test/faults"), QJsonDocument(fault).toJson(), {},
                           {{"apikey", ws.serviceKey().toUtf8()}})
                  .status,
              201);

    RootApp* root = RootApp::current();
    root->setScreen(RootApp::BootScreen);
    // The gate has to be running before the sign-in, so that it could react to the backend's
    // session and wrongly open the shell.
    AuthGate gate(root);
    gate.start();
    ASSERT_EQ(root->screen(), RootApp::SignInScreen);

    EXPECT_EQ(signInError(invited.email, invited.password), InvitationActivationException::text());
    // Whatever the gate was sent during the sign-in comes before a call queued after it.
    bool gateHadItsTurn = false;
    QMetaObject::invokeMethod(
        &gate, [&] { gateHadItsTurn = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return gateHadItsTurn; }));
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);
    const auto user = SaasRuntime::client()->auth().currentUser();
    ASSERT_TRUE(user.has_value()); // signed in at the backend all the same
    EXPECT_EQ(user->email, invited.email);
}

TEST_F(AuthPagesE2ETest, PasswordResetAsksForTheEmailThenSendsIt)
{
    connectCloud();
    const TestWorkspace w = ws.createWorkspace();
    SignInPageState page;
    SignalRecorder notice(&page, &SignInPageState::notice);

    // Spaces alone count as no address: the user is asked for one and the page sends only that
    // notice.
    page.setEmail(QStringLiteral("   "));
    runTask(page.runResetPassword());
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(notice.at(0).at(0).toString(), QStringLiteral("Enter your email first."));
    EXPECT_EQ(notice.at(0).at(1).toInt(), 4000);

    // The outer spaces are dropped before sending, as the mail is then found under the plain
    // address.
    page.setEmail(QStringLiteral(" ") + w.manager.email + QStringLiteral(" "));
    runTask(page.runResetPassword());
    ASSERT_EQ(notice.size(), 2);
    EXPECT_EQ(notice.at(1).at(0).toString(), QStringLiteral("Password reset email sent."));
    const auto sent = ws.emailsTo(w.manager.email);
    ASSERT_FALSE(sent.isEmpty());
    // The newest message is the one to judge; the check above it keeps last() from being called on
    // an empty list.
    EXPECT_EQ(sent.last().kind, QStringLiteral("recovery"));
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_FALSE(page.busy());
}

// --- registration ------------------------------------------------------------------------------

TEST_F(AuthPagesE2ETest, CloudRegistrationCreatesTheAccountAndClosesAfterTheDialog)
{
    connectCloud();
    // A new domain and address, because the accounts of other tests stay on the shared server and
    // a taken address would be refused.
    const QString email =
        WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain(), QStringLiteral("owner"));
    RegistrationPageState page;
    // The outer spaces are there to be trimmed: the profile read back below has "Ada Moreno".
    page.setFullName(QStringLiteral(" Ada Moreno "));
    page.setCompanyName(QStringLiteral(" Harbor Lofts "));
    page.setEmail(email);
    page.setPassword(QStringLiteral("Harbor-2024"));
    page.setConfirmPassword(QStringLiteral("Harbor-2024"));
    SignalRecorder created(&page, &RegistrationPageState::accountCreated);
    SignalRecorder finished(&page, &RegistrationPageState::finished);
    // The notice is how local mode says that no account was created, so it must stay silent when
    // one was.
    SignalRecorder notice(&page, &RegistrationPageState::notice);

    runTask(page.runRegister());
    EXPECT_TRUE(page.error().isEmpty()) << page.error().toStdString();
    EXPECT_EQ(created.size(), 1);
    EXPECT_TRUE(notice.isEmpty());
    const auto sent = ws.emailsTo(email);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).kind, QStringLiteral("signup"));
    // Read from the server's table, which shows the name as it was stored and not as the page
    // holds it.
    const QJsonArray profiles =
        ws.serviceSelect(QStringLiteral("profiles"), QStringLiteral("select=full_name&email=eq.") + email);
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.at(0).toObject().value(QStringLiteral("full_name")).toString(),
              QStringLiteral("Ada Moreno"));

    // The page stays until the "Check your email" dialog has closed.
    EXPECT_TRUE(finished.isEmpty());
    // As on the set-up page, the closing of the dialog sends finished; the registration itself
    // only announces the account.
    page.confirmationDialogClosed();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(page.busy());
}

TEST_F(AuthPagesE2ETest, FailedCloudRegistrationKeepsTheInputsAndShowsTheBackendMessage)
{
    connectCloud();
    const TestWorkspace w = ws.createWorkspace();
    AuthRules rules;
    // With confirmation turned off for this domain, signing up again with the manager's address is
    // answered with an error, which this test needs.
    rules.confirmEmail = false;
    ws.setAuthRules(w.domain, rules);
    RegistrationPageState page;
    page.setFullName(QStringLiteral("Second Owner"));
    page.setCompanyName(QStringLiteral("Copycat Lofts"));
    page.setEmail(w.manager.email);
    page.setPassword(QStringLiteral("Harbor-2024"));
    page.setConfirmPassword(QStringLiteral("Harbor-2024"));
    SignalRecorder created(&page, &RegistrationPageState::accountCreated);
    runTask(page.runRegister());
    EXPECT_TRUE(page.error().startsWith(QStringLiteral("Exception: "))) << page.error().toStdString();
    // The prefix alone is not enough: some message has to follow it, though the backend's exact
    // wording is left open.
    EXPECT_GT(page.error().size(), QStringLiteral("Exception: ").size());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(page.busy());
    // The typed address stays, so the user can correct it and try again.
    EXPECT_EQ(page.email(), w.manager.email);
}

} // namespace

// --- e-mail links -----------------------------------------------------------------------------

// Another program (another copy of the application) holds the port e-mail links come back to:
// the log says it at start, and the first sign-in page in cloud mode says it once.
TEST_F(AuthPagesE2ETest, ATakenLinkPortIsSaidOnceInTheLogAndOnceOnScreen)
{
    QTcpServer other;
    // Port 0 lets the system pick a free port, which this socket then holds while the callback
    // server is told to use the same one.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    LocalAuthCallbackServer::setPort(other.serverPort());
    // In place before the first start, or the log line would be missed.
    LogCapture log;
    runTask(LocalAuthCallbackServer::start());
    // Started a second time on purpose: the port is still taken, but the log must not say so
    // again.
    runTask(LocalAuthCallbackServer::start());
    EXPECT_FALSE(LocalAuthCallbackServer::listening());
    const QString port = QString::number(other.serverPort());
    EXPECT_EQ(
        log.lines().filter(QStringLiteral("Port ") + port + QStringLiteral(" on 127.0.0.1 is in use")).size(),
        1)
        << log.text().toStdString();

    // Local mode sends no e-mail links: nothing yet.
    SignInPageState local;
    SignalRecorder localNotice(&local, &SignInPageState::notice);
    // Opening a page in local mode must not use up the single showing: the cloud page opened below
    // still gets it.
    local.opened();
    EXPECT_TRUE(localNotice.isEmpty());

    connectCloud();
    SignInPageState first;
    SignalRecorder notice(&first, &SignInPageState::notice);
    first.opened();
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(
        notice.at(0).at(0).toString(),
        QStringLiteral("Port ") + port +
            QStringLiteral(" on this computer is in use by another program or another copy of Korvalinde: "
                           "links in account e-mails (confirmation, password reset) will not reach this "
                           "window. Close the other one and restart Korvalinde to use them."));
    EXPECT_TRUE(notice.at(0).at(0).toString().startsWith(QStringLiteral("Port ") + port +
                                                         QStringLiteral(" on this computer is in use")));
    EXPECT_EQ(notice.at(0).at(1).toInt(), SignInPageState::CallbackPortTakenNoticeMs);

    // A new page object, so what has already been said must be remembered outside the page.
    SignInPageState later;
    SignalRecorder laterNotice(&later, &SignInPageState::notice);
    later.opened();
    EXPECT_TRUE(laterNotice.isEmpty());
}
