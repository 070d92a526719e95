#include "core/saas/saas_test_support.h"

#include "core/inventory/barcode_product_service.h"
#include "core/inventory/inventory_service.h"
#include "features/inventory/inventory_center_page_state.h"
#include "platform/app_error.h"
#include "platform/prefs/preferences_store.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/coro.h"
#include "support/counting_network.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/local_https_server.h"
#include "support/png_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace {

const QString Code = QStringLiteral("0123456789012");
const QString ProductPath = QStringLiteral("/api/v2/product/0123456789012.json");

QByteArray scanProductAnswer(const QJsonObject& product)
{
    return QJsonDocument(QJsonObject{{"code", Code}, {"status", 1}, {"product", product}})
        .toJson(QJsonDocument::Compact);
}

// The inventory page in local mode with a camera, the two product databases as local servers,
// and the scan's dialogs answered as the test says.
struct ProductScanTest : SaasFixture {
    LocalHttpsServer products;
    LocalHttpsServer food;
    std::unique_ptr<FakeCameraService> cameras;
    std::unique_ptr<InventoryCenterPageState> page;
    QStringList notices;
    QStringList failures;
    QStringList scannerCodes{Code}; // the scanner's answers, in turn ("" cancels)
    bool takePicture = true;        // "TAKE PICTURE", else "SKIP PHOTO"
    int photoDialogs = 0;
    // What "Barcode Scanned" is given; confirmed unless it says no.
    std::function<bool(BarcodeProductDialogState&)> fill = [](BarcodeProductDialogState& form) {
        form.setProperty("productName", QStringLiteral("Glass Cleaner"));
        form.setProperty("quantity", QStringLiteral("2"));
        return true;
    };
    std::function<void()> onProductDialog;
    QList<BarcodeProductDialogState*> dialogsShown;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
        prefs().setString(BarcodeProductService::ProductsOriginKey, products.origin());
        prefs().setString(BarcodeProductService::FoodOriginKey, food.origin());
        BarcodeProductService::instance().setTimeout(std::chrono::milliseconds(2000));
        cameras = std::make_unique<FakeCameraService>(path("camera"));
        QImage shot(64, 48, QImage::Format_RGB32);
        shot.fill(Qt::green);
        shot.save(path("shot.png"));
        cameras->addCamera(QStringLiteral("back"), path("shot.png"));
        env.env().setCamera(cameras->share());
        openPage();
    }
    void openPage()
    {
        page = std::make_unique<InventoryCenterPageState>();
        InventoryCenterPageState* p = page.get();
        QObject::connect(p, &PageState::notice, [this](const QString& text, int) { notices.append(text); });
        QObject::connect(p, &InventoryCenterPageState::scanFailed,
                         [this](const QString& text) { failures.append(text); });
        QObject::connect(p, &InventoryCenterPageState::scannerRequested, [this, p] {
            p->scannerClosed(scannerCodes.isEmpty() ? QString() : scannerCodes.takeFirst());
        });
        QObject::connect(p->productCamera(), &StillCamera::changed, [this, p] {
            StillCamera* camera = p->productCamera();
            if (!camera->isOpen() || camera->capturing())
                return;
            ++photoDialogs;
            QTimer::singleShot(0, camera,
                               [this, camera] { takePicture ? camera->capture() : camera->cancel(); });
        });
        QObject::connect(p, &InventoryCenterPageState::productDialogChanged, [this, p] {
            BarcodeProductDialogState* form = p->productDialog();
            if (!form)
                return;
            dialogsShown.append(form);
            if (onProductDialog) {
                onProductDialog();
                return;
            }
            QTimer::singleShot(0, form, [this, form] {
                if (fill(*form))
                    form->confirm();
                else
                    form->cancel();
            });
        });
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    }
    QString path(const QString& name) const { return QDir(env.dir()).filePath(name); }
    void scan() { runTask(page->scanAndAddCleaningProduct()); }
    QList<InventoryItem> stored() { return runTask(InventoryService::instance().all()); }
    void productWithPicture()
    {
        products.setReply(ProductPath,
                          {200, scanProductAnswer({{"product_name", "Windex Original"},
                                                   {"brands", "Windex"},
                                                   {"categories", "Glass cleaners"},
                                                   {"image_front_url", products.origin() + "/front.png"}})});
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        LocalHttpsServer::Reply png(200, pngBytes(picture));
        png.contentType = "image/png";
        products.setReply(QStringLiteral("/front.png"), png);
    }
    int pictureRequests() const
    {
        int count = 0;
        for (const LocalHttpsServer::Request& request : products.requests())
            count += request.path == QStringLiteral("/front.png");
        return count;
    }
    QStringList workbookNames()
    {
        QFile file(InventoryCenterPageState::automaticExportPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const std::optional<XlsxSheet> sheet = XlsxReader::readFirstSheet(file.readAll());
        QStringList names;
        for (qsizetype row = 1; sheet && row < sheet->rows.size(); ++row)
            names.append(sheet->rows[row].value(1));
        return names;
    }
};

} // namespace

