/*
 * Runs the inventory page: it reads the stored items, narrows them to one type and a search text,
 * and feeds the card model. A read goes from load() through apply(), which replaces the items, the
 * parked reasons and the search texts together, to rebuild(), which fills the model. Adding,
 * editing and deleting pass through storeWrite(), which writes, reloads and then warns if the
 * cloud did not take the change. start() must run once to begin the first read and the realtime
 * watch. Exports take the current tab's items straight from the loaded list, not from the model.
 */
#include "inventory_center_page_state.h"

#include "core/inventory/inventory_excel_export_service.h"
#include "core/inventory/inventory_export.h"
#include "core/inventory/inventory_pdf_export_service.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/inventory_terms.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "core/shared_list.h"
#include "core/text/search_text.h"
#include "features/inventory/inventory_editor_dialog_state.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QFileInfo>
#include <QUrl>

namespace {

QVariantMap inventoryFact(const QString& icon, const QString& text)
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
}

// The fields a search looks through, joined by one space so a query may run across two of them.
QString searchable(const InventoryItem& item)
{
    return SearchText::folded(QStringList{item.name, item.category, item.brand, item.model, item.serialNumber,
                                          item.assetTag, item.location, item.status, item.notes,
                                          item.scannedText}
                                  .join(u' '));
}

QString typeIconOf(const QString& type)
{
    return type == InventoryItem::CleaningSupplies ? QStringLiteral("cleaning_services")
                                                   : QStringLiteral("handyman");
}

// The singular sentence is used for exactly 1, so 0 takes the plural one.
QString itemsCountText(qsizetype count)
{
    const AppStrings strings = stringsOf();
    return (count == 1 ? strings.invOneItem() : strings.invItems()).arg(count);
}

} // namespace

// ---- cards ----------------------------------------------------------------------------------

int InventoryItemListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant InventoryItemListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row past the end yields an empty value, so itemAt is not called out of
    // range.
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const InventoryItem& item = itemAt(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case NameRole:
        return item.name.isEmpty() ? stringsOf().invUnnamedItem() : item.name;
    case StatusRole:
        return InventoryTerms::shown(item.status, stringsOf());
    case StatusColorRole:
        // Colours go by the stored status, while StatusRole gives the translated one; passing the
        // translation here would turn a good item's colour into the bad one.
        return InventoryCenterPageState::statusColor(item.status);
    case AccentColorRole:
        return InventoryCenterPageState::accentColor(item.inventoryType);
    case TypeIconRole:
        return typeIconOf(item.inventoryType);
    case PhotoRole:
        // The first entry as a file; none when it names no file (a cloud reference, a file gone),
        // which the card shows as a picture that cannot be loaded.
        if (item.photos.isEmpty() || !QFileInfo(item.photos.first()).isFile())
            return QString();
        return QUrl::fromLocalFile(item.photos.first()).toString();
    // True even when PhotoRole is empty because the first entry names no local file; the two
    // together let a card tell "no photos" from "a photo that cannot be loaded".
    case HasPhotosRole:
        return !item.photos.isEmpty();
    case PhotoLineRole: {
        if (item.photos.isEmpty())
            return QString();
        const AppStrings strings = stringsOf();
        return (item.photos.size() == 1 ? strings.invOnePhoto() : strings.invPhotos())
            .arg(item.photos.size());
    }
    case FactsRole:
        return facts(item);
    case BarcodeScannedRole:
        return !item.scannedText.trimmed().isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> InventoryItemListModel::roleNames() const
{
    return {{IdRole, "itemId"},
            {NameRole, "name"},
            {StatusRole, "status"},
            {StatusColorRole, "statusColor"},
            {AccentColorRole, "accentColor"},
            {TypeIconRole, "typeIcon"},
            {PhotoRole, "photo"},
            {HasPhotosRole, "hasPhotos"},
            {PhotoLineRole, "photoLine"},
            {FactsRole, "facts"},
            {BarcodeScannedRole, "barcodeScanned"}};
}

void InventoryItemListModel::show(QList<InventoryItem> items)
{
    // Items are told apart by their id, not by their position or content, so an edited item still
    // counts as the same row.
    changeRows(m_shown, std::move(items), [](const InventoryItem& item) { return item.id; });
}

// The facts come in a fixed order. Quantity with unit is there for any item; the others are left
// out when their text is empty, so an item with just a location yields two facts.
QVariantList InventoryItemListModel::facts(const InventoryItem& item)
{
    const AppStrings strings = stringsOf();
    QVariantList list;
    if (!item.category.isEmpty())
        list.append(inventoryFact(QStringLiteral("category"), InventoryTerms::shown(item.category, strings)));
    list.append(inventoryFact(QStringLiteral("inventory_2"), InventoryExport::quantityText(item.quantity) +
                                                                 u' ' +
                                                                 InventoryTerms::shown(item.unit, strings)));
    if (!item.location.isEmpty())
        list.append(inventoryFact(QStringLiteral("place"), item.location));
    if (!item.brand.isEmpty())
        list.append(inventoryFact(QStringLiteral("sell"), item.brand));
    if (!item.model.isEmpty())
        list.append(inventoryFact(QStringLiteral("memory"), item.model));
    return list;
}

// ---- page -----------------------------------------------------------------------------------

InventoryCenterPageState::InventoryCenterPageState(QObject* parent) : PageState(parent), m_list(this) {}

InventoryCenterPageState::~InventoryCenterPageState()
{
    // A scan still running stops at its next step.
    m_shown = false;
    scannerClosed(QString());
    deleteTemporaryPhoto(m_pendingPhoto);
    m_productDialog.reset();
    m_productCamera.dismiss();
    // The watch exists only after start(). It was given a reload of this page, so it is shut down
    // before the page's members go.
    if (m_watch)
        m_watch->dispose();
}

void InventoryCenterPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The type set beforehand picks the first tab. An unknown type has index -1, which max() turns
    // into tab 0.
    m_tab = std::max(0, int(Types.indexOf(m_inventoryType)));
    emit listChanged();
    // Changes in the watched tables lead back to load(). The watch is started ahead of the first
    // read; in the reverse order a change falling between the two could go unnoticed.
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        WatchedTables, OrganizationRealtimeWatch::reloadOf(this, &InventoryCenterPageState::load),
        m_watchTimers);
    m_watch->start();
    reload();
}

void InventoryCenterPageState::reload()
{
    load();
}

// Reads the whole list and replaces what the page holds. Several loads may overlap, from the
// watch, a write or a manual reload, and the mark decides whose answer counts.
QCoro::Task<void> InventoryCenterPageState::load()
{
    // Taken before the wait, so that after it readHolds can tell whether a later load has begun.
    // Taken afterwards, it could not show that this answer is outdated.
    const quint64 mark = readStarted();
    // The store answers its local list on cloud problems; a list it cannot read at all shows
    // as none.
    const auto read = [] { return InventoryService::instance().listing(); };
    const InventoryService::Listing none;
    std::optional<InventoryService::Listing> listed = co_await readOr(none, read);
    if (!listed || !readHolds(mark))
        co_return; // the page is gone, or a later load owns it
    readShown();
    apply(std::move(*listed));
}

