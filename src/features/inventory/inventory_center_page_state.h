#pragma once

#include "core/inventory/barcode_product_service.h"
#include "core/inventory/inventory_item.h"
#include "core/inventory/inventory_service.h"
#include "core/keyed_rows_model.h"
#include "core/page_state.h"
#include "core/ui/still_camera.h"
#include "features/inventory/barcode_product_dialog_state.h"
#include "features/inventory/inventory_editor_dialog_state.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OrganizationRealtimeWatch;
class TimerFactory;

// The item cards of the inventory page: the shown items, in the list's order.
class InventoryItemListModel : public KeyedRowsModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        StatusRole,
        StatusColorRole,
        AccentColorRole,
        TypeIconRole,
        PhotoRole,
        HasPhotosRole,
        PhotoLineRole,
        FactsRole,
        BarcodeScannedRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The items shown now: a search or tab removes and inserts cards.
    void show(QList<InventoryItem> items);
    const InventoryItem& itemAt(int row) const { return m_shown[row]; }

    // A card's small facts, in order: {icon, text}; the quantity always, the others when not empty.
    static QVariantList facts(const InventoryItem& item);

private:
    QList<InventoryItem> m_shown;
};

// The inventory center: the two inventories as tabs, a search over the open tab's items, their
// cards, and adding, editing, deleting and exporting items (Excel and PDF of the open tab, search
// ignored). Items are read and written through the inventory store only; in cloud mode the page
// also reloads when the organization's inventory rows change anywhere. No control is ever
// disabled: actions may overlap, which is safe since the store runs its operations one at a time;
// of overlapping reloads the one started last is shown.
class InventoryCenterPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The type the page opens on; read once, when it starts.
    Q_PROPERTY(QString inventoryType READ inventoryType WRITE setInventoryType NOTIFY setupChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY listChanged)
    Q_PROPERTY(QString currentType READ currentType NOTIFY listChanged)
    Q_PROPERTY(QString typeTitle READ typeTitle NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY listChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    // One sentence per item the cloud refused for good, with the reason; "" when none is.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY listChanged)
    Q_PROPERTY(InventoryItemListModel* items READ items CONSTANT)
    // "Barcode Scanned" while it is shown, else null.
    Q_PROPERTY(BarcodeProductDialogState* productDialog READ productDialog NOTIFY productDialogChanged)
    // The product photo's camera ("Take Product Photo").
    Q_PROPERTY(StillCamera* productCamera READ productCamera CONSTANT)
public:
    static inline const QStringList Types{InventoryItem::CleaningSupplies, InventoryItem::MaintenanceTools};
    static inline const QStringList WatchedTables{QStringLiteral("inventory_items")};
    static constexpr QColor CleaningAccent{0x00, 0xA8, 0x96};
    static constexpr QColor ToolsAccent{0xF0, 0x8A, 0x24};
    static constexpr QColor GoodStatus{0x00, 0xA8, 0x96};
    static constexpr QColor WarningStatus{0xF0, 0x8A, 0x24};
    static constexpr QColor BadStatus{0xE0, 0x4F, 0x5F};

    explicit InventoryCenterPageState(QObject* parent = nullptr);
    ~InventoryCenterPageState() override;

    // The watch's timers: null for the application's.
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }

    // Chooses the tab, starts the realtime watch and the first load, once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    QCoro::Task<void> load();

    QString inventoryType() const { return m_inventoryType; }
    void setInventoryType(const QString& type);
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    QString currentType() const { return Types[m_tab]; }
    QString typeTitle() const;
    bool loading() const { return m_loading; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    int shownCount() const { return m_list.rowCount(); }
    QString countText() const;
    QString sharingProblem() const { return m_sharingProblem; }
    InventoryItemListModel* items() { return &m_list; }
    const QList<InventoryItem>& loadedItems() const { return m_items; }
    // The items shown: of the open tab's type and matching the search, in list order.
    QList<InventoryItem> filtered() const;
    OrganizationRealtimeWatch* watch() const { return m_watch.get(); }

    // The floating button and the empty card's: a product scan on the supplies tab, else the
    // editor for a new item.
    Q_INVOKABLE void addItem();
    Q_INVOKABLE void addItemManually();
    Q_INVOKABLE void editItem(const QString& id);
    // Sets an editor up for the item of that id, or for a new item of the type when id is empty.
    Q_INVOKABLE void prepareEditor(InventoryEditorDialogState* form, const QString& id,
                                   const QString& type) const;
    // The editor's "SAVE ITEM": its item is stored as edited or added.
    Q_INVOKABLE void editorSaved(InventoryEditorDialogState* form);
    // What the editor returned: a new item is saved as of the open tab's type, an edited one
    // keeps its item's type and is stamped now; then the page reloads and warns when the cloud
    // did not take the change.
    QCoro::Task<void> saveAdded(InventoryItem item);
    QCoro::Task<void> saveEdited(QString id, InventoryItem item);
    // The delete confirmation's sentence, and its "DELETE".
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;
    Q_INVOKABLE void remove(const QString& id);
    QCoro::Task<void> removeItem(QString id);

    // The open tab's items whatever the search; none (and a notice) when there are none.
    std::optional<QList<InventoryItem>> itemsForExport();
    Q_INVOKABLE void exportExcel();
    Q_INVOKABLE void exportPdf();
    QCoro::Task<void> runExcelExport();
    QCoro::Task<void> runPdfExport();

    // The product scan: a barcode read with the camera, looked up in the product databases,
    // completed in "Barcode Scanned" and added as a new cleaning supply (every scan a new item),
    // then the automatic cleaning-supplies workbook rewritten. Stops when the page goes.
    Q_INVOKABLE void scanProduct();
    QCoro::Task<void> scanAndAddCleaningProduct();
    // The barcode read by the scanner dialog, or none (no camera, cancelled, blank).
    QCoro::Task<std::optional<QString>> scanBarcodeLive();
    // The scanner dialog closed with a code ("" when cancelled).
    Q_INVOKABLE void scannerClosed(const QString& code);
    // "Take Product Photo": the picture's file, or none (skipped, no camera).
    QCoro::Task<std::optional<QString>> captureCleaningProductPhoto();
    Q_INVOKABLE QSizeF productPreviewSize(qreal width, qreal height) const;
    // "Barcode Scanned" for the lookup's result, the code and the product photo; the confirmed
    // values, or none when cancelled or the page went.
    QCoro::Task<std::optional<ScannedInventoryDraft>>
    showBarcodeProductDialog(std::optional<BarcodeProductResult> result, QString code,
                             std::optional<QString> photo);
    BarcodeProductDialogState* productDialog() const { return m_productDialog.get(); }
    StillCamera* productCamera() { return &m_productCamera; }
    // Deletes the product photo's copy when there is one; every error is ignored.
    static void deleteTemporaryPhoto(const std::optional<QString>& path);
    // Writes every cleaning supply of the page's list as the automatic workbook; its path, or
    // none (no such item, or it could not be written; the previous workbook then stays).
    QCoro::Task<std::optional<QString>> createAutomaticExcelExport();
    // Documents/Vantorel/inventory_exports/Cleaning_Supplies_Inventory.xlsx
    static QString automaticExportPath();
    // Runs right after a scanned item is stored; tests make the steps after it fail there.
    void setAfterScanSave(std::function<void()> step) { m_afterScanSave = std::move(step); }

    static QColor statusColor(const QString& status);
    static QColor accentColor(const QString& inventoryType);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void setupChanged();
    void listChanged();
    void loadingChanged();
    // A load was applied.
    void loaded();
    // The product scan of the supplies tab was asked for.
    void scanRequested();
    // The item editor was asked for: for a new item of the open tab's type when id is empty.
    void editorRequested(const QString& id, const QString& inventoryType);
    // The camera scanner dialog is to open for that camera.
    void scannerRequested(const QString& cameraId, const QString& cameraName);
    void scannerFinished(const QString& code);
    void productDialogChanged();
    // "Barcode scan failed" with the failure's text.
    void scanFailed(const QString& text);

private:
    using StoreWrite = std::function<QCoro::Task<bool>()>;
    // Awaits the write of the item of that id, reloads and warns when the cloud did not take it;
    // a failed write is told as a notice.
    QCoro::Task<void> storeWrite(const StoreWrite& write, QString id);
    void apply(InventoryService::Listing listed);
    void rebuild();
    void warnIfCloudSyncFailed(bool result, const QString& id);
    // What is said of a change the cloud did not take: the item named with the reason when the
    // cloud refused it for good, else that a retry will come.
    QString notSyncedSentence(const QString& id) const;
    static QString notSharedSentence(const InventoryItem& item, const QString& reason);
    const InventoryItem* find(const QString& id) const;

    TimerFactory* m_watchTimers = nullptr;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
    bool m_started = false;
    QString m_inventoryType = InventoryItem::CleaningSupplies;
    int m_tab = 0;
    bool m_loading = true;
    QString m_search;
    QList<InventoryItem> m_items;
    QMap<QString, QString> m_parked; // items the cloud refused for good: id → reason
    QString m_sharingProblem;
    QStringList m_searchable; // per item: its searched fields joined, lower-cased
    InventoryItemListModel m_list;
    bool m_shown = true;
    std::optional<QString> m_pendingPhoto; // the product photo's copy while its item is not stored
    bool m_awaitingScanner = false;        // the scanner's outcome is told once
    StillCamera m_productCamera;
    std::unique_ptr<BarcodeProductDialogState> m_productDialog;
    std::function<void()> m_afterScanSave;
};