TEST_F(ProductScanTest, ACancelledOrBlankScanEndsWithoutAWordOrAnItem)
{
    scannerCodes = {QString(), QStringLiteral("   ")};
    scan();
    scan();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(products.requests().isEmpty());
}

TEST_F(ProductScanTest, WithoutACameraTheScanOnlySaysSo)
{
    env.env().setCamera(std::make_unique<NoCameraService>());
    int scanners = 0;
    QObject::connect(page.get(), &InventoryCenterPageState::scannerRequested, [&] { ++scanners; });
    scan();
    EXPECT_EQ(notices, QStringList{"No camera was detected on this computer."});
    EXPECT_EQ(scanners, 0);
    EXPECT_TRUE(stored().isEmpty());
}

// A product with a picture: no photo is asked for; its picture is fetched only once the dialog
// is confirmed, and becomes the first photo. Every scan adds an item, and the workbook is
// rewritten each time with every cleaning supply of the page's list.
TEST_F(ProductScanTest, AProductWithAPictureIsAddedWithItAndEveryScanAddsAnItem)
{
    productWithPicture();
    InventoryItem tool;
    tool.id = QStringLiteral("INV-1");
    tool.inventoryType = InventoryItem::MaintenanceTools;
    tool.name = QStringLiteral("Drill");
    runTask(InventoryService::instance().save(tool));
    int picturesWhenShown = -1;
    fill = [&](BarcodeProductDialogState& form) {
        picturesWhenShown = pictureRequests();
        EXPECT_EQ(form.headerName(), QStringLiteral("Windex Original"));
        EXPECT_EQ(form.property("category").toString(), QStringLiteral("Glass cleaners"));
        EXPECT_EQ(form.property("unit").toString(), QStringLiteral("each"));
        EXPECT_EQ(form.property("notes").toString(),
                  QStringLiteral("Barcode: 0123456789012\nProduct source: Open Products Facts"));
        form.setProperty("quantity", QStringLiteral("3"));
        return true;
    };
    scannerCodes = {Code, Code};
    scan();
    EXPECT_EQ(picturesWhenShown, 0);
    EXPECT_EQ(pictureRequests(), 1);
    EXPECT_EQ(photoDialogs, 0);
    EXPECT_TRUE(cameras->opened().isEmpty());
    EXPECT_EQ(notices,
              (QStringList{"Barcode detected. Looking up product information...",
                           "Added “Windex Original”. Excel inventory file was also created automatically."}));
    const QDateTime firstWrite = QFileInfo(InventoryCenterPageState::automaticExportPath()).lastModified();
    EXPECT_EQ(workbookNames(), QStringList{"Windex Original"});

    env.clock().advanceMs(60000);
    scan();
    const QList<InventoryItem> items = stored();
    ASSERT_EQ(items.size(), 3);
    const InventoryItem& added = items[0];
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_EQ(added.inventoryType, InventoryItem::CleaningSupplies);
    EXPECT_EQ(added.name, QStringLiteral("Windex Original"));
    EXPECT_EQ(added.brand, QStringLiteral("Windex"));
    EXPECT_EQ(added.quantity, 3);
    EXPECT_EQ(added.status, QStringLiteral("In Stock"));
    EXPECT_EQ(added.scannedText, Code);
    ASSERT_EQ(added.photos.size(), 1);
    EXPECT_TRUE(QFileInfo(added.photos[0]).fileName().startsWith(QStringLiteral("product_")));
    EXPECT_EQ(QFileInfo(added.photos[0]).absolutePath(), *InventoryService::photoFolder(added.id));
    EXPECT_EQ(added.createdAt, env.clock().now());
    EXPECT_EQ(workbookNames(), (QStringList{"Windex Original", "Windex Original"}));
    EXPECT_GE(QFileInfo(InventoryCenterPageState::automaticExportPath()).lastModified(), firstWrite);
    EXPECT_EQ(InventoryCenterPageState::automaticExportPath(),
              QDir(env.env().documentsDir())
                  .filePath("Vantorel/inventory_exports/Cleaning_Supplies_Inventory.xlsx"));
}

