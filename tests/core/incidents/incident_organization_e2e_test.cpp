#include "core/incidents/incident_report_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/local_zone.h"
#include "support/record_ids.h"

namespace {

// Two companies with a building each, so that either could take a report.
struct IncidentOrganizationE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    IncidentReportService store;
    TestWorkspace other;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        other = ws.createWorkspace();
        for (const QString& org : {workspace.organizationId, other.organizationId})
            ws.serviceInsert(QStringLiteral("buildings"),
                             QJsonObject{{"organization_id", org}, {"name", "Tower"}});
    }
    QJsonArray rowsOf(const QString& org)
    {
        return ws.serviceSelect(QStringLiteral("incidents"),
                                QStringLiteral("select=client_record_id&organization_id=eq.") + org);
    }
};

} // namespace

// A report saved by a user without an organization waits in that user's queue: another user who
// signs in next does not upload it into their company; its own user does, once in a company.
TEST_F(IncidentOrganizationE2eTest, AReportSavedWithoutACompanyWaitsForItsOwnUser)
{
    const WorkspaceUser newcomer =
        ws.createUser(WorkspaceServer::uniqueEmail(other.domain, QStringLiteral("new")));
    signIn(newcomer);
    IncidentReport r;
    r.id = QString::number(WorkspaceServer::uniqueRecordNumber());
    r.apartmentNumber = QStringLiteral("4B");
    r.dateTime = QDateTime(QDate(2026, 2, 2), QTime(10, 0));
    r.description = QStringLiteral("Broken lobby window");
    EXPECT_FALSE(runTask(store.save(r))); // the page says that cloud sync will retry
    EXPECT_EQ(prefs()
                  .getStringList(IncidentReportService::LocalKey + QStringLiteral(".user.") + newcomer.id +
                                 IncidentReportService::PendingWritesSuffix)
                  .value_or(QStringList()),
              QStringList{r.id});
    runTask(client().auth().signOut());

    signIn(workspace.manager);
    EXPECT_TRUE(runTask(store.all(QStringLiteral("4B"))).isEmpty());
    EXPECT_TRUE(rowsOf(workspace.organizationId).isEmpty()) << "another user's report reached this company";
    EXPECT_TRUE(rowsOf(other.organizationId).isEmpty());
    runTask(client().auth().signOut());

    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", other.organizationId},
                                 {"user_id", newcomer.id},
                                 {"role", "manager"},
                                 {"status", "active"}});
    signIn(newcomer);
    prefs().setString(TenantSession::ActiveOrganizationKey, other.organizationId);
    EXPECT_EQ(ids(runTask(store.all(QStringLiteral("4B")))), QStringList{r.id});
    const QJsonArray rows = rowsOf(other.organizationId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("client_record_id")).toString(), r.id);
    EXPECT_TRUE(rowsOf(workspace.organizationId).isEmpty());
}
