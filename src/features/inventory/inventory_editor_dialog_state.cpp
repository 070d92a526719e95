/*
 * Holds the item editor's form: it is filled from an existing item or for a new one, takes photos,
 * reads label text from them, and builds the item handed over on save. The photo and label steps
 * are coroutines that ask the view a question by signal and then wait for the matching answer
 * method to emit another signal. A flag per question marks that an answer is due, and m_shown
 * tells every resumed step whether the editor is still open. open() comes first; close() answers
 * whatever is still waiting, so that no coroutine is left hanging.
 */
#include "inventory_editor_dialog_state.h"

#include "core/inventory/inventory_service.h"
#include "core/inventory/inventory_terms.h"
#include "core/inventory/label_ocr_service.h"
#include "core/localization/app_strings.h"
#include "core/localization/choice_items.h"
#include "core/ui/next_turn.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>
#include <QUrl>

#include <cmath>
#include <utility>

namespace {

// Asks on the next turn of the event loop, once the wait for the answer is set.
void askEditorLater(QObject* state, std::function<void()> ask)
{
    // A zero timer fires only after the caller returns to the event loop, by which time its flag
    // is set and its wait is connected. Emitted directly, a view answering at once would find the
    // flag still false and its answer would be dropped. With state as the context, the question is
    // discarded if the editor is destroyed first.
    QTimer::singleShot(0, state, std::move(ask));
}

} // namespace

InventoryEditorDialogState::InventoryEditorDialogState(QObject* parent) : PageState(parent)
{
    m_status = SupplyStatuses.first();
    connect(&m_camera, &StillCamera::changed, this, &InventoryEditorDialogState::changed);
}

InventoryEditorDialogState::~InventoryEditorDialogState()
{
    // Ends the waits while the members they use still exist.
    close();
}

// Without an item, only the type, unit and status are set here; the other fields keep what they
// held.
void InventoryEditorDialogState::open(std::optional<InventoryItem> item, const QString& inventoryType)
{
    m_item = std::move(item);
    m_type = inventoryType.isEmpty() ? InventoryItem::CleaningSupplies : inventoryType;
    const AppStrings strings = stringsOf();
    m_unit = InventoryTerms::shown(QStringLiteral("each"), strings);
    if (m_item) {
        const InventoryItem& i = *m_item;
        m_name = i.name;
        m_description = i.description;
        // Category and unit are edited in the user's language and turned back by build(). The
        // status stays in its stored form and is translated only for display.
        m_category = InventoryTerms::shown(i.category, strings);
        m_brand = i.brand;
        m_model = i.model;
        m_serial = i.serialNumber;
        m_assetTag = i.assetTag;
        m_quantity = quantityText(i.quantity);
        m_unit = InventoryTerms::shown(i.unit, strings);
        m_location = i.location;
        m_notes = i.notes;
        m_status = i.status;
        m_scannedText = i.scannedText;
        m_photos = i.photos;
    } else {
        // The choices depend on the inventory type, so m_type must be set before this.
        m_status = statusChoices().first();
    }
    emit changed();
}

QString InventoryEditorDialogState::inventoryType() const
{
    // An edited item's own type wins over the type given to open().
    return m_item ? m_item->inventoryType : m_type;
}

bool InventoryEditorDialogState::isTool() const
{
    return inventoryType().contains(QLatin1String("Maintenance"));
}

QString InventoryEditorDialogState::title() const
{
    const AppStrings strings = stringsOf();
    return editing() ? strings.invEditorEditTitle() : strings.invEditorAddTitle();
}

void InventoryEditorDialogState::setName(const QString& text)
{
    // Equal text stops here, so a field writing back the value it was just given does not set off
    // another change.
    if (m_name == text)
        return;
    m_name = text;
    emit changed();
}

void InventoryEditorDialogState::setNotes(const QString& text)
{
    if (m_notes == text)
        return;
    m_notes = text;
    emit changed();
}

QString InventoryEditorDialogState::shownStatus() const
{
    const QStringList choices = statusChoices();
    // A status outside the choices is only displayed as the first one; m_status is untouched, and
    // build() stores it as it is unless the user picks another.
    return choices.contains(m_status) ? m_status : choices.first();
}

QVariantList InventoryEditorDialogState::statusItems() const
{
    const AppStrings strings = stringsOf();
    return choiceItems(statusChoices(),
                       [&strings](const QString& value) { return InventoryTerms::shown(value, strings); });
}

QString InventoryEditorDialogState::statusLabel() const
{
    const AppStrings strings = stringsOf();
    return isTool() ? strings.invEquipmentStatus() : strings.invStockStatus();
}

QStringList InventoryEditorDialogState::photoUrls() const
{
    QStringList urls;
    // Keeps the order of m_photos, so a position in this list is the index removePhoto() expects.
    for (const QString& photo : m_photos)
        urls.append(QUrl::fromLocalFile(photo).toString());
    return urls;
}