// Not found (or found without a picture): "Take Product Photo" opens; a picture taken is the
// item's photo, a skipped one gives none. Blank unit and category take their defaults.
TEST_F(ProductScanTest, WithoutAPictureAPhotoIsAskedForAndBlankFieldsTakeDefaults)
{
    for (const bool take : {true, false}) {
        takePicture = take;
        fill = [](BarcodeProductDialogState& form) {
            EXPECT_TRUE(form.notFound());
            EXPECT_EQ(form.headerName(), QStringLiteral("Barcode not found in product catalog"));
            EXPECT_EQ(form.property("category").toString(), QStringLiteral("Cleaning Supplies"));
            EXPECT_EQ(form.property("notes").toString(), QStringLiteral("Barcode: 0123456789012"));
            form.setProperty("productName", QStringLiteral(" Floor soap "));
            form.setProperty("category", QStringLiteral("  "));
            form.setProperty("unit", QString());
            form.setProperty("quantity", QStringLiteral("1.5"));
            return true;
        };
        scannerCodes = {Code};
        scan();
        const InventoryItem added = stored().first();
        EXPECT_EQ(added.name, QStringLiteral("Floor soap"));
        EXPECT_EQ(added.category, QStringLiteral("Cleaning Supplies"));
        EXPECT_EQ(added.unit, QStringLiteral("each"));
        EXPECT_EQ(added.quantity, 1.5);
        EXPECT_EQ(added.photos.size(), take ? 1 : 0);
        if (take) {
            EXPECT_EQ(QFileInfo(added.photos[0]).absolutePath(), *InventoryService::photoFolder(added.id));
        }
    }
    EXPECT_EQ(cameras->opened().size(), 2);
    EXPECT_EQ(cameras->openedPresets(), (QList<CameraPreset>{CameraPreset::High, CameraPreset::High}));
    EXPECT_EQ(cameras->liveSessions(), 0);
}

TEST_F(ProductScanTest, CancellingBarcodeScannedDeletesThePhotoCopyAndSavesNothing)
{
    QString copy;
    fill = [&](BarcodeProductDialogState& form) {
        copy = QUrl(form.picture()).toLocalFile();
        EXPECT_TRUE(QFile::exists(copy));
        return false;
    };
    scan();
    EXPECT_FALSE(copy.isEmpty());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(QDir(cameras->pictureDir()).entryList(QDir::Files).size(), 1); // the camera's own file stays
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(notices, QStringList{"Barcode detected. Looking up product information..."});
}

