#include "core/inspections/property_inspection_schedule_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "support/local_zone.h"

namespace {

struct PropertyInspectionScheduleOutageE2eTest : PrivateServerE2eFixture {
    LocalZone zone{"America/New_York"};
};

} // namespace

// The server goes away: the schedule change and a completion are kept here. The server comes
// back and the application starts again: the next load pushes the change instead of taking the
// older cloud row.
TEST_F(PropertyInspectionScheduleOutageE2eTest, AChangeMadeWhileTheServerIsAwayReplacesTheOlderCloudRow)
{
    ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
    const QString org = workspace.organizationId;
    runTask(env.context().tenantSession().setActiveOrganization(org));
    ws.serviceInsert(QStringLiteral("buildings"), QJsonObject{{"organization_id", org}, {"name", "Main"}});
    env.clock().set(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC));
    runTask(PropertyInspectionScheduleService::instance().save({true, 15, 7, std::nullopt}));

    own->stop();
    runTask(PropertyInspectionScheduleService::instance().save({true, 20, 3, std::nullopt}));
    runTask(PropertyInspectionScheduleService::instance().markCompleted());
    own->start();

    restartProcess();
    connectCloud();
    const PropertyInspectionSchedule expected{
        true, 20, 3, InspectionDateTime::instant(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC))};
    EXPECT_EQ(runTask(PropertyInspectionScheduleService::instance().load()), expected);
    const QJsonObject row = ws.serviceSelect(QStringLiteral("property_inspection_schedules"),
                                             QStringLiteral("select=*&organization_id=eq.") + org)
                                .at(0)
                                .toObject();
    EXPECT_EQ(row.value("day_of_month").toInt(), 20);
    EXPECT_EQ(row.value("reminder_days_before").toInt(), 3);
}
