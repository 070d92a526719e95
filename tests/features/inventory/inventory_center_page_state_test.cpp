/*
 * Tests the inventory page's state object from outside: items are saved through InventoryService,
 * the page loads them, and the checks read its filtered list, card model, signals and notices. The
 * fixture seeds four items, and each test calls open() after any change the first load must see,
 * because loading begins there. Page operations run through runTask, and results are read straight
 * afterwards, so a task must not finish before the page's list is up to date. A fake file picker
 * supplies save paths and records the requests, which lets exports run without a real dialog.
 * Notices and save requests pile up within a test, so later checks count on from earlier ones.
 */
#include "core/saas/saas_test_support.h"

#include "core/inventory/inventory_service.h"
#include "features/inventory/inventory_center_page_state.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/event_wait.h"
#include "support/fake_file_picker.h"

#include <QDir>
#include <QFile>

namespace {

// The minute sets the order in the list, which shows the latest updatedAt first: minute 2 is
// listed before minute 1. It must stay within 0 to 59, or the QTime is invalid.
InventoryItem stock(const QString& id, const QString& type, const QString& name, int minute)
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

// Local mode with items of both inventories and one of neither.
struct InventoryCenterPageStateTest : SaasFixture {
    std::unique_ptr<InventoryCenterPageState> page;
    QStringList notices;
    // Not owned: SetUp hands the picker to the environment and keeps this pointer to script
    // answers and read requests, so it is usable only while the environment holds that picker.
    FakeFilePicker* picker = nullptr;
    InventoryItem bleach, glass, drill, sofa;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Later than every seeded updatedAt in January, so an item stamped with the current time
        // on saving sorts above the seeds.
        env.clock().set(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
        bleach = stock("INV-1", InventoryItem::CleaningSupplies, "Bleach", 1);
        // Category, brand, description, location and asset tag are each set on one item only, so a
        // search hit or a miss points to a single field.
        bleach.category = QStringLiteral("Disinfectant");
        bleach.brand = QStringLiteral("Clorox");
        bleach.description = QStringLiteral("Lemon scent");
        glass = stock("INV-2", InventoryItem::CleaningSupplies, "Glass cleaner", 2);
        glass.location = QStringLiteral("Closet 4");
        drill = stock("INV-3", InventoryItem::MaintenanceTools, "Drill", 3);
        drill.assetTag = QStringLiteral("AT-99");
        sofa = stock("INV-4", QStringLiteral("Furniture"), "Sofa", 4);
        for (const InventoryItem& item : {bleach, glass, drill, sofa})
            runTask(InventoryService::instance().save(item));
        // Starts with no path as its answer; tests that export set their own with answerSave
        // before running the task.
        auto fake = std::make_unique<FakeFilePicker>(std::nullopt);
        picker = fake.get();
        env.env().setFilePicker(std::move(fake));
    }
    // Can be called repeatedly in a test: each call replaces the page with a fresh one, while the
    // notices collected so far are kept.
    void open(const QString& type = InventoryItem::CleaningSupplies)
    {
        page = std::make_unique<InventoryCenterPageState>();
        page->setInventoryType(type);
        // Connected before start() so that a notice raised during loading is recorded too.
        QObject::connect(page.get(), &InventoryCenterPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        page->start();
        // A failed ASSERT here returns from open() alone; the calling test carries on with a page
        // that is still loading.
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    }
    // Keeps the order of filtered(), so comparing against a list checks sorting as well as
    // membership.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const InventoryItem& item : page->filtered())
            ids.append(item.id);
        return ids;
    }
    // Reads through the list model, so card checks cover what a view would receive rather than the
    // raw items.
    QVariant role(int row, InventoryItemListModel::Role r) const { return page->items()->index(row).data(r); }
    QString path(const QString& name) const { return QDir(env.dir()).filePath(name); }
};

} // namespace

TEST_F(InventoryCenterPageStateTest, ThePageOpensOnTheTabOfItsTypeAndAnUnknownTypeOnTheFirst)
{
    // The last two cases match no tab and fall back to index 0, and currentType() then reports
    // that tab's type, not the unknown one that was passed in.
    const QList<std::pair<QString, int>> cases{{InventoryItem::CleaningSupplies, 0},
                                               {InventoryItem::MaintenanceTools, 1},
                                               {QStringLiteral("Furniture"), 0},
                                               {QString(), 0}};
    for (const auto& [type, tab] : cases) {
        open(type);
        EXPECT_EQ(page->currentTab(), tab) << type.toStdString();
        EXPECT_EQ(page->currentType(), InventoryCenterPageState::Types[tab]);
    }
}

