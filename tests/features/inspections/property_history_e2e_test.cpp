#include "features/inspections/property_inspection_history_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/local_zone.h"

#include <QNetworkRequest>

namespace {

// The real network, counting reads of the common-area inspections table.
class CountingNetwork : public QNetworkAccessManager {
public:
    int reads = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        if (op == GetOperation && request.url().path() == QLatin1String("/rest/v1/property_inspections"))
            ++reads;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

struct PropertyHistoryE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        auto counting = std::make_unique<CountingNetwork>();
        network = counting.get();
        env.env().setNetwork(std::move(counting));
        ws.serviceInsert(QStringLiteral("buildings"),
                         QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Tower"}});
    }
    bool joined()
    {
        return waitUntil([&] {
            for (RealtimeChannel* channel : client().realtime().channels()) {
                if (channel->name().contains(QStringLiteral("property_inspections")) &&
                    channel->state() == RealtimeChannel::State::Joined)
                    return true;
            }
            return false;
        });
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

    const int before = network->reads;
    ws.serviceInsert(QStringLiteral("property_inspections"),
                     QJsonObject{{"organization_id", workspace.organizationId},
                                 {"client_record_id", "PI-1767000000000"},
                                 {"property_name_snapshot", "North Tower"},
                                 {"inspector_name_snapshot", "Lee"},
                                 {"inspected_at", "2026-02-02T15:00:00Z"},
                                 {"details", QJsonObject()}});
    ASSERT_TRUE(waitUntil([&] { return history.records().size() == 1; }));
    waitUntil([] { return false; }, 800); // any further reload would have come by now
    const int reloadReads = network->reads - before;
    // What one load reads of the table, to compare with what the change brought.
    const int loaded = network->reads;
    runTask(history.runLoad());
    EXPECT_GT(reloadReads, 0);
    EXPECT_EQ(reloadReads, network->reads - loaded);
    EXPECT_EQ(history.records().first().propertyName, QStringLiteral("North Tower"));
}
