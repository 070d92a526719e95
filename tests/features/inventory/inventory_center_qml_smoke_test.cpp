/*
 * Drives the inventory page through its own buttons and fields in local mode and compares what it
 * shows with what the service has stored. The first fixture stores four items before a page
 * exists; a test then calls open(), acts on items found by object name, waits for the page state
 * or a dialog to follow, and takes pictures on the way. The second fixture adds a fake camera and
 * local product servers, so that a scan runs from the add button to a stored item. Waits come
 * before checks throughout, because loads, dialogs and pictures finish later than the click that
 * starts them.
 */
#include "core/saas/saas_test_support.h"

#include "core/inventory/barcode_product_service.h"
#include "core/inventory/inventory_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/inventory/inventory_center_page_state.h"
#include "platform/prefs/preferences_store.h"
#include "support/barcode_images.h"
#include "support/fake_camera.h"
#include "support/fake_file_picker.h"
#include "support/local_https_server.h"
#include "support/manual_timers.h"
#include "support/pdf_text.h"
#include "support/png_bytes.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/qml_screen_reader.h"
#include "support/test_images.h"
#include "support/worker_pool_hold.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QPointer>
#include <QQuickItem>

namespace {

// The heights are equal, so only the width, 1440 against 800, changes the layout between the two.
const QSize InventoryWide(1440, 900);
const QSize InventoryNarrow(800, 900);

// Local mode: three supplies (one with a photo, one with a photo that cannot be read) and a tool.
struct InventoryCenterQmlSmokeTest : SaasFixture, QmlPageTest {
    void SetUp() override
    {
        SaasFixture::SetUp();
        // The clock stands still 27 days after the items' dates of 5 January, so nothing taken
        // from it changes from run to run.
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
        // No name, so the card has to fall back to its own wording; 2.5 tests a fractional
        // quantity. The missing file comes first and the readable photo second: the thumbnail must
        // fail although the item does have a good picture, and the photo count is still 2.
        InventoryItem wax = item("INV-2", InventoryItem::CleaningSupplies, QString(), 2);
        wax.quantity = 2.5;
        wax.unit = QStringLiteral("gal");
        wax.status = QStringLiteral("Low Stock");
        wax.photos = {QDir(env.dir()).filePath("gone.jpg"), photo};
        InventoryItem gloves = item("INV-3", InventoryItem::CleaningSupplies, "Nitrile gloves", 3);
        gloves.status = QStringLiteral("Out of Stock");
        gloves.quantity = 0;
        gloves.unit = QStringLiteral("box");
        InventoryItem drill = item("INV-4", InventoryItem::MaintenanceTools, "Cordless drill", 4);
        drill.status = QStringLiteral("Needs Repair");
        drill.model = QStringLiteral("DCD771");
        for (const InventoryItem& i : {bleach, wax, gloves, drill})
            runTask(InventoryService::instance().save(i));
    }
    // The minute only sets the update time, so the four items of SetUp run from 8:01 to 8:04 and
    // no two tie. It must stay below 60, or QTime is invalid.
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
    // Call it after the items are stored, as the page reads them while it opens. It returns once
    // that load is over, so a test can look up cards at once.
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
    // Looked up afresh on each call, because every open() makes another page with its own state.
    // It needs a page to be open.
    InventoryCenterPageState* state() const
    {
        return qml->find("inventoryCenterPage")->property("pageState").value<InventoryCenterPageState*>();
    }
    // Each card repeats the same object names for its parts, so a search of the whole window could
    // give another card's part. This one stays below the given item, at any depth, and gives null
    // when the name is not there.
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
    for (const QSize size : {InventoryWide, InventoryNarrow}) {
        open(size);
        EXPECT_EQ(text("inventoryTitle"), QStringLiteral("Inventory Center"));
        EXPECT_EQ(text("inventoryTypeTitle"), QStringLiteral("Cleaning Supplies"));
        // Three of the four stored items: the drill is a tool and belongs to the other tab.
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
        // The counterpart of the card above: this photo can be read, so the icon goes once the
        // picture has loaded, which may be after the page has settled.
        auto* bleach = qml->find("inventoryCard-INV-1");
        ASSERT_TRUE(qml->waitFor([&] { return !inside(bleach, "inventoryThumbIcon")->isVisible(); }));
        // Of the stored items only this one has scanned text.
        EXPECT_TRUE(inside(bleach, "inventoryBarcodeScanned")->isVisible());
        shoot(QStringLiteral("inventory_supplies_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml->click("inventoryTab1"));
        // The titles, count and buttons read below depend on the tab, so the change has to be
        // through first.
        ASSERT_TRUE(qml->waitFor([&] { return state()->currentTab() == 1; }));
        qml->settle();
        EXPECT_EQ(text("inventoryTypeTitle"), QStringLiteral("Maintenance Tools & Equipment"));
        // One item also checks the singular, "1 item" and not "1 items".
        EXPECT_EQ(text("inventoryCount"), QStringLiteral("1 item"));
        // The tools tab has a single add button: the manual one is hidden and the other reads ADD
        // ITEM in place of SCAN PRODUCT.
        EXPECT_FALSE(shown("inventoryAddManually"));
        EXPECT_EQ(qml->find("inventoryAddButton")->property("text").toString(), QStringLiteral("ADD ITEM"));
        shoot(QStringLiteral("inventory_tools_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

// An item opened in the editor shows its fields' labels whole on their borders, the first row's
// too, where the editor's body begins.
TEST_F(InventoryCenterQmlSmokeTest, TheEditorShowsEveryLabelWhole)
{
    open(QSize(1280, 800));
    // The click goes to the card's touch area, which opens the editor; the card's menu button is a
    // separate target.
    ASSERT_TRUE(qml->click(inside(qml->find("inventoryCard-INV-1"), QStringLiteral("inventoryCardTouch"))));
    ASSERT_TRUE(qml->waitFor([&] { return opened("inventoryEditorDialog"); }));
    qml->settle();
    // Comparing the joined texts with an empty string, and not just asking whether there are some,
    // makes a failure print the labels that were cut.
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot(QStringLiteral("inventory_editor_item_1280x800.png"));
}

// The search, typed a key at a time with a screen reader running, keeps the focus and every key
// while the cards change, and a card still shown stays the same item.
TEST_F(InventoryCenterQmlSmokeTest, TheSearchKeepsItsFocusAndTheCardsStillShown)
{
    // Made before the first page and kept for both languages, so the reader is running while each
    // page is built and searched.
    const ScreenReaderOn reader;
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        runTask(AppContext::current().locale().setLanguage(language));
        open(InventoryWide);
        QQuickItem* search = qml->find("inventorySearch");
        // A QPointer turns null when its item is destroyed. A card that was removed and made again
        // under the same name would therefore be noticed, which a second lookup by name would
        // miss.
        const QPointer<QQuickItem> kept = qml->find("inventoryCard-INV-3");
        ASSERT_TRUE(kept);
        search->forceActiveFocus();
        ASSERT_TRUE(search->hasActiveFocus());
        // "Nitrile gloves" matches every beginning of the word, from "n" to "nitrile", so this
        // card has no reason to go at any key. Checking after each key shows which one loses the
        // focus or the card.
        for (const QChar key : QStringLiteral("nitrile")) {
            typeKeys(qml->window(), QString(key));
            qml->settle();
            SCOPED_TRACE("after " + QString(key).toStdString());
            EXPECT_TRUE(search->hasActiveFocus());
            EXPECT_TRUE(kept) << "the card still shown was taken down and made again";
        }
        EXPECT_EQ(search->property("text").toString(), QStringLiteral("nitrile"));
        EXPECT_EQ(state()->shownCount(), 1);
        // The card that no longer matches must be gone altogether, not just hidden.
        EXPECT_EQ(qml->findObject("inventoryCard-INV-1"), nullptr);
        // Shows that the reader really took part; with no events read, the checks above would say
        // nothing about a running reader.
        EXPECT_GT(ScreenReaderOn::eventsRead(), 0);
        shoot(QStringLiteral("inventory_search_reader_%1_%2.png").arg(language, sizeName(InventoryWide)));
    }
    // Back to English, the language in which the other tests' expected texts are written.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

TEST_F(InventoryCenterQmlSmokeTest, ASearchThatFindsNothingShowsTheEmptyCardWhoseButtonAdds)
{
    // Opens straight on the tools tab, whose one item the search then hides. The empty card thus
    // stands for "nothing shown", even though the drill is still stored.
    open(InventoryWide, InventoryItem::MaintenanceTools);
    ASSERT_TRUE(qml->setText("inventorySearch", QStringLiteral("no such thing")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEmptyState"); }));
    EXPECT_EQ(text("inventoryCount"), QStringLiteral("0 items"));
    EXPECT_EQ(text("inventoryEmptyTitle"), QStringLiteral("No inventory items yet"));
    shoot(QStringLiteral("inventory_empty_%1.png").arg(sizeName(InventoryWide)));
    ASSERT_TRUE(qml->click("inventoryAddFirst"));
    // The button on the empty card follows the tab, so the editor it opens is the one for a tool,
    // with the scan label.
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEditorDialog"); }));
    EXPECT_TRUE(shown("inventoryEditorScanLabel")); // a tool
    shoot(QStringLiteral("inventory_editor_tool.png"));
    // CANCEL gives nothing: nothing is stored.
    const qsizetype before = runTask(InventoryService::instance().all()).size();
    ASSERT_TRUE(qml->click("inventoryEditorCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));
    // The stored items are counted in the service and not on the page, where the search still
    // hides them.
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), before);
}

TEST_F(InventoryCenterQmlSmokeTest, DeletingAsksAndADismissedQuestionDeletesNothing)
{
    open(InventoryWide);
    auto* card = qml->find("inventoryCard-INV-3");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(qml->click(inside(card, "inventoryCardMenuButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteEntry"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteEntry"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteDialog"); }));
    EXPECT_EQ(text("inventoryDeleteQuestion"),
              QStringLiteral("Delete “Nitrile gloves” from Cleaning Supplies?"));
    shoot(QStringLiteral("inventory_delete_%1.png").arg(sizeName(InventoryWide)));
    // Connected after open(), so the first load is not counted: it stays 0 unless the dismissed
    // question makes the page load again.
    int loads = 0;
    QObject::connect(state(), &InventoryCenterPageState::loaded, [&] { ++loads; });
    ASSERT_TRUE(qml->click("inventoryDeleteCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryDeleteDialog"); }));
    // All four, the drill of the other tab included; the page itself shows three.
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 4);
    EXPECT_EQ(loads, 0);

    // The same card pointer is used a second time, which rests on the dismissal having left the
    // cards in place.
    ASSERT_TRUE(qml->click(inside(card, "inventoryCardMenuButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteEntry"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteEntry"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryDeleteDialog"); }));
    ASSERT_TRUE(qml->click("inventoryDeleteConfirm"));
    // The confirmed deletion takes the page from 3 shown to 2 and the store from 4 to 3, so both
    // sides are checked.
    ASSERT_TRUE(qml->waitFor([&] { return state()->shownCount() == 2; }));
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 3);
}

TEST_F(InventoryCenterQmlSmokeTest, ExportingAnEmptyTabSaysSoAndTheAddActionsOpenTheScanAndTheEditor)
{
    open(InventoryWide);
    // Without a camera the scan only says so.
    ASSERT_TRUE(qml->click("inventoryAddButton"));
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("inventoryNoticeText") == "No camera was detected on this computer."; }));
    ASSERT_TRUE(qml->click("inventoryAddManually"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEditorDialog"); }));
    // The editor's scan label is there for a tool only, so its absence shows that the editor was
    // opened for the type of the current tab.
    EXPECT_FALSE(shown("inventoryEditorScanLabel")); // a supply
    shoot(QStringLiteral("inventory_editor_supply.png"));
    ASSERT_TRUE(qml->click("inventoryEditorCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));

    // The only tool is removed through the service, behind the page's back, so the refresh below
    // is what brings the page into line and leaves the tab empty.
    runTask(InventoryService::instance().remove(QStringLiteral("INV-4")));
    ASSERT_TRUE(qml->click("inventoryTab1"));
    ASSERT_TRUE(qml->waitFor([&] { return state()->currentTab() == 1; }));
    ASSERT_TRUE(qml->click("inventoryRefreshAction"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEmptyState"); }));
    ASSERT_TRUE(qml->click("inventorySavePdf"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryNotice"); }));
    EXPECT_EQ(text("inventoryNoticeText"), QStringLiteral("There are no inventory items to export."));
}

// A store room's ordinary inventory, 52 supplies each with its camera photo, makes a report of 13
// pages, which takes a while to make: its save shows the progress while the document is made, in
// either language, then says where it went.
TEST_F(InventoryCenterQmlSmokeTest, TheThirteenPageReportShowsItsProgressWhileItIsMade)
{
    // The environment takes ownership of the factory, so the reference is taken before the move;
    // it stays good for as long as the environment keeps that factory. The file picker below is
    // handed over in the same way. Both are in place before a page opens.
    auto ownedTimers = std::make_unique<ManualTimerFactory>();
    ManualTimerFactory& timers = *ownedTimers;
    env.env().setTimers(std::move(ownedTimers));
    // Starts without an answer; each language gives it a path before its own save.
    auto ownedPicker = std::make_unique<FakeFilePicker>(std::nullopt);
    FakeFilePicker& picker = *ownedPicker;
    env.env().setFilePicker(std::move(ownedPicker));
    QStringList photos;
    for (int p = 0; p < 4; ++p)
        photos << test_images::writeCameraJpeg(env.dir(), QStringLiteral("shelf%1.jpg").arg(p), p);
    // 49 supplies and the 3 from SetUp make 52. The minutes run from 10 to 58, within the hour and
    // clear of the 1 to 4 already used. The four photos are dealt out in turn, so supplies 0, 4
    // and 8 share the first one.
    for (int i = 0; i < 49; ++i) {
        InventoryItem supply = item(QStringLiteral("INV-S%1").arg(i), InventoryItem::CleaningSupplies,
                                    QStringLiteral("Floor cleaner %1").arg(i), 10 + i);
        supply.category = QStringLiteral("Floor care");
        supply.location = QStringLiteral("Basement B2");
        supply.photos = {photos[i % photos.size()]};
        runTask(InventoryService::instance().save(supply));
    }
    // For each language, the text shown while the document is made and the beginning of the text
    // shown after it. Only the beginning is compared, as the notice goes on to say where the file
    // went.
    const struct {
        QString language, progress, saved;
    } cases[] = {{"en", "Preparing the document…", "PDF file created:"},
                 {"es", "Preparando el documento…", "Archivo PDF creado:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        runTask(AppContext::current().locale().setLanguage(c.language));
        // A file for each language, so the page count below cannot be read from the document of
        // the round before.
        const QString pdf = QDir(env.dir()).filePath(QStringLiteral("supplies_%1.pdf").arg(c.language));
        picker.answerSave(pdf);
        open(QSize(1280, 800));
        ASSERT_EQ(state()->shownCount(), 52);
        // The document waits for the pool until its progress was seen and taken.
        WorkerPoolHold hold;
        // The pool has to be held before this click; otherwise the document could be finished
        // before its progress was ever shown.
        ASSERT_TRUE(qml->click("inventorySavePdf"));
        // The progress is due only after SaveProgressAfter. Advancing the manual timers by just
        // that brings it up without real waiting, and the held pool keeps it there for the
        // picture.
        shootSaveProgress([&] { timers.advance(PageState::SaveProgressAfter); },
                          QStringLiteral("inventoryNotice"), c.progress,
                          QStringLiteral("inventory_report_13_pages_progress_%1.png").arg(c.language));
        // Only now can the document be made, and it is made for real, hence the wait of up to 60
        // seconds.
        hold.release();
        ASSERT_TRUE(qml->waitFor([&] { return text("inventoryNoticeText").startsWith(c.saved); }, 60000));
        // Counted in the saved file itself, so the notice alone is not taken as proof that the
        // report was written.
        EXPECT_EQ(pdf_text::pageCount(pdf), 13);
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

namespace {

// A valid EAN-13, whose last digit is a check digit. The first twelve, weighted 1 and 3 in turn,
// give 20 + 3 × 23 = 89, and 1 more reaches the next multiple of ten. Another code needs its own
// matching last digit to be read.
const QString ShelfCode = QStringLiteral("4006381333931");

// The page with a camera and the product database as a local server: a product is scanned
// through the real scanner dialog.
struct InventoryScanQmlSmokeTest : InventoryCenterQmlSmokeTest {
    // The two origins the product lookup is pointed at. Only this one is ever given replies, and
    // only in the test of a known product; for the others the code stays unknown.
    LocalHttpsServer products;
    LocalHttpsServer food;
    std::unique_ptr<FakeCameraService> cameras;

    // The base prepares the preferences and the environment used here. The origins are set before
    // a page opens, so that a lookup goes to the local servers and not to the public ones.
    void SetUp() override
    {
        InventoryCenterQmlSmokeTest::SetUp();
        prefs().setString(BarcodeProductService::ProductsOriginKey, products.origin());
        prefs().setString(BarcodeProductService::FoodOriginKey, food.origin());
        cameras = std::make_unique<FakeCameraService>(QDir(env.dir()).filePath("pictures"));
        // A flat picture, written to disk before the camera that is given its path.
        QImage shot(640, 480, QImage::Format_RGB32);
        shot.fill(QColor(0x8D, 0x6E, 0x63));
        shot.save(QDir(env.dir()).filePath("shot.png"));
        cameras->addCamera(QStringLiteral("back"), QDir(env.dir()).filePath("shot.png"));
        // The environment gets its share while the fixture keeps the service, through which the
        // tests deliver frames and count sessions.
        env.env().setCamera(cameras->share());
    }
    // Needs the supplies tab with no dialog over it, as there the add button starts a scan. It
    // returns after the frames are delivered; the caller waits for whatever the lookup opens.
    void scanShelfCode()
    {
        ASSERT_TRUE(qml->click("inventoryAddButton"));
        // An open dialog is not enough: a frame delivered before the camera streams would have no
        // session to reach.
        ASSERT_TRUE(qml->waitFor([&] {
            QObject* scanner = qml->findObject(QStringLiteral("liveBarcodeScanner"));
            return scanner && scanner->property("opened").toBool() && cameras->streamingSessions() == 1;
        }));
        // The code is drawn into a whole 1280×720 frame and handed over as NV12, so the scanner
        // has to find and read it in a camera picture.
        const QImage frame =
            pictureWith(QSize(1280, 720), barcodeImage(TestBarcode::Ean13, ShelfCode, 3, 120));
        for (int i = 0; i < 3; ++i)
            cameras->deliverImage(frame, CameraPixelFormat::NV12);
    }
    // The dialog does not exist before a scan or after it has closed, hence the null check. A
    // popup's "opened" is true only once its opening transition has ended, so waiting for this
    // also waits for that.
    bool dialogOpen() const
    {
        QObject* dialog = qml->findObject(QStringLiteral("barcodeProductDialog"));
        return dialog && dialog->property("opened").toBool();
    }
};

} // namespace

// A product the database knows: its picture and name in the header, no "not found" card;
// CANCEL closes it and stores nothing.
TEST_F(InventoryScanQmlSmokeTest, AKnownProductShowsItsPictureAndCancelAddsNothing)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x1E, 0x88, 0xE5));
    LocalHttpsServer::Reply png(200, pngBytes(picture));
    png.contentType = "image/png";
    // The product's picture comes from the same local server: its address in the product below is
    // built from that server's origin.
    products.setReply(QStringLiteral("/front.png"), png);
    const QJsonObject product{{"product_name", "Windex Original"},
                              {"brands", "Windex"},
                              {"categories", "Glass cleaners"},
                              {"image_front_url", products.origin() + "/front.png"}};
    // The reply is bound to the path that holds the scanned code, so the product is found only if
    // the scanner read exactly that code.
    products.setReply(
        QStringLiteral("/api/v2/product/%1.json").arg(ShelfCode),
        {200, QJsonDocument(QJsonObject{{"code", ShelfCode}, {"status", 1}, {"product", product}})
                  .toJson(QJsonDocument::Compact)});
    open(InventoryWide);
    scanShelfCode();
    ASSERT_TRUE(qml->waitFor([&] { return dialogOpen(); }));
    EXPECT_FALSE(shown("productPhotoCamera")); // the database's picture stands for a photo
    auto* image = qml->find("barcodeProductPicture");
    ASSERT_TRUE(qml->waitFor([&] { return image->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_TRUE(image->isVisible());
    EXPECT_FALSE(shown("barcodeProductNoPicture"));
    // The database's name has to arrive in two places, the header and the field that can be
    // edited.
    EXPECT_EQ(text("barcodeProductHeaderName"), QStringLiteral("Windex Original"));
    EXPECT_FALSE(shown("barcodeProductNotFound"));
    EXPECT_EQ(text("barcodeProductNameInput"), QStringLiteral("Windex Original"));
    shoot(QStringLiteral("inventory_barcode_found.png"));
    ASSERT_TRUE(qml->click("barcodeProductCancel"));
    // Waits until the dialog is gone as an object, not just closed; a late store would otherwise
    // go unseen by the count that follows.
    ASSERT_TRUE(qml->waitFor([&] { return !qml->findObject(QStringLiteral("barcodeProductDialog")); }));
    EXPECT_EQ(runTask(InventoryService::instance().all()).size(), 4);
}

// An unknown code asks for a photo, then shows the "not found" card; what is typed in the
// fields is what is stored.
TEST_F(InventoryScanQmlSmokeTest, AnUnknownProductAsksForAPhotoAndStoresWhatIsTyped)
{
    open(InventoryWide);
    // The live picture, and with it the media backend, is made only when the camera shows.
    EXPECT_EQ(qml->findObject(QStringLiteral("productPhotoCameraPreview")), nullptr);
    // No reply was set for this code, so the lookup ends without a product and the photo sheet
    // comes before the dialog.
    scanShelfCode();
    ASSERT_TRUE(qml->waitFor([&] { return shown("productPhotoCamera"); }));
    // The preview's source rectangle is empty until a frame has arrived; without this wait the
    // picture could show a blank preview.
    ASSERT_TRUE(qml->waitFor([&] {
        QObject* preview = qml->findObject(QStringLiteral("productPhotoCameraPreview"));
        return preview && !preview->property("sourceRect").toRectF().isEmpty(); // the camera's frame
    }));
    shoot(QStringLiteral("inventory_product_photo.png"));
    ASSERT_TRUE(qml->click("productPhotoCameraCapture"));
    ASSERT_TRUE(qml->waitFor([&] { return dialogOpen(); }));
    EXPECT_TRUE(shown("barcodeProductNotFound"));
    EXPECT_EQ(text("barcodeProductHeaderName"), QStringLiteral("Barcode not found in product catalog"));
    ASSERT_TRUE(
        qml->waitFor([&] { return qml->find("barcodeProductPicture")->property("status").toInt() == 1; }));
    shoot(QStringLiteral("inventory_barcode_not_found.png"));
    // An empty name is refused inside the dialog.
    ASSERT_TRUE(qml->click("barcodeProductAdd"));
    // The empty name brings up a notice and leaves the dialog open, so the photo and the fields
    // are kept for another try.
    ASSERT_TRUE(qml->waitFor([&] { return shown("barcodeProductNotice"); }));
    EXPECT_TRUE(dialogOpen());
    // The notice leaves both buttons uncovered.
    const auto sceneRect = [&](const QString& name) {
        // The notice and the buttons may have different parents, so their own x and y cannot be
        // compared; scene coordinates can.
        QQuickItem* item = qml->find(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (const QString button : {"barcodeProductCancel", "barcodeProductAdd"})
        EXPECT_FALSE(sceneRect("barcodeProductNotice").intersects(sceneRect(button))) << button.toStdString();
    shoot(QStringLiteral("inventory_barcode_needs_name.png"));
    ASSERT_TRUE(qml->setText("barcodeProductNameInput", QStringLiteral("Floor soap")));
    ASSERT_TRUE(qml->setText("barcodeProductQuantityInput", QStringLiteral("3")));
    ASSERT_TRUE(qml->click("barcodeProductAdd"));
    // Three supplies and the new one. The store holds five, as it counts the drill too.
    ASSERT_TRUE(qml->waitFor([&] { return state()->shownCount() == 4; }));
    EXPECT_FALSE(qml->findObject(QStringLiteral("barcodeProductDialog")));
    const QList<InventoryItem> all = runTask(InventoryService::instance().all());
    // The id is made during the save and is not known here, so the item is found by the name that
    // was typed.
    const auto added = std::find_if(all.begin(), all.end(), [](const InventoryItem& i) {
        return i.name == QStringLiteral("Floor soap");
    });
    ASSERT_NE(added, all.end());
    EXPECT_EQ(added->quantity, 3);
    // The picture taken on the photo sheet went along with the item.
    EXPECT_EQ(added->photos.size(), 1);
    // Nobody chose a type: it follows from the tab on which the scan was started.
    EXPECT_EQ(added->inventoryType, InventoryItem::CleaningSupplies);
}

// With Spanish chosen the page, the item editor (of a stored item and of a new one), the product
// photo sheet and the barcode dialog of an unknown product show no English of the application's
// own and nothing cut, at 1280×800.
TEST_F(InventoryScanQmlSmokeTest, ThePageTheEditorAndTheBarcodeDialogSpeakSpanish)
{
    // Chosen before the page opens and kept to the end of the test, so the page and its dialogs
    // are all made in Spanish.
    const SpanishChosen spanish;
    open(QSize(1280, 800));
    // What the stored supplies contain and may therefore stay in English. The statuses, such as
    // "Low Stock", are not listed and so are not excused. The drill's texts are not needed, as its
    // tab is not opened.
    const QStringList typed{"Bleach",         "Disinfectant", "Clorox", "Basement B2",
                            "Nitrile gloves", "gal",          "box",    "0044600012345"};
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("inventory_supplies_es_1280x800.png"));

    for (const QString opener : {"inventoryCard-INV-1", "inventoryAddManually"}) {
        SCOPED_TRACE(opener.toStdString());
        QQuickItem* button = qml->find(opener);
        ASSERT_NE(button, nullptr);
        // A card opens through the touch area inside it, while "inventoryAddManually" is itself
        // the button; the name's beginning tells the two apart.
        if (opener.startsWith(QLatin1String("inventoryCard")))
            button = inside(button, QStringLiteral("inventoryCardTouch"));
        ASSERT_TRUE(qml->click(button));
        ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryEditorDialog"); }));
        qml->settle();
        EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        shoot(QStringLiteral("inventory_editor_%1_es_1280x800.png").arg(opener));
        // Cancelled each time, so the editor is out of the way for the next opener and nothing is
        // added to the four stored items.
        ASSERT_TRUE(qml->click("inventoryEditorCancel"));
        ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));
    }

    scanShelfCode();
    ASSERT_TRUE(qml->waitFor([&] { return shown("productPhotoCamera"); }));
    qml->settle();
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("inventory_product_photo_es_1280x800.png"));
    ASSERT_TRUE(qml->click("productPhotoCameraCapture"));
    ASSERT_TRUE(qml->waitFor([&] { return dialogOpen(); }));
    ASSERT_TRUE(
        qml->waitFor([&] { return qml->find("barcodeProductPicture")->property("status").toInt() == 1; }));
    qml->settle();
    // From here the dialog shows the scanned code, so it joins the excused texts; the screens
    // before it were checked without it.
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed + QStringList{ShelfCode}), "");
    shoot(QStringLiteral("inventory_barcode_not_found_es_1280x800.png"));
    ASSERT_TRUE(qml->click("barcodeProductAdd"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("barcodeProductNotice"); }));
    qml->settle();
    // Checked again because the notice is a text that was not on the screen before.
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed + QStringList{ShelfCode}), "");
    shoot(QStringLiteral("inventory_barcode_needs_name_es_1280x800.png"));

    // The prefilled category and unit read in Spanish and are stored as their English terms.
    ASSERT_TRUE(qml->setText("barcodeProductNameInput", QStringLiteral("Floor soap")));
    ASSERT_TRUE(qml->setText("barcodeProductQuantityInput", QStringLiteral("3")));
    ASSERT_TRUE(qml->click("barcodeProductAdd"));
    ASSERT_TRUE(qml->waitFor([&] { return state()->shownCount() == 4; }));
    const QList<InventoryItem> all = runTask(InventoryService::instance().all());
    const auto added = std::find_if(all.begin(), all.end(), [](const InventoryItem& i) {
        return i.name == QStringLiteral("Floor soap");
    });
    ASSERT_NE(added, all.end());
    // Neither field was touched, so these are the dialog's own prefilled values. Storing the
    // Spanish wording instead would give the same category a second name in the data.
    EXPECT_EQ(added->category, InventoryItem::CleaningSupplies);
    EXPECT_EQ(added->unit, QStringLiteral("each"));
}