TEST_F(InventoryCenterPageStateTest, TheSearchLooksThroughTheTabsItemsButNotTheirDescriptions)
{
    open();
    struct Case {
        QString query;
        QStringList shown;
        QString count;
    };
    // Queries are trimmed and compared without regard to case: "  closet " finds "Closet 4", and
    // three blanks count as no search. The count text is singular for exactly one item, so zero
    // reads "0 items".
    const QList<Case> cases{
        {"", {glass.id, bleach.id}, "2 items"},
        {"   ", {glass.id, bleach.id}, "2 items"},
        {"CLOROX", {bleach.id}, "1 item"},
        {"  closet ", {glass.id}, "1 item"},
        {"lemon", {}, "0 items"},             // the description is not searched
        {"ch disinf", {bleach.id}, "1 item"}, // across the name and the category beside it
        {"drill", {}, "0 items"},             // on the other tab
        {"sofa", {}, "0 items"},              // of neither type: on no tab
    };
    for (const Case& c : cases) {
        page->setSearchText(c.query);
        EXPECT_EQ(shownIds(), c.shown) << c.query.toStdString();
        EXPECT_EQ(page->countText(), c.count) << c.query.toStdString();
    }
    // The search stays across tabs.
    page->setSearchText(QStringLiteral("at-99"));
    page->setCurrentTab(1);
    EXPECT_EQ(page->searchText(), QStringLiteral("at-99"));
    EXPECT_EQ(shownIds(), QStringList{drill.id});
    // Clearing the search brings back the whole current tab, not the first one; the drill is its
    // only item.
    page->setSearchText(QString());
    EXPECT_EQ(shownIds(), QStringList{drill.id});
}

TEST_F(InventoryCenterPageStateTest, CardsWordTheirNameQuantityPhotosAndStatusColour)
{
    InventoryItem unnamed = stock("INV-5", InventoryItem::CleaningSupplies, QString(), 5);
    unnamed.quantity = 2.5;
    unnamed.unit = QStringLiteral("gal");
    // Two blanks in the location and one in the scanned text are treated differently below: the
    // location still appears as a fact, while the scanned text does not count as a scan.
    unnamed.location = QStringLiteral("  ");
    unnamed.photos = {path("a.jpg")};
    unnamed.status = QStringLiteral("Good");
    unnamed.scannedText = QStringLiteral(" ");
    runTask(InventoryService::instance().save(unnamed));
    // Keeps the id of the glass cleaner, so saving replaces that item and the tab holds three
    // items, not four.
    InventoryItem two = glass;
    two.photos = {path("a.jpg"), path("b.jpg")};
    two.status = QStringLiteral("Out of Stock");
    two.scannedText = QStringLiteral("0123");
    // Moves 08:02 on 5 January to 08:02 on the 6th, ahead of the unnamed item at 08:05 on the 5th.
    // Rows 0, 1 and 2 below rely on this order.
    two.updatedAt = two.updatedAt.addSecs(3600 * 24);
    runTask(InventoryService::instance().save(two));
    open();
    ASSERT_EQ(shownIds(), (QStringList{two.id, unnamed.id, bleach.id}));

    EXPECT_EQ(role(0, InventoryItemListModel::PhotoLineRole).toString(), QStringLiteral("2 photos"));
    EXPECT_TRUE(role(0, InventoryItemListModel::BarcodeScannedRole).toBool());
    EXPECT_EQ(role(0, InventoryItemListModel::StatusColorRole).value<QColor>(), QColor(0xE0, 0x4F, 0x5F));

    EXPECT_EQ(role(1, InventoryItemListModel::NameRole).toString(), QStringLiteral("Unnamed item"));
    EXPECT_EQ(role(1, InventoryItemListModel::PhotoLineRole).toString(), QStringLiteral("1 photo"));
    EXPECT_FALSE(role(1, InventoryItemListModel::BarcodeScannedRole).toBool());
    EXPECT_EQ(role(1, InventoryItemListModel::AccentColorRole).value<QColor>(), QColor(0x00, 0xA8, 0x96));
    QStringList facts;
    for (const QVariant& fact : role(1, InventoryItemListModel::FactsRole).toList())
        facts.append(fact.toMap().value("text").toString());
    // The empty category and brand leave no entry, so the quantity comes first. 2.5 is shown with
    // two decimals, whereas the whole number 3 further down has none.
    EXPECT_EQ(facts, (QStringList{"2.50 gal", "  "})); // blanks are not empty: shown

    EXPECT_EQ(role(2, InventoryItemListModel::PhotoLineRole).toString(), QString());
    QStringList bleachFacts;
    for (const QVariant& fact : role(2, InventoryItemListModel::FactsRole).toList())
        bleachFacts.append(fact.toMap().value("text").toString());
    // Fixes the order category, quantity, brand. The description is absent although this item has
    // one.
    EXPECT_EQ(bleachFacts, (QStringList{"Disinfectant", "3 each", "Clorox"}));

    // Three statuses are teal and two orange; "N/A" and "Misplaced" share the red of "Out of
    // Stock", so an unfamiliar status does not pass for a good one.
    const QList<std::pair<QString, QColor>> statuses{
        {"In Stock", QColor(0x00, 0xA8, 0x96)},     {"Operational", QColor(0x00, 0xA8, 0x96)},
        {"Good", QColor(0x00, 0xA8, 0x96)},         {"Low Stock", QColor(0xF0, 0x8A, 0x24)},
        {"Needs Repair", QColor(0xF0, 0x8A, 0x24)}, {"Out of Stock", QColor(0xE0, 0x4F, 0x5F)},
        {"N/A", QColor(0xE0, 0x4F, 0x5F)},          {"Misplaced", QColor(0xE0, 0x4F, 0x5F)}};
    for (const auto& [status, colour] : statuses)
        EXPECT_EQ(InventoryCenterPageState::statusColor(status), colour) << status.toStdString();
    EXPECT_EQ(InventoryCenterPageState::accentColor(QStringLiteral("Furniture")), QColor(0xF0, 0x8A, 0x24));
}

