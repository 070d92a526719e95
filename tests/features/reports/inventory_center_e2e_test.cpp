/*
 * Runs the inventory center page against a workspace server and checks how it reports writes the
 * cloud accepts, refuses for now or refuses for good, and how it follows changes made elsewhere.
 * The base fixture signs in, makes the organization active and opens the page, gathering its
 * notices in a list. Failure rules are added after the page has opened, so its first load is not
 * affected by them. The second fixture extends this with a fake camera and local product servers,
 * and answers the scanner, camera and dialog through signal handlers, so that one call runs a
 * whole scan.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/inventory/barcode_product_service.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/reports/inventory_center_page_state.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "platform/prefs/preferences_store.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/local_https_server.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimer>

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
    // Listens for notices before start(), so those of the first load are collected as well, and
    // returns once loading is over or 15 seconds have passed.
    void open()
    {
        page = std::make_unique<InventoryCenterPageState>();
        QObject::connect(page.get(), &InventoryCenterPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }, 15000));
    }
    // Looks through the channel list anew on each poll, because the watch's channel may not be
    // there yet. A missing channel counts as not joined.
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
    // Builds an item in memory with its own id and equal creation and update times; it reaches the
    // page when a test passes it to saveAdded().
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
    // The first save comes before any failure rule, so it must pass without a notice. That also
    // leaves Bleach in the cloud for the later delete to act on.
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();

    // Matching on the organization id keeps the rule to requests of this test.
    faults.failRequests("POST", "/rest/v1/" + SupabaseInventoryRepository::Table, org);
    const InventoryItem refused = item(QStringLiteral("Mop"));
    runTask(page->saveAdded(refused));
    EXPECT_EQ(notices, QStringList{sentence});
    // The refused item is listed all the same, because it was saved on this computer.
    EXPECT_EQ(page->filtered().first().id, refused.id);

    // The POST rule stays in force beside this one. The delete still takes Bleach off the page,
    // which leaves Mop as the one item, and the same sentence is sent a second time.
    faults.failRequests("DELETE", "/rest/v1/" + SupabaseInventoryRepository::Table, org);
    runTask(page->removeItem(kept.id));
    EXPECT_EQ(notices, (QStringList{sentence, sentence}));
    EXPECT_EQ(page->filtered().size(), 1);
}

// An item the cloud refuses for good is named with the reason, in the notice and on the page,
// with no promise of a retry that will not come; a later read still names it.
TEST_F(InventoryCenterE2eTest, AnItemTheCloudRefusesForGoodIsNamedWithTheReason)
{
    open();
    const InventoryItem refused = item(QStringLiteral("Bleach"));
    // Other tests' fixed clocks make the same ids: the rule holds this test's organization too.
    faults.failRequests(
        "POST", "/rest/v1/" + SupabaseInventoryRepository::Table, {refused.id, org}, 400,
        R"({"code":"23514","message":"new row for relation \"inventory_items\" violates check constraint"})");
    // Here the reply is a 400 with a database error, which the page treats as final: the notice
    // quotes the server's message and asks for a new save in place of the retry sentence of the
    // previous test.
    runTask(page->saveAdded(refused));
    const QString sentence = QStringLiteral("Inventory item \"Bleach\" could not be shared with the cloud: "
                                            "new row for relation \"inventory_items\" "
                                            "violates check constraint. Save it again to retry.");
    EXPECT_EQ(notices, QStringList{sentence});
    EXPECT_EQ(page->sharingProblem(), sentence);

    // The reload must neither clear the problem nor drop the item, which exists on this computer
    // alone.
    runTask(page->load());
    EXPECT_EQ(page->sharingProblem(), sentence);
    EXPECT_EQ(page->filtered().first().id, refused.id);
}

TEST_F(InventoryCenterE2eTest, AChangeFromAnotherWorkstationReloadsThePageOnce)
{
    open();
    // The channel has to be joined before the insert, or the page could miss the change and the
    // wait below would run out.
    ASSERT_TRUE(joined(page->watch()));
    int loads = 0;
    // Counting starts after open(), so the first load is not included.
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
    // Two reloads for the first change would have made this 3.
    EXPECT_EQ(loads, 2);
}

namespace {

// The product scan on the cloud page: a camera, a product database that knows the code (no
// picture, so the photo is skipped), and "Barcode Scanned" filled and confirmed.
struct InventoryScanE2eTest : InventoryCenterE2eTest {
    LocalHttpsServer products;
    LocalHttpsServer food;
    std::unique_ptr<FakeCameraService> cameras;

    void SetUp() override
    {
        InventoryCenterE2eTest::SetUp();
        // Points both lookups at local servers, so a scan does not depend on public product
        // databases. Only the products server is given an answer, for the code the scanner handler
        // below reports.
        prefs().setString(BarcodeProductService::ProductsOriginKey, products.origin());
        prefs().setString(BarcodeProductService::FoodOriginKey, food.origin());
        products.setReply(
            QStringLiteral("/api/v2/product/4006381333931.json"),
            {200, QJsonDocument(QJsonObject{{"code", "4006381333931"},
                                            {"status", 1},
                                            {"product", QJsonObject{{"product_name", "Glass Cleaner"}}}})
                      .toJson(QJsonDocument::Compact)});
        cameras = std::make_unique<FakeCameraService>(QDir(env.dir()).filePath("camera"));
        QImage shot(64, 48, QImage::Format_RGB32);
        shot.fill(Qt::green);
        shot.save(QDir(env.dir()).filePath("shot.png"));
        cameras->addCamera(QStringLiteral("back"), QDir(env.dir()).filePath("shot.png"));
        env.env().setCamera(cameras->share());
        // The camera is installed before the page opens, and the handlers follow because open()
        // creates the page they connect to.
        open();
        InventoryCenterPageState* p = page.get();
        // Stands in for the user at the scanner: as soon as the page asks for it, the code is
        // handed back.
        QObject::connect(p, &InventoryCenterPageState::scannerRequested,
                         [p] { p->scannerClosed(QStringLiteral("4006381333931")); });
        // Cancels the photo step once the camera is open and idle. The zero timer moves the cancel
        // to the next turn of the event loop, so the camera is not changed while it is still
        // sending its own signal; the timer is dropped if the camera goes away first.
        QObject::connect(p->productCamera(), &StillCamera::changed, [p] {
            StillCamera* camera = p->productCamera();
            if (camera->isOpen() && !camera->capturing())
                QTimer::singleShot(0, camera, [camera] { camera->cancel(); });
        });
        QObject::connect(p, &InventoryCenterPageState::productDialogChanged, [p] {
            // The signal also comes when the dialog goes away, and then there is no form to fill.
            BarcodeProductDialogState* form = p->productDialog();
            if (!form)
                return;
            // Confirming can close the dialog, so it waits until the signal that announced the
            // form has been handled.
            QTimer::singleShot(0, form, [form] {
                form->setProperty("quantity", QStringLiteral("2"));
                form->confirm();
            });
        });
    }
};

} // namespace

// The success message tells of a write the cloud refused, and only then.
TEST_F(InventoryScanE2eTest, TheSuccessMessageSaysWhenCloudSyncWillRetry)
{
    const QString suffix = QStringLiteral(" Cloud sync will retry when online.");
    // This scan runs with the cloud accepting writes and gives the plain message to compare with.
    // The last notice is the one judged, so earlier ones do not matter.
    runTask(page->scanAndAddCleaningProduct());
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("Added “Glass Cleaner”")))
        << notices.last().toStdString();
    EXPECT_FALSE(notices.last().contains(QStringLiteral("Cloud sync"))) << notices.last().toStdString();

    faults.failRequests("POST", "/rest/v1/" + SupabaseInventoryRepository::Table, org);
    runTask(page->scanAndAddCleaningProduct());
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("Added “Glass Cleaner”")))
        << notices.last().toStdString();
    // The first scan's message lacks this ending, so the check also proves that the second scan
    // sent a message of its own.
    EXPECT_TRUE(notices.last().endsWith(suffix)) << notices.last().toStdString();
    EXPECT_EQ(notices.last().count(QStringLiteral("Cloud sync")), 1);
    // Scanning the same code twice gives two items, not one with a larger quantity.
    EXPECT_EQ(page->shownCount(), 2); // the refused item is kept here
}
