// The inventory page's product scan: scanner, lookup, product photo, "Barcode Scanned", the new
// item and the automatic cleaning-supplies workbook.

#include "core/inventory/inventory_excel_export_service.h"
#include "core/inventory/inventory_export.h"
#include "core/inventory/inventory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "core/ui/next_turn.h"
#include "features/inventory/inventory_center_page_state.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_on_worker.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

// Starts the scan coroutine and returns at once; the task is not awaited, so its outcome reaches
// the user through notices and scanFailed.
void InventoryCenterPageState::scanProduct()
{
    scanAndAddCleaningProduct();
}

// Runs one scan from barcode to stored item: read the code, look the product up, photograph it if
// the lookup has no picture, let the user confirm the draft, save, then reload and export. The
// page can be closed or destroyed at each co_await, so the guarded pointer is tested before a
// member is used again, and m_shown before anything more is shown.
QCoro::Task<void> InventoryCenterPageState::scanAndAddCleaningProduct()
{
    QPointer<InventoryCenterPageState> self(this);
    const std::optional<QString> scanned = co_await scanBarcodeLive();
    if (!scanned || scanned->trimmed().isEmpty())
        co_return;
    const QString code = *scanned;
    // The id is made before there is an item, because a product photo is copied or downloaded
    // under it. The item must be saved with this same id.
    const QString id = InventoryItem::newId();
    if (!self || !m_shown)
        co_return;
    const AppStrings strings = stringsOf();
    std::optional<QString> photo; // the product photo's copy in the item's folder
    bool stored = false;
    std::optional<QString> failure;
    try {
        showNotice(strings.invLookingUpProduct());
        const std::optional<BarcodeProductResult> result =
            co_await BarcodeProductService::instance().lookup(code);
        if (!self || !m_shown)
            co_return;
        const std::optional<QString> pictureUrl = result ? result->imageUrl : std::nullopt;
        // The camera is used only when the lookup has no picture address, which includes a product
        // that was not found. So `photo` and a downloaded picture never both exist, and the item
        // ends up with one photo or none.
        if (!pictureUrl) {
            const std::optional<QString> taken = co_await captureCleaningProductPhoto();
            if (!self || !m_shown)
                co_return;
            if (taken)
                photo = co_await InventoryService::instance().copyPhoto(id, *taken);
            // The page may have closed during the copy: its copy of the photo goes with it.
            if (!self || !m_shown) {
                deleteTemporaryPhoto(photo);
                co_return;
            }
            // The page keeps the path of the copy while the confirmation dialog is open; it is
            // cleared when the dialog gives no draft and once the item is saved.
            m_pendingPhoto = photo;
        }
        const std::optional<ScannedInventoryDraft> draft =
            co_await showBarcodeProductDialog(result, code, photo);
        // No draft means the dialog was cancelled or the page was closed or destroyed. The copied
        // photo belongs to no item then and is deleted in each case; only the member needs the
        // page to be alive.
        if (!draft) {
            if (self)
                m_pendingPhoto.reset();
            deleteTemporaryPhoto(photo);
            co_return;
        }
        // From here to the end of the save no member of the page is used, so an item the user has
        // confirmed is stored even if the page closes during the download. One clock reading
        // serves both timestamps, so a new item has equal createdAt and updatedAt.
        const QDateTime now = Environment::current().clock().now();
        QStringList photos;
        if (pictureUrl) {
            const std::optional<QString> downloaded =
                co_await InventoryService::instance().downloadPhoto(id, *pictureUrl);
            // A picture that could not be downloaded does not stop the save; the item is then
            // stored without a photo.
            if (downloaded)
                photos.append(*downloaded);
        }
        if (photo)
            photos.append(*photo);
        InventoryItem item;
        item.id = id;
        item.inventoryType = InventoryItem::CleaningSupplies;
        item.name = draft->name;
        item.description = draft->description;
        item.category = draft->category.isEmpty() ? InventoryItem::CleaningSupplies : draft->category;
        item.brand = draft->brand;
        item.quantity = draft->quantity;
        item.unit = draft->unit.isEmpty() ? QStringLiteral("each") : draft->unit;
        item.location = draft->location;
        item.status = QStringLiteral("In Stock");
        item.notes = draft->notes;
        item.photos = photos;
        // For a scanned product this field holds the barcode itself, already trimmed by
        // scanBarcodeLive.
        item.scannedText = code;
        item.createdAt = now;
        item.updatedAt = now;
        const bool synced = co_await InventoryService::instance().save(item);
        // Set directly after the save, because the cleanup at the end relies on it: an exception
        // from the reload or a later step must not delete a photo the stored item refers to.
        stored = true;
        if (self)
            m_pendingPhoto.reset();
        // The page first: a page closed during the save is freed memory.
        if (self && m_afterScanSave)
            m_afterScanSave();
        if (!self)
            co_return;
        // The reload comes before the export, since the workbook is built from m_items. Both also
        // run for a page that is closed but still alive; only the notice needs it shown.
        co_await load();
        if (!self)
            co_return;
        const std::optional<QString> workbook = co_await createAutomaticExcelExport();
        if (!self || !m_shown)
            co_return;
        // Without a workbook the sentence gives the amount added instead, so a failed export still
        // reports the item as added.
        QString text = workbook ? strings.invAddedWithExcel().arg(item.name)
                                : strings.invAddedQuantity().arg(
                                      item.name, InventoryExport::quantityText(item.quantity), item.unit);
        // A retry is promised only for an item still queued; a refused one is named with the reason.
        const auto refused = m_parked.constFind(item.id);
        if (SaasRuntime::cloudReady() && !synced)
            text += QLatin1Char(' ') + // the table keeps no edge spaces
                    (refused != m_parked.constEnd() ? notSharedSentence(item, *refused)
                                                    : strings.invCloudRetrySuffix());
        showNotice(text);
    } catch (const std::exception& error) {
        // Only the text is kept here. The photo is cleaned up after the try block whether or not
        // the page still exists, and the signal is sent only if it does and is shown.
        failure = withoutExceptionWord(errorText(error));
    }
    if (!failure)
        co_return;
    // A stored item keeps its photo whatever failed after it.
    if (!stored)
        deleteTemporaryPhoto(photo);
    if (!self || !m_shown)
        co_return;
    emit scanFailed(*failure);
}

