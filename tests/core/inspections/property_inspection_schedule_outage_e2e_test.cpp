#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/local_zone.h"

#include <QRandomGenerator>

namespace {

struct PropertyInspectionOutageE2eTest : PrivateServerE2eFixture {
    LocalZone zone{"America/New_York"};
};

PropertyInspectionRecord outageRecord(qint64 millis, const QString& inspector)
{
    PropertyInspectionRecord r;
    r.id = QStringLiteral("PI-%1").arg(millis);
    r.inspectedAt = InspectionDateTime::instant(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC));
    r.inspector = inspector;
    r.propertyName = QStringLiteral("North Tower");
    r.areas = {{"Lobby",
                QJsonArray{QJsonObject{
                    {"name", "Doors"}, {"status", "Issue"}, {"notes", "Hinge"}, {"photos", QJsonArray{}}}}}};
    return r;
}

} // namespace

// The server goes away: the save and the schedule change are kept here, the save reported as
// waiting for the cloud. The server comes back and the application starts again: the next read
// uploads the record, and the next load pushes the schedule change instead of taking the older
// cloud row.
TEST_F(PropertyInspectionOutageE2eTest, WorkSavedWhileTheServerIsAwayReachesTheCloudAfterItComesBack)
{
    ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
    const QString org = workspace.organizationId;
    runTask(env.context().tenantSession().setActiveOrganization(org));
    ws.serviceInsert(QStringLiteral("buildings"), QJsonObject{{"organization_id", org}, {"name", "Main"}});
    env.clock().set(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC));

    const qint64 base = 1'700'000'000'000LL + QRandomGenerator::global()->bounded(100'000'000'000LL);
    const PropertyInspectionRecord before = outageRecord(base, QStringLiteral("Sam"));
    const PropertyInspectionRecord during = outageRecord(base + 1, QStringLiteral("Ana"));
    ASSERT_TRUE(runTask(PropertyInspectionService::instance().save(before)));
    runTask(PropertyInspectionScheduleService::instance().save({true, 15, 7, std::nullopt}));

    own->stop();
    EXPECT_FALSE(runTask(PropertyInspectionService::instance().save(during)));
    runTask(PropertyInspectionScheduleService::instance().save({true, 20, 3, std::nullopt}));
    runTask(PropertyInspectionScheduleService::instance().markCompleted());
    const QString key = PropertyInspectionService::BaseKey + QStringLiteral(".org.") + org;
    EXPECT_EQ(prefs().getStringList(key + PropertyInspectionService::PendingWritesSuffix),
              QStringList{during.id});
    // A read while the server is away answers the local list and keeps the queue.
    EXPECT_EQ(runTask(PropertyInspectionService::instance().all()),
              (QList<PropertyInspectionRecord>{during, before}));
    EXPECT_EQ(prefs().getStringList(key + PropertyInspectionService::PendingWritesSuffix),
              QStringList{during.id});
    own->start();

    restartProcess();
    connectCloud();
    EXPECT_EQ(runTask(PropertyInspectionService::instance().all()),
              (QList<PropertyInspectionRecord>{during, before}));
    EXPECT_TRUE(prefs()
                    .getStringList(key + PropertyInspectionService::PendingWritesSuffix)
                    .value_or(QStringList())
                    .isEmpty());
    const QJsonArray rows = ws.serviceSelect(
        QStringLiteral("property_inspections"),
        QStringLiteral("select=client_record_id,inspector_name_snapshot&organization_id=eq.") + org);
    EXPECT_EQ(rows.size(), 2);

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
