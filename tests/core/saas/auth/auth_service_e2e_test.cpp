/*
 * Exercises AuthService in cloud mode against a real test server: sign-in, acceptance of
 * invitations, sign-out, registration and password reset. SetUp() connects the cloud first,
 * because without it the service would take its local path. The effects are checked from outside
 * the service, in the session, the preferences, the rows on the server and the e-mails sent.
 */
#include "core/app_context.h"
#include "support/cloud_sign_in_fixture.h"

#include "core/saas/auth/auth_service.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/tenant/tenant_session.h"

namespace {

struct AuthServiceE2ETest : CloudSignInFixture {
    AuthService auth;

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        connectCloud();
    }
    // Points the runtime at a server of this test alone, whose fault rules touch no other test.
    void connectOwnServer(const PrivateWorkspaceServer& own)
    {
        // The origin is set between the restart and the new connection, so that connectCloud()
        // goes to `own` and not to the shared server. `own` has to stay alive for as long as the
        // test talks to it.
        restart();
        workspaceOrigin = own.origin();
        connectCloud();
    }
};

// The spaces around the e-mail are dropped, but the password is compared as typed. A wrong
// password raises a BackendError here, where the local mode answers false.
TEST_F(AuthServiceE2ETest, StaffSignInTrimsTheEmailAndNeedsTheExactPassword)
{
    const TestWorkspace w = ws.createWorkspace();
    EXPECT_TRUE(runTask(
        auth.login(QStringLiteral("  ") + w.manager.email + QStringLiteral(" "), w.manager.password)));
    EXPECT_TRUE(signedInAs(w.manager.email));
    EXPECT_TRUE(waits.empty()); // no local pause in cloud mode
    runTask(auth.logout());
    EXPECT_THROW(runTask(auth.login(w.manager.email, w.manager.password.toUpper())), BackendError);
    EXPECT_FALSE(signedInAs(w.manager.email));
}

// An invited user: a membership waiting for activation and the flag in the user's metadata.
TEST_F(AuthServiceE2ETest, TheInvitationIsAcceptedOnlyWhenTheStaffInviteFlagIsSet)
{
    const TestWorkspace w = ws.createWorkspace();
    // The flag counts when it is a JSON true or the text "true", as metadata may hold either. The
    // text "false" is listed because a check for a non-empty value would take it as set.
    const std::pair<const char*, QJsonValue> cases[] = {
        {"flag true", QJsonValue(true)},
        {"flag text true", QJsonValue(QStringLiteral("true"))},
        {"flag false", QJsonValue(false)},
        {"flag text false", QJsonValue(QStringLiteral("false"))},
        {"no flag", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto& [what, flag] : cases) {
        QJsonObject metadata;
        // Undefined stands for metadata without the key at all, which is a different case from a
        // flag that is false.
        if (!flag.isUndefined())
            metadata.insert(QStringLiteral("is_staff_invite"), flag);
        const WorkspaceUser user =
            ws.createUser(WorkspaceServer::uniqueEmail(w.domain, QStringLiteral("staff")),
                          QStringLiteral("Secret-pass-1"), QStringLiteral("Staff"), metadata);
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", w.organizationId},
                                     {"user_id", user.id},
                                     {"role", "concierge"},
                                     {"status", "invited"}});
        // The sign-in succeeds in all five cases; the flag decides only whether the membership
        // moves from `invited` to `active`.
        ASSERT_TRUE(runTask(auth.login(user.email, user.password))) << what;
        const QJsonArray rows = ws.serviceSelect(QStringLiteral("organization_members"),
                                                 QStringLiteral("select=status&user_id=eq.") + user.id);
        ASSERT_EQ(rows.size(), 1) << what;
        const bool accepted = QString::fromLatin1(what) == QLatin1String("flag true") ||
                              QString::fromLatin1(what) == QLatin1String("flag text true");
        EXPECT_EQ(rows[0].toObject().value("status").toString(), accepted ? "active" : "invited") << what;
        // Ends this user's session, so that the next case starts signed out.
        runTask(auth.logout());
    }
}

// The order is observed from inside the database closer: it notes whether a session and the
// remembered organization still exist at the moment it is called.
TEST_F(AuthServiceE2ETest, SignOutSignsOutThenClosesTheInspectionDatabaseThenForgetsTheOrganization)
{
    const TestWorkspace w = ws.createWorkspace();
    ASSERT_TRUE(runTask(auth.login(w.manager.email, w.manager.password)));
    // Makes sure there is an active organization to forget; without one the last checks on the
    // preference would prove nothing.
    ASSERT_EQ(runTask(AppContext::current().tenantSession().activeOrganizationId()), w.organizationId);

    QStringList steps;
    AuthService::setInspectionDatabaseCloser([&]() -> QCoro::Task<void> {
        steps << (client().auth().currentSession() ? QStringLiteral("closed while signed in")
                                                   : QStringLiteral("closed after sign-out"));
        steps << (prefs().contains(TenantSession::ActiveOrganizationKey)
                      ? QStringLiteral("organization still kept")
                      : QStringLiteral("organization gone"));
        co_return;
    });
    runTask(auth.logout());
    // Each run of the closer adds two entries, so the exact list also shows that it ran once.
    EXPECT_EQ(steps, (QStringList{"closed after sign-out", "organization still kept"}));
    EXPECT_FALSE(prefs().contains(TenantSession::ActiveOrganizationKey));
    EXPECT_FALSE(client().auth().currentSession());
    EXPECT_TRUE(SaasRuntime::cloudReady()); // the cloud configuration stays
}