// Returns the trimmed code, or nothing when the page is closed, the cameras cannot be listed,
// there is none, or the scanner closes with a blank code.
QCoro::Task<std::optional<QString>> InventoryCenterPageState::scanBarcodeLive()
{
    if (!m_shown)
        co_return std::nullopt;
    const AppStrings strings = stringsOf();
    QList<CameraInfo> cameras;
    const PageWork how{.busy = false, .asNotice = true, .failure = strings.invScannerFailed()};
    const auto list = [&]() -> QCoro::Task<void> {
        cameras = co_await Environment::current().camera().listCameras();
    };
    if (!co_await work(list, how) || !m_shown)
        co_return std::nullopt;
    if (cameras.isEmpty()) {
        showNotice(strings.fdNoCamera());
        co_return std::nullopt;
    }
    // The desktop camera layer tells no facing side: the first camera listed is used.
    const CameraInfo camera = cameras.first();
    QPointer<InventoryCenterPageState> self(this);
    // The dialog opens on the next turn of the event loop, once the wait for its result is set.
    QTimer::singleShot(0, this, [this, camera] { emit scannerRequested(camera.id, camera.name); });
    // Marks that one answer is expected. It is set before this coroutine suspends, while the
    // scanner request waits for the next turn, so scannerClosed cannot find it unset.
    m_awaitingScanner = true;
    auto answer = qCoro(this, &InventoryCenterPageState::scannerFinished);
    const QString code = co_await answer;
    // The wait ends from within the emit in scannerClosed; going on a turn later lets that call
    // finish first. The page may go in between, hence the check after it.
    co_await NextTurn();
    if (!self || !m_shown || code.trimmed().isEmpty())
        co_return std::nullopt;
    co_return code.trimmed();
}

void InventoryCenterPageState::scannerClosed(const QString& code)
{
    // Takes the flag and clears it in one step, so only the first close of a scan is passed on. A
    // dialog that reports its code and then reports closing again has the second call ignored.
    if (!std::exchange(m_awaitingScanner, false))
        return;
    emit scannerFinished(code);
}

