#pragma once

#include "core/inventory/inventory_item.h"
#include "core/inventory/supabase_inventory_repository.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

struct StoredInventoryItem;
template <typename Record> class LocalFirstStore;

// The inventory items of both inventories on this computer: one list under the organization's
// scoped key, written first on every change and mirrored with its photos to the cloud tables
// "inventory_items" and "inventory_photos" while the cloud is ready, on the local-first engine
// (core/store). A change the cloud refused is queued by identifier; every read with an
// organization uploads once what the cloud lacks, re-uploads once the items that still name
// local photo files, replays the queues and then keeps the cloud's rows plus the items still
// queued. Operations run one at a time, in the order they started.
//
// A stored item this program cannot read (a quantity that is no number) is left out of the
// list, logged once, and kept in the stored list as it was.
//
// Photos live in per-item folders under the documents folder; an item identifier, which may
// come from a cloud row, is made one folder name and never leads outside the inventory folder.
// A picture of a kind the cloud storage does not take (GIF, BMP) is stored as PNG.
class InventoryService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.inventory.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString PendingDeletesSuffix = QStringLiteral(".pending_deletes.v1");
    static inline const QString CloudSeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString LocalMediaSeededSuffix = QStringLiteral(".local_media_seeded.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    static constexpr std::chrono::milliseconds DefaultDownloadTimeout{15000};

    explicit InventoryService(SupabaseInventoryRepository repository = {});
    ~InventoryService() override;

    // The current home's service.
    static InventoryService& instance();

    // The items, newest update first. Cloud problems never fail it: the local list is answered.
    QCoro::Task<QList<InventoryItem>> all();
    // all() with the items the cloud refused for a reason no retry can cure (id → reason), read
    // in the same operation. They stay here; saving one again retries it.
    struct Listing {
        QList<InventoryItem> items;
        QMap<QString, QString> parked;
    };
    QCoro::Task<Listing> listing();
    // Stores the item here (in place of one of its id, else added), then in the cloud: true when
    // the cloud copy is current or the cloud is not in use, false when the cloud refused it:
    // queued for a retry, or parked with the reason when no retry can cure the refusal.
    // The caller sets updatedAt.
    QCoro::Task<bool> save(InventoryItem item);
    // Removes the item here with its photo files, then in the cloud: true when the cloud row is
    // gone (or there is no cloud, or no organization to remove it from), false when the
    // deletion waits for the next read.
    QCoro::Task<bool> remove(QString itemId);

    // Copies the file into the item's folder as "photo_<microseconds><extension>" (a GIF or BMP
    // as PNG); the source path itself when no file is there. Throws AppError when the folder
    // cannot be made or the copy fails.
    QCoro::Task<QString> copyPhoto(QString itemId, QString sourcePath);
    // Fetches a web picture into the item's folder as "product_<microseconds><extension>" (a
    // GIF or BMP as PNG); none for another scheme, a failed or empty answer, a picture over
    // BarcodeProductService::PictureMaxBytes or any error.
    QCoro::Task<std::optional<QString>> downloadPhoto(QString itemId, QString url);
    void setDownloadTimeout(std::chrono::milliseconds timeout) { m_downloadTimeout = timeout; }

    // Documents/Vantorel/inventory, the same for every organization.
    static QString photoRoot();
    // The item's folder inside the root: the identifier as one folder name; none when it would
    // name no folder inside the root.
    static std::optional<QString> photoFolder(const QString& itemId);
    // The extension of a picture, with its dot: by the content type, else by the URL path,
    // else ".jpg".
    static QString imageExtension(const std::optional<QString>& contentType, const QString& urlPath);

private:
    class Hooks;

    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<StoredInventoryItem>> m_store;
    std::chrono::milliseconds m_downloadTimeout = DefaultDownloadTimeout;
};
