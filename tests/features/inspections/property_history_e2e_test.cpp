#include "features/inspections/property_inspection_history_state.h"

#include "core/inspections/property_inspection_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/counting_network.h"
#include "support/local_zone.h"

#include <QDir>
#include <QFile>
#include <QNetworkRequest>

namespace {

struct PropertyHistoryE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        network = CountingNetwork::install();
        ws.serviceInsert(QStringLiteral("buildings"),
                         QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Tower"}});
    }
    int reads() const { return network->countExact("GET", QStringLiteral("/rest/v1/property_inspections")); }
    bool joined()
    {
        return channelJoined(
            [](const QString& name) { return name.contains(QStringLiteral("property_inspections")); });
    }
};

} // namespace

// An inspection saved on another workstation reloads the open history once.
TEST_F(PropertyHistoryE2eTest, AChangeFromAnotherWorkstationReloadsOnce)
{
    PropertyInspectionHistoryState history;
    history.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !history.busy(); }));
    ASSERT_TRUE(joined());
    EXPECT_TRUE(history.records().isEmpty());
    const auto inspection = [&](const char* id, const char* property) {
        ws.serviceInsert(QStringLiteral("property_inspections"),
                         QJsonObject{{"organization_id", workspace.organizationId},
                                     {"client_record_id", id},
                                     {"property_name_snapshot", property},
                                     {"inspector_name_snapshot", "Lee"},
                                     {"inspected_at", "2026-02-02T15:00:00Z"},
                                     {"details", QJsonObject()}});
    };
    const int before = reads();
    inspection("PI-1767000000000", "North Tower");
    ASSERT_TRUE(waitUntil([&] { return history.records().size() == 1 && !history.busy(); }));
    EXPECT_EQ(history.records().first().propertyName, QStringLiteral("North Tower"));
    // A second change after it: its reload is the next, so the first change's reads were one load.
    inspection("PI-1767000000001", "South Tower");
    ASSERT_TRUE(waitUntil([&] { return history.records().size() == 2 && !history.busy(); }));
    const int reloadReads = reads() - before;
    // What one load of that list reads of the table, to compare with what the changes brought.
    int loaded = reads();
    runTask(history.runLoad());
    loaded = reads() - loaded;
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(reloadReads, 2 * loaded);
}

// Six inspections wait for the cloud (its buildings could not be read); one names a photo the
// media storage will not take, a HEIC from the common-area photo picker. The next load of the
// history parks that one with its reason, the five others reach the cloud, and the page names the
// refused one in one sentence.
TEST_F(PropertyHistoryE2eTest, OneRefusedInspectionDoesNotHoldBackTheOthersAndIsNamed)
{
    const QString org = workspace.organizationId;
    const QString down = faults.failRequests("GET", QStringLiteral("/rest/v1/buildings"), org);
    const QString heic = QDir(env.dir()).filePath(QStringLiteral("IMG_0042.HEIC"));
    QFile file(heic);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("heic");
    file.close();
    QList<PropertyInspectionRecord> saved;
    for (int i = 0; i < 6; ++i) {
        PropertyInspectionRecord r;
        r.id = QStringLiteral("PI-%1").arg(WorkspaceServer::uniqueRecordNumber());
        r.inspectedAt = InspectionDateTime::instant(QDateTime(QDate(2026, 2, 1 + i), QTime(15, 0), Qt::UTC));
        r.inspector = QStringLiteral("Lee");
        r.propertyName = i == 2 ? QStringLiteral("Garage Level") : QStringLiteral("North Tower");
        const QJsonArray photos = i == 2 ? QJsonArray{heic} : QJsonArray{};
        r.areas = {
            {"Lobby", QJsonArray{QJsonObject{
                          {"name", "Doors"}, {"status", "Issue"}, {"notes", ""}, {"photos", photos}}}}};
        ASSERT_FALSE(runTask(PropertyInspectionService::instance().save(r)));
        saved.append(r);
    }
    faults.lift(down);

    PropertyInspectionHistoryState history;
    history.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !history.busy(); }));

    EXPECT_EQ(history.records().size(), 6);
    const QJsonArray rows =
        ws.serviceSelect(QStringLiteral("property_inspections"),
                         QStringLiteral("select=client_record_id&organization_id=eq.") + org);
    QStringList inCloud;
    for (const QJsonValue& row : rows)
        inCloud.append(row.toObject().value(QStringLiteral("client_record_id")).toString());
    inCloud.sort();
    QStringList others;
    for (const PropertyInspectionRecord& r : std::as_const(saved)) {
        if (r.id != saved[2].id)
            others.append(r.id);
    }
    others.sort();
    EXPECT_EQ(inCloud, others);
    EXPECT_EQ(history.sharingProblem(),
              QStringLiteral("Inspection \"Garage Level\" (2/3/2026) could not be shared with the cloud: "
                             "Cloud attachments must be JPG, PNG, WebP, or PDF. Save it again to retry."));
    const QString queueKey = PropertyInspectionService::BaseKey + QStringLiteral(".org.") + org +
                             PropertyInspectionService::PendingWritesSuffix;
    EXPECT_TRUE(prefs().getStringList(queueKey).value_or(QStringList()).isEmpty());
}