TEST_F(InventoryCenterPageStateTest, ExportsTakeTheWholeTabWhateverTheSearchAndNameTheirFile)
{
    open();
    // Leaves the visible list empty, so rows in the written file can only come from the unfiltered
    // tab.
    page->setSearchText(QStringLiteral("nothing matches this"));
    const QString excel = path("chosen.xlsx");
    picker->answerSave(excel);
    runTask(page->runExcelExport());
    ASSERT_EQ(picker->saveRequests().size(), 1);
    EXPECT_EQ(picker->saveRequests()[0].title, QStringLiteral("Save Inventory Excel File"));
    EXPECT_EQ(picker->saveRequests()[0].suggestedName, QStringLiteral("Cleaning_Supplies_Inventory.xlsx"));
    EXPECT_EQ(picker->saveRequests()[0].extensions, QStringList{"xlsx"});
    EXPECT_EQ(notices, QStringList{"Excel file created: " + QDir::toNativeSeparators(excel)});
    QFile written(excel);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::optional<XlsxSheet> sheet = XlsxReader::readFirstSheet(written.readAll());
    ASSERT_TRUE(sheet);
    // One heading row plus the two cleaning supplies. Data starts at index 1, newest first as on
    // the page, with the name in the second column.
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[1][1], QStringLiteral("Glass cleaner"));
    EXPECT_EQ(sheet->rows[2][1], QStringLiteral("Bleach"));

    page->setCurrentTab(1);
    const QString pdf = path("tools");
    picker->answerSave(pdf);
    runTask(page->runPdfExport());
    ASSERT_EQ(picker->saveRequests().size(), 2);
    EXPECT_EQ(picker->saveRequests()[1].title, QStringLiteral("Save Inventory PDF File"));
    EXPECT_EQ(picker->saveRequests()[1].suggestedName,
              QStringLiteral("Maintenance_Tools_Equipment_Inventory.pdf"));
    EXPECT_EQ(picker->saveRequests()[1].extensions, QStringList{"pdf"});
    // The path as chosen: no extension added.
    EXPECT_EQ(notices.value(1), "PDF file created: " + QDir::toNativeSeparators(pdf));
    QFile document(pdf);
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    // A PDF file starts with this signature, so the check shows that a PDF was written even though
    // the name has no extension.
    EXPECT_TRUE(document.read(5) == "%PDF-");
}

TEST_F(InventoryCenterPageStateTest, NoItemsOfTheTabMeansAMessageAndNoDialog)
{
    // Removed before the page opens, so the tools tab loads empty while the other tab still has
    // items; those must not be exported in its place.
    runTask(InventoryService::instance().remove(drill.id));
    open(InventoryItem::MaintenanceTools);
    runTask(page->runExcelExport());
    runTask(page->runPdfExport());
    EXPECT_TRUE(picker->saveRequests().isEmpty());
    EXPECT_EQ(notices, (QStringList{"There are no inventory items to export.",
                                    "There are no inventory items to export."}));
}