// Installs a finished read. m_searchable runs parallel to m_items, one text per item at the same
// index, so the two must be replaced together and before rebuild() uses them.
void InventoryCenterPageState::apply(InventoryService::Listing listed)
{
    m_items = std::move(listed.items);
    m_parked = std::move(listed.parked);
    m_sharingProblem = notSharedSentences(m_items, m_parked, &InventoryCenterPageState::notSharedSentence);
    m_searchable.clear();
    m_searchable.reserve(m_items.size());
    for (const InventoryItem& item : std::as_const(m_items))
        m_searchable.append(searchable(item));
    if (m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
    rebuild();
    // Emitted last, when the model and the sharing problem already reflect the new list.
    emit loaded();
}

// Recomputes the shown cards from the items in memory, without a new read. It runs after a load, a
// change of tab and a change of search text.
void InventoryCenterPageState::rebuild()
{
    const QString type = currentType();
    // The query is folded the same way as the item texts, since both sides of the match must be in
    // one form. Outer spaces are dropped first, so a stray blank at the end does not hide items.
    const QString query = SearchText::folded(m_search.trimmed());
    // The index i is the position in m_items, not in the filtered result: if items 0 and 2 are of
    // the current type, item 2 is still tested against m_searchable[2].
    m_list.show(keptEntries(m_items, [&](const InventoryItem& item, qsizetype i) {
        return item.inventoryType == type && SearchText::matches(m_searchable[i], query);
    }));
    emit listChanged();
}

// Reads back what the cards show, so tab and search text both apply, in the cards' order.
QList<InventoryItem> InventoryCenterPageState::filtered() const
{
    QList<InventoryItem> shown;
    for (int row = 0; row < m_list.rowCount(); ++row)
        shown.append(m_list.itemAt(row));
    return shown;
}

// Takes effect in start(), which turns it into a tab; setting it later leaves the current tab
// alone.
void InventoryCenterPageState::setInventoryType(const QString& type)
{
    if (m_inventoryType == type)
        return;
    m_inventoryType = type;
    emit setupChanged();
}

void InventoryCenterPageState::setCurrentTab(int tab)
{
    // Out-of-range tabs are pulled to the nearest valid one, so -1 becomes 0 and the type lookup
    // stays inside Types.
    tab = std::clamp(tab, 0, int(Types.size()) - 1);
    if (m_tab == tab)
        return;
    m_tab = tab;
    // rebuild() also emits listChanged, so the new tab needs no signal of its own here.
    rebuild();
}

QString InventoryCenterPageState::typeTitle() const
{
    const AppStrings strings = stringsOf();
    // Relies on cleaning supplies being the first entry of Types; reordering that list would put
    // the wrong title above the cards.
    return m_tab == 0 ? strings.invCleaningSupplies() : strings.invMaintenanceToolsEquipment();
}

void InventoryCenterPageState::setSearchText(const QString& text)
{
    if (m_search == text)
        return;
    m_search = text;
    rebuild();
}

QString InventoryCenterPageState::countText() const
{
    return itemsCountText(shownCount());
}

// Matches the stored English statuses exactly. Any status not listed, an empty one included, gets
// the bad colour, so a new good or warning status has to be added here.
QColor InventoryCenterPageState::statusColor(const QString& status)
{
    if (status == QLatin1String("In Stock") || status == QLatin1String("Operational") ||
        status == QLatin1String("Good"))
        return GoodStatus;
    if (status == QLatin1String("Low Stock") || status == QLatin1String("Needs Repair"))
        return WarningStatus;
    return BadStatus;
}

QColor InventoryCenterPageState::accentColor(const QString& inventoryType)
{
    return inventoryType == InventoryItem::CleaningSupplies ? CleaningAccent : ToolsAccent;
}

// The pointer leads into m_items and is valid until the next apply() replaces the list. Do not
// keep it across a co_await; copy what is needed first.
const InventoryItem* InventoryCenterPageState::find(const QString& id) const
{
    for (const InventoryItem& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// ---- changes --------------------------------------------------------------------------------

void InventoryCenterPageState::addItem()
{
    // Cleaning supplies begin with a barcode scan, while the other type opens the empty editor.
    // scanRequested goes out before the scan starts.
    if (currentType() == InventoryItem::CleaningSupplies) {
        emit scanRequested();
        scanProduct();
    } else
        addItemManually();
}

void InventoryCenterPageState::addItemManually()
{
    // The empty id stands for a new item; prepareEditor reads it that way.
    emit editorRequested(QString(), currentType());
}

void InventoryCenterPageState::editItem(const QString& id)
{
    // The type comes from the item itself, not from the tab. An id that is no longer in the list
    // opens nothing.
    if (const InventoryItem* item = find(id))
        emit editorRequested(id, item->inventoryType);
}

void InventoryCenterPageState::prepareEditor(InventoryEditorDialogState* form, const QString& id,
                                             const QString& type) const
{
    if (!form)
        return;
    // The form gets its own copy of the item, so a reload while it is open does not disturb it.
    // Without a matching item it opens as for a new one, with the given type.
    const InventoryItem* item = id.isEmpty() ? nullptr : find(id);
    form->open(item ? std::optional<InventoryItem>(*item) : std::nullopt, type);
}

void InventoryCenterPageState::editorSaved(InventoryEditorDialogState* form)
{
    // A form without a result was closed without saving, so there is nothing to write.
    if (!form || !form->result())
        return;
    const InventoryItem item = *form->result();
    if (form->editing())
        saveEdited(item.id, item);
    else
        saveAdded(item);
}

// The item is taken by value because the coroutine outlives the caller's variable. Its type is set
// from the tab open at the moment of saving, before any wait, so a later change of tab does not
// move it.
QCoro::Task<void> InventoryCenterPageState::saveAdded(InventoryItem item)
{
    const InventoryItem typed = item.copyWith(currentType());
    // The lambda borrows typed, which lives in this coroutine until storeWrite has finished; the
    // same holds for the writes in saveEdited and removeItem.
    const StoreWrite write = [&typed] { return InventoryService::instance().save(typed); };
    co_await storeWrite(write, typed.id);
}

QCoro::Task<void> InventoryCenterPageState::saveEdited(QString id, InventoryItem item)
{
    // The type is kept from the listed item, so an edit cannot move an item to the other tab. If a
    // reload has dropped the item meanwhile, the form's own type is used. The pointer is not
    // needed after this point, before the first wait.
    const InventoryItem* original = find(id);
    const QString type = original ? original->inventoryType : item.inventoryType;
    const InventoryItem edited = item.copyWith(type, Environment::current().clock().now());
    const StoreWrite write = [&edited] { return InventoryService::instance().save(edited); };
    co_await storeWrite(write, edited.id);
}

QString InventoryCenterPageState::deleteQuestion(const QString& id) const
{
    const InventoryItem* item = find(id);
    return stringsOf().invDeleteQuestion().arg(item ? item->name : QString(),
                                               item ? item->inventoryType : currentType());
}

void InventoryCenterPageState::remove(const QString& id)
{
    removeItem(id);
}

QCoro::Task<void> InventoryCenterPageState::removeItem(QString id)
{
    const StoreWrite write = [&id] { return InventoryService::instance().remove(id); };
    co_await storeWrite(write, id);
}

// The common path of saving and deleting. Two results are kept apart: written says that the store
// operation went through, synced is the answer of the write itself about the cloud. A failed write
// ends here without a reload, leaving the list as it was.
QCoro::Task<void> InventoryCenterPageState::storeWrite(const StoreWrite& write, QString id)
{
    bool synced = false;
    // work() is handed a task without a value, so the answer is passed out through synced.
    const auto store = [&]() -> QCoro::Task<void> { synced = co_await write(); };
    const PageWork how{.busy = false, .asNotice = true};
    const bool written = co_await work(store, how);
    if (!written)
        co_return;
    QPointer<InventoryCenterPageState> self(this);
    // The reload comes before the warning because apply() brings in the parked reasons; warning
    // first would search the reasons of the previous read.
    co_await load();
    // The page may be gone once the reload returns, so it is checked before its members are used.
    if (self)
        warnIfCloudSyncFailed(synced, id);
}

void InventoryCenterPageState::warnIfCloudSyncFailed(bool result, const QString& id)
{
    // With no cloud ready, a change kept on this device is the normal outcome and deserves no
    // warning.
    if (result || !SaasRuntime::cloudReady())
        return;
    showNotice(notSyncedSentence(id));
}

QString InventoryCenterPageState::notSyncedSentence(const QString& id) const
{
    const auto reason = m_parked.constFind(id);
    const InventoryItem* item = find(id);
    // The specific sentence needs both a parked reason and the item, for its name. If either is
    // missing, as for an item that has left the list, the general "saved locally" sentence is
    // used.
    if (reason != m_parked.constEnd() && item)
        return notSharedSentence(*item, *reason);
    return stringsOf().invSavedLocally();
}

QString InventoryCenterPageState::notSharedSentence(const InventoryItem& item, const QString& reason)
{
    const AppStrings s = stringsOf();
    // A name of blanks alone would show as empty quotes, so the id takes its place: a blank item
    // with id 42 is called "42".
    const QString name = QStringLiteral("\"%1\"").arg(item.name.trimmed().isEmpty() ? item.id : item.name);
    return s.invNotShared().arg(name, s.failure(reason));
}

// ---- exports --------------------------------------------------------------------------------

std::optional<QList<InventoryItem>> InventoryCenterPageState::itemsForExport()
{
    // Before the first read the page holds no list to export, not an empty one.
    if (!shownHolds())
        return std::nullopt;
    // The whole tab is exported: the search text is not applied, so an item hidden by a search is
    // still in the file.
    const QString type = currentType();
    QList<InventoryItem> items;
    for (const InventoryItem& item : std::as_const(m_items)) {
        if (item.inventoryType == type)
            items.append(item);
    }
    // An empty tab is explained by a notice, whereas a list not read yet returns silently above.
    // Callers just stop on nullopt in both cases.
    if (items.isEmpty()) {
        showNotice(stringsOf().invNothingToExport());
        return std::nullopt;
    }
    return items;
}

void InventoryCenterPageState::exportExcel()
{
    runExcelExport();
}

void InventoryCenterPageState::exportPdf()
{
    runPdfExport();
}

QCoro::Task<void> InventoryCenterPageState::runExcelExport()
{
    // A copy taken before any wait: a reload or change of tab while the document is being saved
    // does not alter what is written.
    const std::optional<QList<InventoryItem>> items = itemsForExport();
    if (!items)
        co_return;
    const AppStrings strings = stringsOf();
    DocumentSave words{.title = strings.invSaveExcelTitle(),
                       .suggestedName = InventoryExport::fileName(currentType(), QStringLiteral("xlsx")),
                       .saved = strings.invExcelCreated(),
                       .failed = strings.invExcelFailed(),
                       .extension = QStringLiteral("xlsx")};
    // The lambda borrows items, which stays alive in this coroutine until saveDocument has
    // finished.
    const auto build = [&items] { return InventoryExcelExportService::instance().build(*items); };
    co_await saveDocument(std::move(words), build);
}

QCoro::Task<void> InventoryCenterPageState::runPdfExport()
{
    const std::optional<QList<InventoryItem>> items = itemsForExport();
    if (!items)
        co_return;
    const AppStrings strings = stringsOf();
    // Kept in a variable because the builder runs later: reading the tab then could give a type
    // that no longer fits the items collected above.
    const QString type = currentType();
    // No extension is named here, so the default of DocumentSave applies, unlike the Excel export,
    // which sets its own.
    DocumentSave words{.title = strings.invSavePdfTitle(),
                       .suggestedName = InventoryExport::fileName(type, QStringLiteral("pdf")),
                       .saved = strings.invPdfCreated(),
                       .failed = strings.invPdfFailed()};
    const auto build = [&items, &type] { return InventoryPdfExportService::instance().build(*items, type); };
    co_await saveDocument(std::move(words), build);
}