TEST_F(ProductScanTest, BarcodeScannedChecksTheNameBeforeTheQuantity)
{
    struct Case {
        QString name;
        QString quantity;
        QString notice; // "" when it closes
    };
    const QList<Case> cases{
        {"  ", "abc", "Enter the product name."},     {"Soap", "0", "Enter the quantity to add."},
        {"Soap", "-1", "Enter the quantity to add."}, {"Soap", "many", "Enter the quantity to add."},
        {"Soap", "", "Enter the quantity to add."},   {" Soap ", " 2.5 ", ""}};
    for (const Case& c : cases) {
        BarcodeProductDialogState form(std::nullopt, Code, std::nullopt);
        QStringList said;
        bool closed = false;
        QObject::connect(&form, &PageState::notice, [&](const QString& text, int) { said.append(text); });
        QObject::connect(&form, &BarcodeProductDialogState::finished, [&] { closed = true; });
        form.setProperty("productName", c.name);
        form.setProperty("quantity", c.quantity);
        EXPECT_EQ(form.confirm(), c.notice.isEmpty()) << c.quantity.toStdString();
        EXPECT_EQ(said, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        EXPECT_EQ(closed, c.notice.isEmpty());
        if (c.notice.isEmpty()) {
            EXPECT_EQ(form.result()->name, QStringLiteral("Soap"));
            EXPECT_EQ(form.result()->quantity, 2.5);
        }
    }
}

// The picture shown is fetched once; one that cannot be loaded falls back to the photo taken,
// else to none (the icon). Only a web picture is fetched: a product database's address naming a
// file here (or another scheme) is never read.
TEST_F(ProductScanTest, BarcodeScannedShowsTheProductPictureElseThePhoto)
{
    productWithPicture();
    products.setReply(QStringLiteral("/broken.png"), {200, "not a picture"});
    QFile photo(path("photo.png"));
    photo.open(QIODevice::WriteOnly);
    photo.write(pngBytes(QImage(4, 4, QImage::Format_RGB32)));
    photo.close();
    struct Case {
        QString picturePath;
        std::optional<QString> photo;
        QString shown; // "data", "photo" or ""
    };
    const QString localFile = QUrl::fromLocalFile(path("photo.png")).toString();
    const QList<Case> cases{{"/front.png", std::nullopt, "data"},
                            {"/broken.png", path("photo.png"), "photo"},
                            {"/broken.png", std::nullopt, ""},
                            {"", path("photo.png"), "photo"},
                            {localFile, std::nullopt, ""},
                            {localFile, path("photo.png"), "photo"},
                            {QStringLiteral("data:image/png;base64,") +
                                 QString::fromLatin1(pngBytes(QImage(4, 4, QImage::Format_RGB32)).toBase64()),
                             std::nullopt, ""}};
    // What left for the previews: a file or data address is never read, not even to be refused.
    CountingNetwork* network = CountingNetwork::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picturePath.left(60).toStdString());
        BarcodeProductResult result{.name = "X", .source = "Open Products Facts"};
        if (c.picturePath.startsWith(QLatin1Char('/')))
            result.imageUrl = products.origin() + c.picturePath;
        else if (!c.picturePath.isEmpty())
            result.imageUrl = c.picturePath;
        BarcodeProductDialogState form(result, Code, c.photo);
        runTask(form.runLoadPicture());
        runTask(form.runLoadPicture()); // once only
        const QString shown = form.picture();
        if (c.shown == "data")
            EXPECT_TRUE(shown.startsWith(QStringLiteral("data:image/png;base64,")));
        else if (c.shown == "photo")
            EXPECT_EQ(shown, QUrl::fromLocalFile(path("photo.png")).toString());
        else
            EXPECT_EQ(shown, QString());
        EXPECT_FALSE(form.notFound());
        EXPECT_EQ(form.sourceLine(), QStringLiteral("Source: Open Products Facts"));
        EXPECT_EQ(form.brandLine(), QString());
    }
    EXPECT_EQ(pictureRequests(), 1);
    EXPECT_EQ(network->requests.join(QStringLiteral(", ")).toStdString(),
              "GET /front.png, GET /broken.png, GET /broken.png");
}

// A workbook that cannot be written leaves the previous one and the message names the quantity.
TEST_F(ProductScanTest, AnUnwritableWorkbookGivesTheQuantityMessage)
{
    const QString folder = QFileInfo(InventoryCenterPageState::automaticExportPath()).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder); // a file where the folder should be
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    takePicture = false;
    scan();
    EXPECT_EQ(notices.last(), QStringLiteral("Added “Glass Cleaner” — quantity 2 each."))
        << notices.last().toStdString();
}

// Failures after the scan offer adding by hand; the product photo's copy goes only when the
// item was not stored.
TEST_F(ProductScanTest, AFailureAfterTheScanOffersAddingByHandAndKeepsAStoredItemsPhoto)
{
    page->setAfterScanSave([] { throw AppError::generic(QStringLiteral("Disk went away.")); });
    scan();
    EXPECT_EQ(failures, QStringList{"Disk went away."});
    const QList<InventoryItem> items = stored();
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(items[0].photos.size(), 1);
    EXPECT_TRUE(QFile::exists(items[0].photos[0]));

    int editors = 0;
    QObject::connect(page.get(), &InventoryCenterPageState::editorRequested,
                     [&](const QString& id, const QString& type) {
                         ++editors;
                         EXPECT_TRUE(id.isEmpty());
                         EXPECT_EQ(type, InventoryItem::CleaningSupplies);
                     });
    page->addItemManually(); // "ADD MANUALLY"
    EXPECT_EQ(editors, 1);
}