TEST_F(InventoryCenterPageStateTest, ACancelledDialogWritesNothingAndAFailedWriteSaysWhy)
{
    open();
    picker->answerSave(std::nullopt);
    runTask(page->runExcelExport());
    // A path of blanks only is handled like a cancelled dialog: no file and no notice.
    picker->answerSave(QStringLiteral("   "));
    runTask(page->runPdfExport());
    // Shows that the dialog was reached both times, so the silence comes from the answers and not
    // from an export that stopped early.
    EXPECT_EQ(picker->saveRequests().size(), 2);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    EXPECT_EQ(QDir(env.dir()).entryList({"*.xlsx", "*.pdf"}, QDir::Files), QStringList{});

    // The parent folder does not exist and the export does not create it, so opening the file for
    // writing fails.
    picker->answerSave(path("no-such-folder/inventory.xlsx"));
    runTask(page->runExcelExport());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("Excel export failed: Cannot write file")) << notices[0].toStdString();
    EXPECT_FALSE(QFile::exists(path("no-such-folder/inventory.xlsx")));
    picker->answerSave(path("no-such-folder/inventory.pdf"));
    runTask(page->runPdfExport());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].startsWith("PDF export failed: ")) << notices[1].toStdString();
}

TEST_F(InventoryCenterPageStateTest, AnEditedItemKeepsItsTypeAndMovesToTheTop)
{
    open();
    ASSERT_EQ(shownIds(), (QStringList{glass.id, bleach.id}));
    InventoryItem result = bleach;
    result.name = QStringLiteral("Bleach 5L");
    result.inventoryType = InventoryItem::MaintenanceTools; // the editor's type is not taken
    runTask(page->saveEdited(bleach.id, result));
    ASSERT_EQ(shownIds(), (QStringList{bleach.id, glass.id}));
    const InventoryItem saved = page->filtered().first();
    EXPECT_EQ(saved.name, QStringLiteral("Bleach 5L"));
    EXPECT_EQ(saved.inventoryType, InventoryItem::CleaningSupplies);
    // The fixture sets the clock, so the save time can be compared exactly. It replaces the 08:01
    // copied from the seed and lifts the item above the glass cleaner.
    EXPECT_EQ(saved.updatedAt, env.clock().now());
    EXPECT_TRUE(notices.isEmpty()) << "no cloud warning in local mode";

    page->setCurrentTab(1);
    // Carries the supplies type on purpose: a new item takes the type of the open tab, here the
    // tools, unlike an edited one, which keeps its stored type.
    InventoryItem added = stock("INV-9", InventoryItem::CleaningSupplies, "Ladder", 0);
    added.updatedAt = env.clock().now().addSecs(60);
    runTask(page->saveAdded(added));
    EXPECT_EQ(shownIds(), (QStringList{added.id, drill.id}));
    EXPECT_EQ(page->filtered().first().inventoryType, InventoryItem::MaintenanceTools);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(InventoryCenterPageStateTest, DeletingAsksWithTheItemsNameAndTypeThenRemovesIt)
{
    open();
    EXPECT_EQ(page->deleteQuestion(bleach.id), QStringLiteral("Delete “Bleach” from Cleaning Supplies?"));
    runTask(page->removeItem(bleach.id));
    EXPECT_EQ(shownIds(), QStringList{glass.id});
    // Counts every stored item, including the sofa that no tab shows: four seeds less the deleted
    // one.
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 3);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(InventoryCenterPageStateTest, AddingScansOnTheSuppliesTabAndOpensTheEditorOnTheToolsTab)
{
    open();
    int scans = 0;
    QList<QStringList> editors;
    QObject::connect(page.get(), &InventoryCenterPageState::scanRequested, [&] { ++scans; });
    QObject::connect(page.get(), &InventoryCenterPageState::editorRequested,
                     [&](const QString& id, const QString& type) {
                         editors.append({id, type});
                     });
    page->addItem();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(editors.size(), 0);
    page->addItemManually();
    ASSERT_EQ(editors.size(), 1);
    // An empty id asks the editor for a new item; the type comes from the current tab.
    EXPECT_EQ(editors[0], (QStringList{QString(), InventoryItem::CleaningSupplies}));
    page->setCurrentTab(1);
    page->addItem();
    EXPECT_EQ(scans, 1);
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(editors[1], (QStringList{QString(), InventoryItem::MaintenanceTools}));
    // The tools tab is still open, yet the editor receives the supplies type, because editing
    // takes the type from the item and not from the tab.
    page->editItem(bleach.id);
    ASSERT_EQ(editors.size(), 3);
    EXPECT_EQ(editors[2], (QStringList{bleach.id, InventoryItem::CleaningSupplies}));
}
