/*
 * Moves inventory items between the app's InventoryItem and two cloud tables, one for items and
 * one for their photos. toRow() and fromRow() convert the fields, and list(), write() and remove()
 * wrap them in backend calls limited to one organization. An item has two ids: the app's own, kept
 * in client_record_id, and the cloud row's id, which the photo rows refer to. Each operation
 * therefore has to learn the cloud id before it can reach an item's photos.
 */
#include "core/inventory/supabase_inventory_repository.h"

#include "core/app_error.h"
#include "core/saas/data/cloud_photo_rows.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "core/work_orders/work_order.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QHash>
#include <QJsonArray>

namespace {

const QString InventoryModule = OrganizationMediaStorage::InventoryModule;

// Times go out in UTC with milliseconds, so computers in different zones write comparable values:
// 10:30 at UTC-4 becomes 14:30:00.000Z.
QString cloudInventoryTime(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// A value that is no string or does not parse becomes the current clock time, so an item read from
// the cloud has a valid time even when its row lacks one.
QDateTime localInventoryTime(const QJsonValue& value)
{
    const QDateTime parsed = value.isString() ? WorkOrder::parseIso(value.toString()) : QDateTime();
    return parsed.isValid() ? parsed.toLocalTime() : Environment::current().clock().now();
}

} // namespace

// The tools inventory has another name in the cloud, so its type is swapped here and swapped back
// in fromRow(); a change to one side needs the same change in the other. Photos are not part of
// the row: write() syncs them separately.
QJsonObject SupabaseInventoryRepository::toRow(const InventoryItem& item, const QString& organizationId,
                                               const QString& userId)
{
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("client_record_id"), item.id},
        {QStringLiteral("inventory_type"),
         item.inventoryType == InventoryItem::MaintenanceTools ? CloudToolsType : item.inventoryType},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("description"), item.description},
        {QStringLiteral("category"), item.category},
        {QStringLiteral("brand"), item.brand},
        {QStringLiteral("model"), item.model},
        {QStringLiteral("serial_number"), item.serialNumber},
        {QStringLiteral("asset_tag"), item.assetTag},
        {QStringLiteral("quantity"), item.quantity},
        {QStringLiteral("unit"), item.unit},
        {QStringLiteral("location"), item.location},
        {QStringLiteral("status"), item.status},
        {QStringLiteral("notes"), item.notes},
        {QStringLiteral("scanned_text"), item.scannedText},
        {QStringLiteral("created_by"), userId},
        {QStringLiteral("created_at"), cloudInventoryTime(item.createdAt)},
        {QStringLiteral("updated_at"), cloudInventoryTime(item.updatedAt)},
    };
}

InventoryItem SupabaseInventoryRepository::fromRow(const QJsonObject& row)
{
    InventoryItem item;
    bool present = false;
    item.id = jsonText(row.value(QLatin1String("client_record_id")), &present);
    // A row without a client_record_id takes the cloud row's id, so that the item can still be
    // identified.
    if (!present)
        item.id = jsonText(row.value(QLatin1String("id")));
    // A row without a type counts as cleaning supplies.
    const QString type = jsonTextOr(row, QLatin1String("inventory_type"), InventoryItem::CleaningSupplies);
    item.inventoryType = type == CloudToolsType ? InventoryItem::MaintenanceTools : type;
    item.name = jsonTextOr(row, QLatin1String("name"));
    item.description = jsonTextOr(row, QLatin1String("description"));
    item.category = jsonTextOr(row, QLatin1String("category"));
    item.brand = jsonTextOr(row, QLatin1String("brand"));
    item.model = jsonTextOr(row, QLatin1String("model"));
    item.serialNumber = jsonTextOr(row, QLatin1String("serial_number"));
    item.assetTag = jsonTextOr(row, QLatin1String("asset_tag"));
    // The text "2.5" is read as 2.5, and text that is no number gives 0.
    const QJsonValue quantity = row.value(QLatin1String("quantity"));
    // numeric columns may come back as text
    item.quantity = quantity.isDouble() ? quantity.toDouble() : jsonText(quantity).toDouble();
    item.unit = jsonTextOr(row, QLatin1String("unit"), QStringLiteral("each"));
    item.location = jsonTextOr(row, QLatin1String("location"));
    item.status = jsonTextOr(row, QLatin1String("status"), QStringLiteral("In Stock"));
    item.notes = jsonTextOr(row, QLatin1String("notes"));
    item.scannedText = jsonTextOr(row, QLatin1String("scanned_text"));
    item.createdAt = localInventoryTime(row.value(QLatin1String("created_at")));
    item.updatedAt = localInventoryTime(row.value(QLatin1String("updated_at")));
    return item;
}

