#include "features/inspections/property_inspection_history_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/counting_network.h"
#include "support/local_zone.h"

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
    ASSERT_TRUE(waitUntil([&] { return !history.loading(); }));
    ASSERT_TRUE(joined());
    EXPECT_TRUE(history.records().isEmpty());

    const int before = reads();
    ws.serviceInsert(QStringLiteral("property_inspections"),
                     QJsonObject{{"organization_id", workspace.organizationId},
                                 {"client_record_id", "PI-1767000000000"},
                                 {"property_name_snapshot", "North Tower"},
                                 {"inspector_name_snapshot", "Lee"},
                                 {"inspected_at", "2026-02-02T15:00:00Z"},
                                 {"details", QJsonObject()}});
    ASSERT_TRUE(waitUntil([&] { return history.records().size() == 1; }));
    waitUntil([] { return false; }, 800); // any further reload would have come by now
    const int reloadReads = reads() - before;
    // What one load reads of the table, to compare with what the change brought.
    const int loaded = reads();
    runTask(history.runLoad());
    EXPECT_GT(reloadReads, 0);
    EXPECT_EQ(reloadReads, reads() - loaded);
    EXPECT_EQ(history.records().first().propertyName, QStringLiteral("North Tower"));
}