// The page closed at any step: the flow stops, stores nothing, leaves no photo copy and opens
// nothing for the closed page, also when the step it waited on ends after it closed.
TEST_F(ProductScanTest, ClosingThePageStopsTheScan)
{
    enum class At { Scanner, Lookup, PhotoCamera, Dialog };
    for (const At at : {At::Scanner, At::Lookup, At::PhotoCamera, At::Dialog}) {
        SCOPED_TRACE(int(at));
        scannerCodes = {Code};
        products.setHoldReplies(at == At::Lookup);
        food.setHoldReplies(at == At::Lookup);
        openPage();
        InventoryCenterPageState* p = page.get();
        if (at == At::Scanner)
            QObject::disconnect(p, &InventoryCenterPageState::scannerRequested, nullptr, nullptr);
        if (at == At::PhotoCamera)
            QObject::disconnect(p->productCamera(), &StillCamera::changed, nullptr, nullptr);
        onProductDialog = at == At::Dialog ? [] {} : std::function<void()>();
        const int camerasBefore = int(cameras->opened().size());
        p->scanProduct();
        const bool reached = waitUntil([&] {
            switch (at) {
            case At::Scanner:
                return true;
            case At::Lookup:
                return products.heldCount() > 0 && food.heldCount() > 0;
            case At::PhotoCamera:
                return p->productCamera()->isOpen();
            case At::Dialog:
                return p->productDialog() != nullptr;
            }
            return false;
        });
        ASSERT_TRUE(reached);
        const QString copy =
            p->productDialog() ? QUrl(p->productDialog()->picture()).toLocalFile() : QString();
        page.reset();
        if (at == At::Lookup) {
            // The answers come after the page closed; a lookup behind them ends after them.
            products.setHoldReplies(false);
            food.setHoldReplies(false);
            products.releaseHeld();
            food.releaseHeld();
            runTask(BarcodeProductService::instance().lookup(Code));
            EXPECT_EQ(int(cameras->opened().size()), camerasBefore) << "a photo asked for a closed page";
        }
        EXPECT_TRUE(stored().isEmpty());
        if (!copy.isEmpty()) {
            EXPECT_FALSE(QFile::exists(copy));
        }
        EXPECT_EQ(cameras->liveSessions(), 0);
        EXPECT_TRUE(failures.isEmpty());
    }
}

// The page closed while the photo taken is copied beside the item: the scan stops there, opens
// nothing for the closed page and removes the copy once it is written. A scan that went on into
// the closed page is reported by an address-sanitizer build only.
TEST_F(ProductScanTest, ClosingThePageWhileThePhotoIsCopiedRemovesTheCopy)
{
    // The copy runs on the shared workers: one worker, held, keeps it waiting.
    QThreadPool* workers = QThreadPool::globalInstance();
    const int threads = workers->maxThreadCount();
    workers->setMaxThreadCount(1);
    QSemaphore hold;
    workers->start([&hold] { hold.acquire(); });
    const QDir photos(InventoryService::photoRoot());
    page->scanProduct();
    // The item's folder is made before the copy waits for a worker.
    const bool copying =
        waitUntil([&] { return !photos.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); });
    page.reset();
    hold.release();
    workers->waitForDone();
    workers->setMaxThreadCount(threads);
    ASSERT_TRUE(copying);
    const QStringList folders = photos.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    // The copy's result reaches the scan on a later turn.
    EXPECT_TRUE(waitUntil([&] { return QDir(photos.filePath(folders[0])).isEmpty(); }));
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(failures.isEmpty());
}

// The page closed while a confirmed item's picture downloads and the item is saved: the item is
// still stored with its picture, and nothing of the closed page is touched (an address-sanitizer
// build reports a read of it), asked for or told.
TEST_F(ProductScanTest, AnItemConfirmedBeforeThePageClosedIsStoredWithoutThePage)
{
    productWithPicture();
    // Room for a run under a memory checker, which is many times slower.
    BarcodeProductService::instance().setTimeout(std::chrono::milliseconds(60000));
    const int slowRunMs = 60000;
    int afterSave = 0;
    page->setAfterScanSave([&afterSave] { ++afterSave; });
    fill = [this](BarcodeProductDialogState& form) {
        form.setProperty("quantity", QStringLiteral("2"));
        products.setHoldReplies(true); // the picture's download waits
        return true;
    };
    page->scanProduct();
    ASSERT_TRUE(waitUntil([&] { return products.heldCount() > 0; }, slowRunMs));
    const int told = int(notices.size());
    page.reset();
    products.setHoldReplies(false);
    products.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }, slowRunMs));
    const QList<InventoryItem> items = stored();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Windex Original"));
    ASSERT_EQ(items[0].photos.size(), 1);
    EXPECT_TRUE(QFile::exists(items[0].photos[0]));
    EXPECT_EQ(afterSave, 0);
    EXPECT_EQ(int(notices.size()), told);
    EXPECT_TRUE(failures.isEmpty());
}
