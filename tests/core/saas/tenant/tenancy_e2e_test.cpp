#include "core/saas/saas_test_support.h"

#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/workspace_server.h"

#include <memory>

namespace {

const QString Base = QStringLiteral("vantorel.work_orders.v2");

// Cloud mode against the workspace server, nobody signed in at first.
struct TenancyE2ETest : SaasFixture {
    WorkspaceServer& ws = WorkspaceServer::shared();
    TenantSession& session = env.context().tenantSession();

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.env().setSecretStore(std::make_shared<InMemorySecretStore>());
        storeCloudSetup(ws.origin().toString(), ws.publishableKey());
        runTask(SaasRuntime::initialize());
        ASSERT_TRUE(SaasRuntime::cloudReady());
    }

    void signIn(const WorkspaceUser& user)
    {
        runTask(SaasRuntime::client()->auth().signInWithPassword(user.email, user.password));
    }
    std::optional<QString> remembered() { return prefs().getString(TenantSession::ActiveOrganizationKey); }
    QString key() { return runTask(TenantScopedStorage::key(Base)); }
};

TEST_F(TenancyE2ETest, OneActiveMembershipScopesKeysToItsOrganizationAndIsRemembered)
{
    const TestWorkspace w = ws.createWorkspace();
    signIn(w.manager);
    EXPECT_EQ(key(), Base + QStringLiteral(".org.") + w.organizationId);
    EXPECT_EQ(remembered(), w.organizationId);

    const auto memberships = runTask(session.memberships());
    ASSERT_EQ(memberships.size(), 1);
    EXPECT_EQ(memberships[0].organizationId, w.organizationId);
    EXPECT_EQ(memberships[0].organizationName, w.organizationName);
    EXPECT_EQ(memberships[0].status, QStringLiteral("active"));
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::manager);
}

TEST_F(TenancyE2ETest, ARememberedOrganizationNoLongerActiveIsReplacedByTheFirstActiveOne)
{
    const TestWorkspace first = ws.createWorkspace();
    const TestWorkspace second = ws.createWorkspace();
    const WorkspaceUser staff = ws.addMember(first, QStringLiteral("concierge"));
    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", second.organizationId},
                                 {"user_id", staff.id},
                                 {"role", "manager"},
                                 {"status", "active"}});
    signIn(staff);
    runTask(session.setActiveOrganization(second.organizationId));
    EXPECT_EQ(key(), Base + QStringLiteral(".org.") + second.organizationId);
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::manager);

    ws.serviceUpdate(
        QStringLiteral("organization_members"),
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(second.organizationId, staff.id),
        QJsonObject{{"status", "removed"}});
    EXPECT_EQ(key(), Base + QStringLiteral(".org.") + first.organizationId);
    EXPECT_EQ(remembered(), first.organizationId);
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::frontDesk);
}

TEST_F(TenancyE2ETest, SignedOutKeysAreLocalAndTheRememberedOrganizationIsRemoved)
{
    prefs().setString(TenantSession::ActiveOrganizationKey, QStringLiteral("org-of-last-user"));
    EXPECT_EQ(key(), Base + QStringLiteral(".local"));
    EXPECT_EQ(remembered(), std::nullopt);
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::residentPortal);
}

TEST_F(TenancyE2ETest, AMembershipThatIsNotActiveGivesNoOrganizationAndTheResidentLevel)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser invited = ws.addMember(w, QStringLiteral("manager"), QStringLiteral("invited"));
    signIn(invited);
    EXPECT_EQ(key(), Base + QStringLiteral(".local"));
    EXPECT_EQ(runTask(session.currentMembership()), std::nullopt);
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::residentPortal);
}

TEST_F(TenancyE2ETest, WhileTheServerCannotBeReachedTheRememberedOrganizationIsUsed)
{
    const TestWorkspace w = ws.createWorkspace();
    signIn(w.manager);
    ASSERT_EQ(key(), Base + QStringLiteral(".org.") + w.organizationId);

    FaultRule down;
    down.method = QStringLiteral("GET");
    down.pathPrefix = QStringLiteral("/rest/v1/organization_members");
    down.match = w.manager.id;
    down.count = -1;
    const QString rule = ws.addFault(down);
    EXPECT_EQ(key(), Base + QStringLiteral(".org.") + w.organizationId);
    EXPECT_EQ(remembered(), w.organizationId);
    EXPECT_THROW(runTask(AppContext::current().accessControl().currentLevel()), BackendError);
    ws.removeFault(rule);
}

} // namespace