// A failing server must not leave the computer half signed out: the session, the inspection
// database and the remembered organization are given up even though the logout request is answered
// with 503.
TEST_F(AuthServiceE2ETest, ASignOutTheServerRefusesStillClosesTheDatabaseAndForgetsTheOrganization)
{
    // The rule below matches every logout by its path alone, so it would also break the sign-outs
    // of other tests on a shared server.
    PrivateWorkspaceServer own;
    connectOwnServer(own);
    const TestWorkspace w = ws.createWorkspace();
    ASSERT_TRUE(runTask(auth.login(w.manager.email, w.manager.password)));
    ASSERT_EQ(runTask(AppContext::current().tenantSession().activeOrganizationId()), w.organizationId);
    const QJsonObject fault{{"method", "POST"},
                            {"path_prefix", "/auth/v1/logout"},
                            {"match", ""},
                            {"status", 503},
                            {"body", R"({"message":"Service unavailable"})"},
                            {"count", -1},
                            {"hang", false}};
    // The rule must be accepted before signing out. If it were not, the logout would simply
    // succeed and the test would pass without a refusal.
    ASSERT_LT(own.request("POST", QStringLiteral("/__test/faults"), QJsonDocument(fault).toJson(), {},
                          {{"apikey", ws.serviceKey().toUtf8()}})
                  .status,
              300);
    bool closed = false;
    AuthService::setInspectionDatabaseCloser([&]() -> QCoro::Task<void> {
        closed = true;
        co_return;
    });

    // The refusal is swallowed inside logout(); callers see an ordinary sign-out.
    EXPECT_NO_THROW(runTask(auth.logout()));
    EXPECT_FALSE(client().auth().currentSession());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(prefs().contains(TenantSession::ActiveOrganizationKey));
}

// The confirmation link's way back through the loopback page is followed in deep_link_e2e_test.
TEST_F(AuthServiceE2ETest, RegistrationSignsUpWithTheTrimmedProfile)
{
    // A new domain gives an address no other test uses, so the profile query below can expect
    // exactly one row.
    const QString email =
        WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain(), QStringLiteral("owner"));
    // Company, e-mail and name carry spaces on purpose. The profile is then looked up by the clean
    // address and must hold the clean name, which proves the trimming of both.
    runTask(auth.registerAccount(QStringLiteral(" Harbour View "), QStringLiteral(" ") + email,
                                 QStringLiteral(" Ana Ruiz "), QStringLiteral("Harbour-2026")));
    emailTo(email, QStringLiteral("signup"));
    const QJsonArray profiles =
        ws.serviceSelect(QStringLiteral("profiles"), QStringLiteral("select=full_name&email=eq.") + email);
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].toObject().value(QStringLiteral("full_name")).toString(),
              QStringLiteral("Ana Ruiz"));
    EXPECT_FALSE(signedInAs(email)); // the e-mail must be confirmed first
}

// The server's refusal is simulated, and the error that comes out must be of the Generic kind and
// carry the `message` text alone, without the code beside it.
TEST_F(AuthServiceE2ETest, ARefusedSignUpIsRaisedAsAPlainErrorWithTheServiceText)
{
    const QString email = WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain());
    FaultRule taken;
    taken.method = QStringLiteral("POST");
    taken.pathPrefix = QStringLiteral("/auth/v1/signup");
    // The address is unique to this test, which keeps the rule away from sign-ups made by others
    // on the same server.
    taken.match = email;
    taken.status = 422;
    taken.body = R"({"code":"user_already_exists","message":"User already registered"})";
    ws.addFault(taken);
    const auto error = errorOf(auth.registerAccount(
        QStringLiteral("Harbour View"), email, QStringLiteral("Ana Ruiz"), QStringLiteral("Harbour-2026")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AppError::Kind::Generic);
    EXPECT_EQ(error->message(), QStringLiteral("User already registered"));
}

// No one is signed in at this point: a reset needs only the address. The leading space must be
// gone for the message to reach the manager's mailbox.
TEST_F(AuthServiceE2ETest, PasswordResetSendsTheRecoveryEmail)
{
    const TestWorkspace w = ws.createWorkspace();
    runTask(auth.resetPassword(QStringLiteral(" ") + w.manager.email));
    emailTo(w.manager.email, QStringLiteral("recovery"));
}

} // namespace