QCoro::Task<std::optional<QString>> InventoryCenterPageState::captureCleaningProductPhoto()
{
    const AppStrings strings = stringsOf();
    StillCamera::Words words{.noCamera = strings.fdNoCamera(),
                             .openFailed = strings.piCameraFailed(),
                             .pictureFailed = strings.cameraCaptureFailed()};
    const StillCamera::Notice notice = [this](const QString& text) { showNotice(text); };
    // Reads m_shown each time it is called, so a page closed while the camera is open is noticed
    // during the capture.
    const StillCamera::StillWanted wanted = [this] { return m_shown; };
    co_return co_await m_productCamera.take(CameraPreset::High, std::move(words), notice, wanted);
}

QSizeF InventoryCenterPageState::productPreviewSize(qreal width, qreal height) const
{
    return StillCamera::previewSize(width, height, 760, 0.52, 300, 480);
}

// Puts a dialog state in m_productDialog for the view to show, waits for its finished signal and
// returns the confirmed draft, or nothing on cancel or a closed page. The arguments are taken by
// value because they move into the dialog state.
QCoro::Task<std::optional<ScannedInventoryDraft>>
InventoryCenterPageState::showBarcodeProductDialog(std::optional<BarcodeProductResult> result, QString code,
                                                   std::optional<QString> photo)
{
    if (!m_shown)
        co_return std::nullopt;
    QPointer<InventoryCenterPageState> self(this);
    m_productDialog =
        std::make_unique<BarcodeProductDialogState>(std::move(result), std::move(code), std::move(photo));
    BarcodeProductDialogState* const dialog = m_productDialog.get();
    emit productDialogChanged();
    auto answer = qCoro(dialog, &BarcodeProductDialogState::finished);
    const bool confirmed = co_await answer;
    co_await NextTurn();
    if (!self || !m_shown)
        co_return std::nullopt;
    const std::optional<ScannedInventoryDraft> draft = confirmed ? dialog->result() : std::nullopt;
    // The draft is read above, before the dialog is let go. Only the dialog this call opened is
    // taken down; if the member holds another by now, that one stays. Moving it out before the
    // signal means handlers already find m_productDialog empty.
    if (m_productDialog.get() == dialog) {
        // Let go once the dialog's own handlers are done.
        std::unique_ptr<BarcodeProductDialogState> closing = std::move(m_productDialog);
        emit productDialogChanged();
        closing.release()->deleteLater();
    }
    co_return draft;
}

// Works from the path alone, since it is also called after the page is gone. No path, an empty one
// or a file already removed is simply ignored.
void InventoryCenterPageState::deleteTemporaryPhoto(const std::optional<QString>& path)
{
    if (path && !path->isEmpty() && QFile::exists(*path))
        QFile::remove(*path);
}

QString InventoryCenterPageState::automaticExportPath()
{
    const QDir folder(
        QDir(Environment::current().documentsDir()).filePath(QStringLiteral("Vantorel/inventory_exports")));
    return folder.filePath(
        InventoryExport::fileName(InventoryItem::CleaningSupplies, QStringLiteral("xlsx")));
}

// Writes a workbook of all cleaning supplies in m_items, not just the scanned one. It returns the
// path, or nothing when there are no supplies, the folder cannot be made or a step throws.
QCoro::Task<std::optional<QString>> InventoryCenterPageState::createAutomaticExcelExport()
{
    QList<InventoryItem> supplies;
    for (const InventoryItem& item : std::as_const(m_items)) {
        if (item.inventoryType == InventoryItem::CleaningSupplies)
            supplies.append(item);
    }
    if (supplies.isEmpty())
        co_return std::nullopt;
    const QString path = automaticExportPath();
    try {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            co_return std::nullopt;
        const DocumentOnDisk book = co_await InventoryExcelExportService::instance().build(supplies);
        // Written whole or not at all: a failed write keeps the previous workbook.
        std::function<bool()> save = [path, book] {
            DocumentFileWriter::write(path, book);
            return true;
        };
        co_await runOnWorker<bool>(std::move(save));
    } catch (const std::exception& error) {
        // A failed export is only logged: the item is already stored, and an exception passed on
        // would report the whole scan as failed.
        qCWarning(lcPageWork).noquote()
            << "The automatic inventory workbook was not written:" << errorText(error);
        co_return std::nullopt;
    }
    co_return path;
}
