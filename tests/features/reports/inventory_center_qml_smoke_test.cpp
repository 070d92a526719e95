/*
 * Works the inventory page in local mode as a user would, clicking and typing on controls found by
 * object name. SetUp fixes the clock and stores four items; each test then opens the page and
 * checks the screen, the page state or what InventoryService holds. The page reacts
 * asynchronously, so each click is followed by a wait for its effect before the test goes on.
 * Cards repeat the object names of their parts, so a part is looked up inside its own card.
 */
#include "core/saas/saas_test_support.h"

#include "core/inventory/inventory_service.h"
#include "features/reports/inventory_center_page_state.h"
#include "support/qml_page_test.h"
#include "support/test_images.h"

#include <QDir>
#include <QQuickItem>

namespace {

// The test of the two tabs runs at both sizes; the others use the wide one.
const QSize InventoryWide(1440, 900);
const QSize InventoryNarrow(800, 900);

// Local mode: three supplies (one with a photo, one with a photo that cannot be read) and a tool.
struct InventoryCenterQmlSmokeTest : SaasFixture, QmlPageTest {
    void SetUp() override
    {
        SaasFixture::SetUp();
        // Later than the January dates given to the items, so they all lie in the past.
        env.clock().set(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
        const QString photo =
            test_images::writeFlatJpeg(env.dir(), "bleach.jpg", QSize(640, 480), QColor(0x26, 0xA6, 0x9A));
        InventoryItem bleach = item("INV-1", InventoryItem::CleaningSupplies, "Bleach", 1);
        bleach.category = QStringLiteral("Disinfectant");
        bleach.brand = QStringLiteral("Clorox");
        bleach.location = QStringLiteral("Basement B2");
        bleach.quantity = 12;
        bleach.photos = {photo};
        bleach.scannedText = QStringLiteral("0044600012345");
        // The empty name is on purpose: the card has to show "Unnamed item" in its place.
        InventoryItem wax = item("INV-2", InventoryItem::CleaningSupplies, QString(), 2);
        wax.quantity = 2.5;
        wax.unit = QStringLiteral("gal");
        wax.status = QStringLiteral("Low Stock");
        // No file is written at the first path, so the thumbnail fails although the second photo
        // can be read. Both paths still count, which gives "2 photos".
        wax.photos = {QDir(env.dir()).filePath("gone.jpg"), photo};
        InventoryItem gloves = item("INV-3", InventoryItem::CleaningSupplies, "Nitrile gloves", 3);
        gloves.status = QStringLiteral("Out of Stock");
        gloves.quantity = 0;
        gloves.unit = QStringLiteral("box");
        // The only tool: it makes the second tab read "1 item", and removing it leaves that tab
        // empty.
        InventoryItem drill = item("INV-4", InventoryItem::MaintenanceTools, "Cordless drill", 4);
        drill.status = QStringLiteral("Needs Repair");
        drill.model = QStringLiteral("DCD771");
        for (const InventoryItem& i : {bleach, wax, gloves, drill})
            runTask(InventoryService::instance().save(i));
    }
    // The minute gives each item its own time of last change: INV-1 at 8:01, INV-4 at 8:04. It
    // must stay within 0 to 59 for QTime to be valid.
    static InventoryItem item(const QString& id, const QString& type, const QString& name, int minute)
    {
        InventoryItem i;
        i.id = id;
        i.inventoryType = type;
        i.name = name;
        i.quantity = 3;
        i.createdAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
        i.updatedAt = QDateTime(QDate(2026, 1, 5), QTime(8, minute));
        return i;
    }
    // The type decides which tab the page starts on; without one it starts on the supplies. As in
    // any helper, a failed ASSERT ends only this method, not the test that called it.
    void open(QSize size, const QString& type = InventoryItem::CleaningSupplies)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root =
            qml->load(QStringLiteral("InventoryCenterPage"), {{QStringLiteral("width"), size.width()},
                                                              {QStringLiteral("height"), size.height()},
                                                              {QStringLiteral("inventoryType"), type}});
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !state()->loading(); }));
        qml->settle();
    }
    // Looked up anew at each call, because each open() builds another page and a stored pointer
    // would still refer to the one before. It needs a loaded page, as find() must give an item to
    // read the property from.
    InventoryCenterPageState* state() const
    {
        return qml->find("inventoryCenterPage")->property("pageState").value<InventoryCenterPageState*>();
    }
    // Gives the first descendant with this object name at any depth, or null when there is none.
    // The search follows QObject parents, not visual ones, and the parent itself must not be null.
    QQuickItem* inside(QQuickItem* parent, const QString& name) const
    {
        for (QQuickItem* child : parent->findChildren<QQuickItem*>()) {
            if (child->objectName() == name)
                return child;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(InventoryCenterQmlSmokeTest, BothTabsShowTheirCardsAtBothSizes)
{
    // Each round starts from a new window, so the second size begins on the supplies tab again
    // although the first round ended on the tools.
    for (const QSize size : {InventoryWide, InventoryNarrow}) {
        open(size);
        EXPECT_EQ(text("inventoryTitle"), QStringLiteral("Inventory Center"));
        EXPECT_EQ(text("inventoryTypeTitle"), QStringLiteral("Cleaning Supplies"));
        // Three of the four stored items are supplies; the drill belongs to the other tab.
        EXPECT_EQ(text("inventoryCount"), QStringLiteral("3 items"));
        EXPECT_TRUE(shown("inventoryAddManually"));
        EXPECT_EQ(qml->find("inventoryAddButton")->property("text").toString(),
                  QStringLiteral("SCAN PRODUCT"));
        auto* wax = qml->find("inventoryCard-INV-2");
        ASSERT_NE(wax, nullptr);
        EXPECT_EQ(inside(wax, "inventoryCardName")->property("text").toString(),
                  QStringLiteral("Unnamed item"));
        EXPECT_EQ(inside(wax, "inventoryPhotoLine")->property("text").toString(), QStringLiteral("2 photos"));
        // Its first photo cannot be loaded: the broken-picture icon in its place.
        ASSERT_TRUE(qml->waitFor([&] { return inside(wax, "inventoryThumbIcon")->isVisible(); }));
        EXPECT_EQ(inside(wax, "inventoryThumbIcon")->property("name").toString(),
                  QStringLiteral("image_not_supported"));
        auto* bleach = qml->find("inventoryCard-INV-1");
        // Pictures load asynchronously, so the icon may still stand in for a readable photo at
        // first; the test waits for it to go.
        ASSERT_TRUE(qml->waitFor([&] { return !inside(bleach, "inventoryThumbIcon")->isVisible(); }));
        EXPECT_TRUE(inside(bleach, "inventoryBarcodeScanned")->isVisible());
        shoot(QStringLiteral("inventory_supplies_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml->click("inventoryTab1"));
        // Tabs count from 0, so 1 is the tools tab. The page state is waited for before the texts
        // are read, as they change with the tab.
        ASSERT_TRUE(qml->waitFor([&] { return state()->currentTab() == 1; }));
        qml->settle();
        EXPECT_EQ(text("inventoryTypeTitle"), QStringLiteral("Maintenance Tools & Equipment"));
        EXPECT_EQ(text("inventoryCount"), QStringLiteral("1 item"));
        // Adding by hand has its own button only on the supplies tab, where the main button scans;
        // on the tools tab the main button adds.
        EXPECT_FALSE(shown("inventoryAddManually"));
        EXPECT_EQ(qml->find("inventoryAddButton")->property("text").toString(), QStringLiteral("ADD ITEM"));
        shoot(QStringLiteral("inventory_tools_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

TEST_F(InventoryCenterQmlSmokeTest, ASearchThatFindsNothingShowsTheEmptyCardWhoseButtonAdds)
{
    // Started on the tools so that the editor opened from the empty card can be told apart as a
    // tool's by its scan label.
    open(InventoryWide, InventoryItem::MaintenanceTools);
    ASSERT_TRUE(qml->setText("inventorySearch", QStringLiteral("no such thing")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEmptyState"); }));
    // The search only hides the drill: the page counts 0 while the store still holds four items.
    EXPECT_EQ(text("inventoryCount"), QStringLiteral("0 items"));
    EXPECT_EQ(text("inventoryEmptyTitle"), QStringLiteral("No inventory items yet"));
    shoot(QStringLiteral("inventory_empty_%1.png").arg(sizeName(InventoryWide)));
    ASSERT_TRUE(qml->click("inventoryAddFirst"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEditorDialog"); }));
    EXPECT_TRUE(shown("inventoryEditorScanLabel")); // a tool
    shoot(QStringLiteral("inventory_editor_tool.png"));
    // CANCEL gives nothing: nothing is stored.
    const qsizetype before = runTask(InventoryService::instance().all()).size();
    ASSERT_TRUE(qml->click("inventoryEditorCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));
    // Asked of the store and not of the page, whose search would go on showing nothing even if an
    // item had been added.
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), before);
}

TEST_F(InventoryCenterQmlSmokeTest, DeletingAsksAndADismissedQuestionDeletesNothing)
{
    open(InventoryWide);
    auto* card = qml->find("inventoryCard-INV-3");
    ASSERT_NE(card, nullptr);
    // Every card has a menu button of this name, so it is taken from inside the card of INV-3.
    ASSERT_TRUE(qml->click(inside(card, "inventoryCardMenuButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteEntry"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteEntry"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteDialog"); }));
    EXPECT_EQ(text("inventoryDeleteQuestion"),
              QStringLiteral("Delete “Nitrile gloves” from Cleaning Supplies?"));
    shoot(QStringLiteral("inventory_delete_%1.png").arg(sizeName(InventoryWide)));
    // Connected once the page has loaded, so the first load is not counted and any further one
    // means that the page read its items again.
    int loads = 0;
    QObject::connect(state(), &InventoryCenterPageState::loaded, [&] { ++loads; });
    ASSERT_TRUE(qml->click("inventoryDeleteCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryDeleteDialog"); }));
    // All four items, the tool on the other tab included.
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 4);
    EXPECT_EQ(loads, 0);

    // The same card is used without a new lookup, which relies on the list not having been
    // reloaded since.
    ASSERT_TRUE(qml->click(inside(card, "inventoryCardMenuButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteEntry"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteEntry"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteDialog"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteConfirm"));
    // The two counts differ in scope: the page shows 2 of the 3 supplies it had, while the store
    // goes from 4 items to 3 with the drill.
    ASSERT_TRUE(qml->waitFor([&] { return state()->shownCount() == 2; }));
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 3);
}

TEST_F(InventoryCenterQmlSmokeTest, ExportingAnEmptyTabSaysSoAndTheAddActionsOpenTheScanAndTheEditor)
{
    open(InventoryWide);
    // Without a camera the scan only says so.
    ASSERT_TRUE(qml->click("inventoryAddButton"));
    // Waits for the words themselves, as the notice comes some time after the click.
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("inventoryNoticeText") == "No camera was detected on this computer."; }));
    ASSERT_TRUE(qml->click("inventoryAddManually"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEditorDialog"); }));
    EXPECT_FALSE(shown("inventoryEditorScanLabel")); // a supply
    shoot(QStringLiteral("inventory_editor_supply.png"));
    ASSERT_TRUE(qml->click("inventoryEditorCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));

    // Removed through the service, behind the page's back; the refresh below makes the page read
    // the store again and find the tab empty.
    runTask(InventoryService::instance().remove(QStringLiteral("INV-4")));
    ASSERT_TRUE(qml->click("inventoryTab1"));
    ASSERT_TRUE(qml->waitFor([&] { return state()->currentTab() == 1; }));
    ASSERT_TRUE(qml->click("inventoryRefreshAction"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEmptyState"); }));
    ASSERT_TRUE(qml->click("inventorySavePdf"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryNotice"); }));
    EXPECT_EQ(text("inventoryNoticeText"), QStringLiteral("There are no inventory items to export."));
}
