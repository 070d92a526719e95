#include "core/work_orders/work_order_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

namespace {

// A member of two companies whose membership in the active one ends while a read of the
// service requests runs: the read works in the company it started with to the end.
struct WorkOrderOrganizationE2eTest : DataE2eFixture {
    WorkOrderService store;
    TestWorkspace other;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        other = alsoMemberOf(QStringLiteral("manager"));
        signIn(workspace.manager);
        prefs().setString(TenantSession::ActiveOrganizationKey, workspace.organizationId);
    }
    QString keyOf(const QString& org) const
    {
        return WorkOrderService::BaseKey + QStringLiteral(".org.") + org;
    }
    QJsonArray rowsOf(const QString& org)
    {
        return ws.serviceSelect(QStringLiteral("work_orders"),
                                QStringLiteral("select=client_record_id&organization_id=eq.") + org);
    }
};

} // namespace

TEST_F(WorkOrderOrganizationE2eTest, AReadThatLosesItsCompanyMidwayNeverWritesIntoTheOther)
{
    // Requests saved while the cloud refused them wait in the first company's queue.
    const QString down = faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/work_orders"),
                                             workspace.organizationId); // tests share the server
    QStringList saved;
    for (int i = 0; i < 5; ++i) {
        WorkOrder w;
        w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
        w.title = QStringLiteral("Leak %1").arg(i);
        w.createdAt = QDateTime(QDate(2026, 2, 1), QTime(9, i));
        ASSERT_FALSE(runTask(store.save(w)));
        saved.append(w.id);
    }
    faults.lift(down);
    const QString keyA = keyOf(workspace.organizationId);
    ASSERT_EQ(
        prefs().getStringList(keyA + WorkOrderService::PendingWritesSuffix).value_or(QStringList()).size(),
        5);

    // The membership ends (another owner takes over: a company always keeps an active owner); the
    // read's first look-up of the company cannot reach the list of memberships, so it starts in the
    // remembered one, and every later look-up would name the other.
    ws.addMember(workspace, QStringLiteral("owner"));
    ASSERT_EQ(serviceRequest("DELETE", QStringLiteral("/rest/v1/organization_members?organization_id=eq.") +
                                           workspace.organizationId + QStringLiteral("&user_id=eq.") +
                                           workspace.manager.id)
                      .status /
                  100,
              2);
    ws.addFault(FaultRule{.method = QStringLiteral("GET"),
                          .pathPrefix = QStringLiteral("/rest/v1/organization_members"),
                          .match = workspace.manager.id, // this user's look-up only: tests share the server
                          .status = 503,
                          .body = R"({"message":"Service unavailable"})",
                          .count = 1});

    const QList<WorkOrder> listed = runTask(store.all());

    EXPECT_TRUE(rowsOf(other.organizationId).isEmpty()) << "the first company's requests reached the other";
    EXPECT_EQ(ids(listed), QStringList(saved.rbegin(), saved.rend()));
    EXPECT_EQ(ids(WorkOrderService::decode(storedListText(keyA))), QStringList(saved.rbegin(), saved.rend()));
    EXPECT_TRUE(storedListText(keyOf(other.organizationId)).isEmpty());
}

// A request saved by a user without an organization waits for that user: another user who signs
// in next does not upload it into their company; its own user does, once in a company.
TEST_F(WorkOrderOrganizationE2eTest, ARequestSavedWithoutACompanyWaitsForItsOwnUser)
{
    runTask(client().auth().signOut());
    const WorkspaceUser newcomer =
        ws.createUser(WorkspaceServer::uniqueEmail(other.domain, QStringLiteral("new")));
    signIn(newcomer);
    WorkOrder w;
    w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
    w.title = QStringLiteral("Door sticks");
    w.createdAt = QDateTime(QDate(2026, 2, 2), QTime(10, 0));
    ASSERT_FALSE(runTask(store.save(w)));
    runTask(client().auth().signOut());

    signIn(workspace.manager);
    runTask(store.all());
    EXPECT_TRUE(rowsOf(workspace.organizationId).isEmpty()) << "another user's request reached this company";
    EXPECT_TRUE(rowsOf(other.organizationId).isEmpty());
    runTask(client().auth().signOut());

    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", other.organizationId},
                                 {"user_id", newcomer.id},
                                 {"role", "manager"},
                                 {"status", "active"}});
    signIn(newcomer);
    prefs().setString(TenantSession::ActiveOrganizationKey, other.organizationId);
    const QList<WorkOrder> listed = runTask(store.all());
    EXPECT_EQ(ids(listed), QStringList{w.id});
    const QJsonArray rows = rowsOf(other.organizationId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("client_record_id")).toString(), w.id);
}