QCoro::Task<QList<InventoryItem>> SupabaseInventoryRepository::list(QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client || organizationId.isEmpty())
        co_return QList<InventoryItem>();
    // The second ordering, by id, settles rows with the same updated_at, so their order does not
    // vary between calls.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("updated_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    // The client is looked up again because the session may have changed while the coroutine was
    // suspended. Without one the call now fails instead of returning items that lack their photos.
    client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    const QJsonArray photoRows = co_await client->from(PhotosTable)
                                     .select(QStringLiteral("inventory_item_id,storage_path"))
                                     .eq(QStringLiteral("organization_id"), organizationId)
                                     .order(QStringLiteral("id"), true)
                                     .executeAll();
    // Groups the photo references by cloud item id in one pass, so that a single query serves the
    // whole list instead of one for each item. Ordering by id keeps an item's photos in the same
    // sequence, and rows lacking an item id or a path are left out.
    QHash<QString, QStringList> references;
    for (const QJsonValue& value : photoRows) {
        const QJsonObject photo = value.toObject();
        const QString item = jsonText(photo.value(QLatin1String("inventory_item_id")));
        const QString path = jsonText(photo.value(QLatin1String("storage_path")));
        if (!item.isEmpty() && !path.isEmpty())
            references[item].append(OrganizationMediaStorage::referenceForObjectPath(path));
    }

    QList<InventoryItem> items;
    items.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        InventoryItem item = fromRow(row);
        // The lookup uses the cloud row's id, not item.id, which normally holds the
        // client_record_id and would find no photos.
        const QStringList stored = references.value(jsonText(row.value(QLatin1String("id"))));
        if (!stored.isEmpty()) {
            // Items are handled one after another, each waiting for its photos, so the time taken
            // grows with the number of items that have some.
            const QStringList local = co_await OrganizationMediaStorage::downloadPhotoList(
                InventoryModule, organizationId, stored, item.id);
            item.photos = local;
        }
        items.append(std::move(item));
    }
    co_return items;
}

QCoro::Task<void> SupabaseInventoryRepository::write(InventoryItem item, QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    const auto user = client->auth().currentUser();
    // All preconditions are checked before the first request, so a refused call leaves the cloud
    // untouched.
    if (!user || user->id.isEmpty() || organizationId.isEmpty())
        throw AppError::state(NotConnected);

    // The conflict target makes a second write of the same item in the same organization update
    // its row instead of adding another. The id is selected because the photo rows need it.
    const QJsonArray written = co_await client->from(Table)
                                   .select(QStringLiteral("id"))
                                   .upsert(toRow(item, organizationId, user->id), ConflictTarget, true);
    const QString rowId =
        written.isEmpty() ? QString() : jsonText(written.first().toObject().value(QLatin1String("id")));
    // Without a row id the photos would have no owner, so an empty answer counts as a failure and
    // the photo sync does not start.
    if (rowId.isEmpty())
        throw AppError::state(QStringLiteral("The inventory row was not written."));

    const CloudPhotoRows photoRows{.table = PhotosTable, .ownerColumn = QStringLiteral("inventory_item_id")};
    // Runs last, since it needs the row's id; if it fails, the item's fields are already saved.
    co_await photoRows.sync(InventoryModule, organizationId, item.id, item.photos, rowId, NotConnected);
}

QCoro::Task<void> SupabaseInventoryRepository::remove(QString itemId, QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client || organizationId.isEmpty())
        co_return;
    // The caller knows only the app's id, so the cloud id is fetched first to find the photos.
    const std::optional<QJsonObject> row = co_await client->from(Table)
                                               .select(QStringLiteral("id"))
                                               .eq(QStringLiteral("organization_id"), organizationId)
                                               .eq(QStringLiteral("client_record_id"), itemId)
                                               .maybeSingle();
    if (row) {
        const QJsonArray photos =
            co_await client->from(PhotosTable)
                .select(QStringLiteral("storage_path"))
                .eq(QStringLiteral("organization_id"), organizationId)
                .eq(QStringLiteral("inventory_item_id"), row->value(QLatin1String("id")))
                .execute();
        QStringList paths;
        for (const QJsonValue& photo : photos)
            paths.append(jsonText(photo.toObject().value(QLatin1String("storage_path"))));
        // The stored objects go before the item row, because their paths are found through that
        // row's id. If this step throws, the row is still there and the removal can be repeated.
        co_await OrganizationMediaStorage::removeObjectPaths(paths, organizationId);
    }
    // Runs even when no row was found above; it then matches nothing.
    co_await client->from(Table)
        .eq(QStringLiteral("organization_id"), organizationId)
        .eq(QStringLiteral("client_record_id"), itemId)
        .remove();
}