QString InventoryEditorDialogState::photoCountText() const
{
    const AppStrings strings = stringsOf();
    // Only a count of exactly 1 takes the singular sentence; 0 takes the plural.
    return (m_photos.size() == 1 ? strings.invOnePhoto() : strings.invPhotos()).arg(m_photos.size());
}

void InventoryEditorDialogState::pickStatus(const QString& status)
{
    m_status = status.isEmpty() ? statusChoices().first() : status;
    emit changed();
}

void InventoryEditorDialogState::removePhoto(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    // Only the list changes: the copied file stays where it was put.
    m_photos.removeAt(index);
    emit changed();
    emit photosEdited();
}

void InventoryEditorDialogState::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit changed();
}

// ---- photos ---------------------------------------------------------------------------------

void InventoryEditorDialogState::addPhoto(bool scan)
{
    // The returned task is dropped on purpose: the coroutine runs on without an owner.
    runAddPhoto(scan);
}

QCoro::Task<void> InventoryEditorDialogState::runAddPhoto(bool scan)
{
    // The editor may be destroyed during any wait, so self is tested before m_shown, which is
    // itself a member.
    QPointer<InventoryEditorDialogState> self(this);
    askEditorLater(this, [this] { emit photoSourceRequested(); });
    m_askingSource = true;
    auto answer = qCoro(this, &InventoryEditorDialogState::photoSourceChosen);
    const QString source = co_await answer;
    // The answer comes from inside an emit, possibly one made by the destructor through close().
    // Going on a turn later lets that call finish, so self is then null if the editor is gone.
    co_await NextTurn();
    if (!self || !m_shown)
        co_return;
    std::optional<QString> path;
    if (source == TakePhoto)
        path = co_await captureImage();
    else if (source == ChoosePhoto)
        path = co_await pickImage();
    // Any other source, such as the empty one sent by close(), leaves path unset and ends here.
    if (!self || !m_shown || !path)
        co_return;
    // In add mode each photo gets a folder of its own, named when it is added; the item keeps
    // these paths under its later identifier.
    const QString folder =
        m_item ? m_item->id
               : QStringLiteral("draft-") +
                     QString::number(Environment::current().clock().now().toMSecsSinceEpoch());
    QString copied;
    const auto copy = [&]() -> QCoro::Task<void> {
        copied = co_await InventoryService::instance().copyPhoto(folder, *path);
    };
    const PageWork how{.busy = false, .asNotice = true};
    if (!co_await work(copy, how) || !m_shown)
        co_return;
    // The copy's path is kept, not that of the picture chosen or taken.
    m_photos.append(copied);
    emit changed();
    emit photosEdited();
    if (scan)
        co_await runOcr(copied);
}

QCoro::Task<std::optional<QString>> InventoryEditorDialogState::captureImage()
{
    const AppStrings strings = stringsOf();
    StillCamera::Words words{.noCamera = strings.piNoCamera(),
                             .openFailed = strings.piCameraFailed(),
                             .pictureFailed = strings.cameraCaptureFailed()};
    const StillCamera::Notice notice = [this](const QString& text) { showNotice(text); };
    const StillCamera::StillWanted wanted = [this] { return m_shown; };
    co_return co_await m_camera.take(CameraPreset::Medium, std::move(words), notice, wanted);
}

