#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/reports/inventory_center_page_state.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/event_wait.h"

namespace {

// A signed-in owner of a fresh organization, with the organization active.
struct InventoryCenterE2eTest : DataE2eFixture {
    QString org;
    std::unique_ptr<InventoryCenterPageState> page;
    QStringList notices;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }
    void open()
    {
        page = std::make_unique<InventoryCenterPageState>();
        QObject::connect(page.get(), &InventoryCenterPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }, 15000));
    }
    bool joined(OrganizationRealtimeWatch* watch)
    {
        return waitUntil([&] {
            for (RealtimeChannel* channel : client().realtime().channels()) {
                if (channel->name() == watch->channelName())
                    return channel->state() == RealtimeChannel::State::Joined;
            }
            return false;
        });
    }
    InventoryItem item(const QString& name)
    {
        InventoryItem i;
        i.id = InventoryItem::newId();
        i.name = name;
        i.quantity = 4;
        i.createdAt = QDateTime::currentDateTime();
        i.updatedAt = i.createdAt;
        return i;
    }
};

} // namespace

TEST_F(InventoryCenterE2eTest, ARefusedCloudWriteWarnsThatTheChangeWaitsOnThisComputer)
{
    open();
    const QString sentence =
        QStringLiteral("Saved on this computer. Cloud sync will retry when the connection is available.");
    const InventoryItem kept = item(QStringLiteral("Bleach"));
    runTask(page->saveAdded(kept));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();

    faults.failRequests("POST", "/rest/v1/" + SupabaseInventoryRepository::Table, org);
    const InventoryItem refused = item(QStringLiteral("Mop"));
    runTask(page->saveAdded(refused));
    EXPECT_EQ(notices, QStringList{sentence});
    EXPECT_EQ(page->filtered().first().id, refused.id);

    faults.failRequests("DELETE", "/rest/v1/" + SupabaseInventoryRepository::Table, org);
    runTask(page->removeItem(kept.id));
    EXPECT_EQ(notices, (QStringList{sentence, sentence}));
    EXPECT_EQ(page->filtered().size(), 1);
}

TEST_F(InventoryCenterE2eTest, AChangeFromAnotherWorkstationReloadsThePageOnce)
{
    open();
    ASSERT_TRUE(joined(page->watch()));
    int loads = 0;
    QObject::connect(page.get(), &InventoryCenterPageState::loaded, [&] { ++loads; });
    ws.serviceInsert(SupabaseInventoryRepository::Table,
                     QJsonObject{{"organization_id", org},
                                 {"client_record_id", "INV-1767000000000001"},
                                 {"inventory_type", InventoryItem::CleaningSupplies},
                                 {"name", "From another desk"}});
    ASSERT_TRUE(waitUntil([&] { return page->shownCount() == 1; }, 15000));
    EXPECT_EQ(loads, 1);
    // A second change after it: its reload is the next, so the first change's were one.
    ws.serviceInsert(SupabaseInventoryRepository::Table,
                     QJsonObject{{"organization_id", org},
                                 {"client_record_id", "INV-1767000000000002"},
                                 {"inventory_type", InventoryItem::CleaningSupplies},
                                 {"name", "Also from another desk"}});
    ASSERT_TRUE(waitUntil([&] { return page->shownCount() == 2; }, 15000));
    EXPECT_EQ(loads, 2);
}