QCoro::Task<std::optional<QString>> InventoryEditorDialogState::pickImage()
{
    const AppStrings strings = stringsOf();
    OpenFileRequest request{.title = strings.invChoosePhoto(),
                            .nameFilters = {strings.invImageFilter()},
                            .folder = {},
                            .startIn = OpenFileRequest::Start::Pictures};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // A cancelled dialog and an empty path both count as no photo.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

QSizeF InventoryEditorDialogState::previewSize(qreal width, qreal height) const
{
    return StillCamera::previewSize(width, height, 680, 0.5, 280, 410);
}

// ---- label text -----------------------------------------------------------------------------

void InventoryEditorDialogState::scanExistingPhoto()
{
    runScanExistingPhoto();
}

QCoro::Task<void> InventoryEditorDialogState::runScanExistingPhoto()
{
    // With no photo yet, adding one with scan set leads on to runOcr() by itself; otherwise the
    // photo added last is read.
    if (m_photos.isEmpty())
        co_await runAddPhoto(true);
    else
        co_await runOcr(m_photos.last());
}

// The path is taken by value, since m_photos may change while the reading is awaited.
QCoro::Task<void> InventoryEditorDialogState::runOcr(QString path)
{
    QPointer<InventoryEditorDialogState> self(this);
    setScanning(true);
    std::optional<QString> failure;
    try {
        const QString read = co_await LabelOcrService::instance().recognizeText(path);
        if (!self || !m_shown)
            co_return;
        // Set before the user decides: the text read replaces the former one (also a barcode).
        const QString text = read.trimmed();
        m_scannedText = text;
        emit changed();
        if (!text.isEmpty()) {
            askEditorLater(this, [this, text] { emit ocrResultRequested(text); });
            m_offeringResult = true;
            auto closed = qCoro(this, &InventoryEditorDialogState::ocrResultClosed);
            co_await closed;
            co_await NextTurn();
        } else {
            askEditorLater(this, [this] { emit ocrSetupRequested(); });
            m_offeringSetup = true;
            auto closed = qCoro(this, &InventoryEditorDialogState::ocrSetupClosed);
            co_await closed;
            co_await NextTurn();
        }
    } catch (const std::exception& error) {
        // Only kept here; it is shown below, once the editor is known to be still open.
        failure = withoutExceptionWord(errorText(error));
    }
    if (!self || !m_shown)
        co_return;
    if (failure)
        showNotice(*failure);
    setScanning(false);
}

void InventoryEditorDialogState::choosePhotoSource(const QString& source)
{
    // Taking the flag down with the test makes the first answer count and ignores later ones, such
    // as a dialog's closing after a choice was made.
    if (!std::exchange(m_askingSource, false))
        return;
    emit photoSourceChosen(source);
}

void InventoryEditorDialogState::closeOcrResult(bool use)
{
    if (!std::exchange(m_offeringResult, false))
        return;
    // The fields are filled before the signal lets runOcr() go on.
    if (use && m_shown)
        useInItem(m_scannedText);
    emit ocrResultClosed();
}

void InventoryEditorDialogState::closeOcrSetup(bool enterManually)
{
    if (!std::exchange(m_offeringSetup, false))
        return;
    emit ocrSetupClosed();
    if (enterManually && m_shown)
        askEditorLater(this, [this] { emit manualTextRequested(m_scannedText); });
}

void InventoryEditorDialogState::closeManualText(bool use, const QString& text)
{
    // Cancelling keeps the former text, while confirming a blank one clears it.
    if (!use || !m_shown)
        return;
    m_scannedText = text.trimmed();
    emit changed();
}

QString InventoryEditorDialogState::firstLine(const QString& text)
{
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

void InventoryEditorDialogState::useInItem(const QString& text)
{
    // Only blank fields are filled, so nothing typed is overwritten. For "Drill X\nSN 4" a blank
    // name becomes "Drill X", and blank notes get the heading followed by both lines.
    const QString line = firstLine(text);
    if (m_name.trimmed().isEmpty() && !line.isEmpty())
        m_name = line.left(NameLimit);
    if (m_notes.trimmed().isEmpty())
        m_notes = QStringLiteral("Scanned label/text:\n") + text;
    emit changed();
}

// ---- save -----------------------------------------------------------------------------------

QString InventoryEditorDialogState::quantityText(double quantity)
{
    // Whole numbers lose their decimals: 12.0 gives "12", while 2.5 gives "2.5". The size limit
    // keeps the cast within qint64, and the finite test comes first so that infinity never reaches
    // it.
    if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::abs(quantity) < 1e15)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

InventoryItem InventoryEditorDialogState::build() const
{
    // Read once, so a new item's creation and update times are equal.
    const QDateTime now = Environment::current().clock().now();
    InventoryItem item;
    item.id = m_item ? m_item->id : InventoryItem::newId();
    item.inventoryType = inventoryType();
    item.name = m_name.trimmed();
    item.description = m_description.trimmed();
    const AppStrings strings = stringsOf();
    item.category = InventoryTerms::stored(m_category, strings);
    item.brand = m_brand.trimmed();
    item.model = m_model.trimmed();
    item.serialNumber = m_serial.trimmed();
    item.assetTag = m_assetTag.trimmed();
    bool ok = false;
    const double quantity = m_quantity.trimmed().toDouble(&ok);
    item.quantity = ok && std::isfinite(quantity) ? quantity : 0;
    const QString unit = InventoryTerms::stored(m_unit, strings);
    item.unit = unit.isEmpty() ? QStringLiteral("each") : unit;
    item.location = m_location.trimmed();
    item.notes = m_notes.trimmed();
    item.status = m_status;
    item.photos = m_photos;
    item.scannedText = m_scannedText.trimmed();
    item.createdAt = m_item ? m_item->createdAt : now;
    item.updatedAt = now;
    return item;
}

void InventoryEditorDialogState::save()
{
    if (!m_shown)
        return;
    // Stored before the signal, so that a handler of saved() finds the finished item.
    m_result = build();
    emit saved();
}

void InventoryEditorDialogState::close()
{
    if (!m_shown)
        return;
    // Cleared before the answers below, so that the steps they wake see a closed editor and stop.
    // It also makes a second call, such as the destructor's, do nothing.
    m_shown = false;
    // Waits still running end here and change nothing.
    choosePhotoSource(QString());
    closeOcrResult(false);
    closeOcrSetup(false);
    m_camera.dismiss();
}
