#include "core/inspections/property_inspection_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/inspections/inspection_database_service.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

const QString Module = OrganizationMediaStorage::PropertyInspectionsModule;

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The object a text holds, or none.
std::optional<QJsonObject> objectInText(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

qsizetype indexOf(const QList<PropertyInspectionRecord>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].id == id)
            return i;
    }
    return -1;
}

bool isDotPathSegment(const QString& segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
}

} // namespace

PropertyInspectionService& PropertyInspectionService::instance()
{
    return AppContext::current().attached<PropertyInspectionService>();
}

// ---- local list ------------------------------------------------------------------------------

QList<PropertyInspectionRecord> PropertyInspectionService::decode(const QString& stored, bool* readable)
{
    if (readable)
        *readable = true;
    QList<PropertyInspectionRecord> records;
    if (stored.isEmpty())
        return records;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            throw AppError::format(QStringLiteral("The stored property inspections are not a list."));
        const QJsonArray items = document.array();
        records.reserve(items.size());
        for (const QJsonValue& item : items) {
            if (!item.isObject())
                throw AppError::format(QStringLiteral("A stored property inspection is not an object."));
            records.append(PropertyInspectionRecord::fromJson(item.toObject()));
        }
    } catch (const AppError&) {
        if (readable)
            *readable = false;
        return {};
    }
    sortNewestFirst(records);
    return records;
}

QString PropertyInspectionService::encode(const QList<PropertyInspectionRecord>& records)
{
    return encodeStoredRecords(records);
}

QList<PropertyInspectionRecord> PropertyInspectionService::readLocal(const QString& key)
{
    return decode(Environment::current().prefs().stringOr(key));
}

void PropertyInspectionService::writeLocal(const QString& key, const QList<PropertyInspectionRecord>& records)
{
    // A list that could not be read is kept aside before it is replaced, never dropped.
    const QString previous = Environment::current().prefs().stringOr(key);
    bool readable = true;
    decode(previous, &readable);
    if (!readable) {
        QStringList aside =
            Environment::current().prefs().getStringList(key + UnreadableSuffix).value_or(QStringList());
        if (!aside.contains(previous)) {
            aside.append(previous);
            if (!Environment::current().prefs().setStringList(key + UnreadableSuffix, aside))
                throw AppError::generic(
                    QStringLiteral("The property inspections could not be saved on this computer."));
        }
    }
    if (!Environment::current().prefs().setString(key, encode(records)))
        throw AppError::generic(
            QStringLiteral("The property inspections could not be saved on this computer."));
}

PendingQueue PropertyInspectionService::queue(const QString& key)
{
    return PendingQueue(key, QStringLiteral("Could not store the property inspection sync queue."));
}

QCoro::Task<PropertyInspectionService::Scope> PropertyInspectionService::currentScope()
{
    return TenantScopedStorage::scope(BaseKey);
}

// ---- cloud rows ------------------------------------------------------------------------------

QJsonObject PropertyInspectionService::toRow(const PropertyInspectionRecord& record,
                                             const QJsonObject& cloudAreas, const QString& organizationId,
                                             const QString& buildingId, const QString& userId)
{
    const PropertyInspectionCounts counts = PropertyInspectionRecord::countItems(record.areas);
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("client_record_id"), record.id},
        {QStringLiteral("inspector_user_id"), userId},
        {QStringLiteral("inspector_name_snapshot"), record.inspector},
        {QStringLiteral("property_name_snapshot"), record.propertyName},
        {QStringLiteral("inspected_at"), InspectionDateTime::toStorage(record.inspectedAt)},
        {QStringLiteral("status"), QStringLiteral("Completed")},
        {QStringLiteral("total"), counts.total},
        {QStringLiteral("satisfactory"), counts.satisfactory},
        {QStringLiteral("issues"), counts.issues},
        {QStringLiteral("na"), counts.na},
        {QStringLiteral("notes"), compact(cloudAreas)},
        {QStringLiteral("details"), cloudAreas},
        {QStringLiteral("updated_at"),
         InspectionDateTime::toStorage(Environment::current().clock().nowUtc())},
    };
}

QJsonObject PropertyInspectionService::areasOfRow(const QJsonObject& row)
{
    const QJsonValue details = row.value(QLatin1String("details"));
    QJsonObject areas;
    if (details.isObject())
        areas = details.toObject();
    else if (const std::optional<QJsonObject> inText = objectInText(details))
        areas = *inText;
    if (areas.isEmpty()) {
        if (const std::optional<QJsonObject> notes = objectInText(row.value(QLatin1String("notes"))))
            areas = *notes;
    }
    return areas;
}

QString PropertyInspectionService::recordIdOfRow(const QJsonObject& row)
{
    bool present = false;
    const QString client = jsonText(row.value(QLatin1String("client_record_id")), &present);
    return present ? client : jsonText(row.value(QLatin1String("id")));
}

PropertyInspectionRecord PropertyInspectionService::fromRow(const QJsonObject& row, const QJsonObject& areas)
{
    PropertyInspectionRecord r;
    r.id = recordIdOfRow(row);
    r.areas = areas;
    const QJsonValue inspected = row.value(QLatin1String("inspected_at"));
    std::optional<InspectionDateTime::Instant> at;
    if (!inspected.isNull() && !inspected.isUndefined())
        at = PropertyInspectionRecord::parseInstant(jsonText(inspected));
    r.inspectedAt = at.value_or(InspectionDateTime::instant(Environment::current().clock().nowUtc()));
    r.inspector = jsonText(row.value(QLatin1String("inspector_name_snapshot")));
    r.propertyName = jsonText(row.value(QLatin1String("property_name_snapshot")));
    return r;
}

// Only the identifiers: the first read of a sync serves to learn which records the cloud holds.
QCoro::Task<QStringList> PropertyInspectionService::readCloudIds(QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        throw AppError::state(NotConnected);
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("id,client_record_id"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("id"))
                                .executeAll();
    QStringList ids;
    ids.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        if (row.isObject())
            ids.append(recordIdOfRow(row.toObject()));
    }
    co_return ids;
}

QCoro::Task<QList<PropertyInspectionRecord>> PropertyInspectionService::readCloud(QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        throw AppError::state(NotConnected);
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("inspected_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    QList<PropertyInspectionRecord> records;
    records.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const QString recordId = recordIdOfRow(row);
        const QJsonValue areas(areasOfRow(row));
        const QJsonValue local =
            co_await OrganizationMediaStorage::downloadPhotoFields(Module, organizationId, recordId, areas);
        records.append(fromRow(row, local.toObject()));
    }
    co_return records;
}

QCoro::Task<QString> PropertyInspectionService::firstBuildingId(BackendClient* client, QString organizationId)
{
    const QJsonArray buildings = co_await client->from(QStringLiteral("buildings"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("organization_id"), organizationId)
                                     .order(QStringLiteral("created_at"))
                                     .limit(1)
                                     .execute();
    const QString buildingId =
        buildings.isEmpty() ? QString() : jsonText(buildings.first().toObject().value(QLatin1String("id")));
    co_return buildingId;
}

QCoro::Task<void> PropertyInspectionService::writeCloud(PropertyInspectionRecord record,
                                                        QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    const auto user = client ? client->auth().currentUser() : std::nullopt;
    if (!client || !user || user->id.isEmpty() || organizationId.isEmpty())
        throw AppError::state(NotConnected);
    const QString buildingId = co_await firstBuildingId(client, organizationId);
    if (buildingId.isEmpty())
        throw AppError::state(NoBuilding);
    const QJsonValue areas(record.areas);
    const QJsonValue uploaded =
        co_await OrganizationMediaStorage::uploadPhotoFields(Module, organizationId, record.id, areas);
    const QJsonValue row(toRow(record, uploaded.toObject(), organizationId, buildingId, user->id));
    client = SaasRuntime::client(); // the runtime may have stopped while the photos went up
    if (!client)
        throw AppError::state(NotConnected);
    co_await client->from(Table).upsert(row, ConflictTarget);
}

// ---- operations ------------------------------------------------------------------------------

QCoro::Task<bool> PropertyInspectionService::save(PropertyInspectionRecord record)
{
    auto turn = co_await m_lock.acquire();
    const Scope scope = co_await currentScope();
    QList<PropertyInspectionRecord> local = readLocal(scope.key);
    const qsizetype at = indexOf(local, record.id);
    if (at >= 0)
        local[at] = record;
    else
        local.prepend(record);
    writeLocal(scope.key, local);
    if (!scope.cloud)
        co_return true;

    // Without an organization the record waits under the local key until one is active.
    const QString queueKey = scope.key + PendingWritesSuffix;
    bool stored = false;
    if (scope.organizationId) {
        try {
            co_await writeCloud(record, *scope.organizationId);
            stored = true;
        } catch (...) {
        }
    }
    PendingQueue writes = queue(queueKey);
    if (stored)
        writes.remove(record.id);
    else
        writes.add(record.id);
    co_return stored;
}

QCoro::Task<QList<PropertyInspectionRecord>> PropertyInspectionService::all()
{
    auto turn = co_await m_lock.acquire();
    const Scope scope = co_await currentScope();
    QList<PropertyInspectionRecord> local = readLocal(scope.key);
    if (!scope.cloud || !SaasRuntime::client() || !scope.organizationId)
        co_return local;
    try {
        adoptQueuedLocalRecords(scope.key, local);
    } catch (...) {
        co_return local;
    }
    try {
        co_return co_await sync(scope, local);
    } catch (...) {
        co_return local; // what the sync already did (uploads, queue, flags) stays done
    }
}

// Records saved while the cloud was ready without an active organization were queued under the
// local key; the organization now active takes them into its own list and queue.
void PropertyInspectionService::adoptQueuedLocalRecords(const QString& key,
                                                        QList<PropertyInspectionRecord>& local)
{
    const QString localQueueKey = LocalKey + PendingWritesSuffix;
    const QStringList queued = queue(localQueueKey).ids();
    if (queued.isEmpty())
        return;
    QList<PropertyInspectionRecord> unscoped = readLocal(LocalKey);
    QStringList writes = queue(key + PendingWritesSuffix).ids();
    QList<PropertyInspectionRecord> remaining;
    for (PropertyInspectionRecord& record : unscoped) {
        if (!queued.contains(record.id)) {
            remaining.append(std::move(record));
            continue;
        }
        if (!writes.contains(record.id))
            writes.append(record.id);
        const qsizetype at = indexOf(local, record.id);
        if (at >= 0)
            local[at] = std::move(record);
        else
            local.append(std::move(record));
    }
    sortNewestFirst(local);
    // The organization's copy is written before the local one is dropped: a crash in between
    // leaves a duplicate, never a loss.
    writeLocal(key, local);
    queue(key + PendingWritesSuffix).set(writes);
    writeLocal(LocalKey, remaining);
    queue(localQueueKey).set({});
}

QCoro::Task<QList<PropertyInspectionRecord>>
PropertyInspectionService::sync(Scope scope, QList<PropertyInspectionRecord> local)
{
    const QString org = *scope.organizationId;
    const QString seededKey = scope.key + CloudSeededSuffix;
    const QString mediaKey = scope.key + LocalMediaSeededSuffix;
    const QString writesKey = scope.key + PendingWritesSuffix;

    const QStringList cloudIdList = co_await readCloudIds(org);
    const QSet<QString> cloudIds(cloudIdList.begin(), cloudIdList.end());
    QSet<QString> uploaded;
    QSet<QString> seedFailed;

    // What this computer held before the workspace was joined goes up, until one pass succeeds.
    if (!Environment::current().prefs().boolOr(seededKey, false)) {
        for (const PropertyInspectionRecord& record : std::as_const(local)) {
            if (cloudIds.contains(record.id))
                continue;
            try {
                co_await writeCloud(record, org);
                uploaded.insert(record.id);
            } catch (...) {
                seedFailed.insert(record.id);
            }
        }
        if (seedFailed.isEmpty())
            Environment::current().prefs().setBool(seededKey, true);
    }

    // Records saved before photos went to the cloud still name local files: upload them once.
    if (!Environment::current().prefs().boolOr(mediaKey, false)) {
        bool failed = false;
        for (const PropertyInspectionRecord& record : std::as_const(local)) {
            if (uploaded.contains(record.id))
                continue;
            try {
                if (OrganizationMediaStorage::hasLocalPhotos(QJsonValue(record.areas)))
                    co_await writeCloud(record, org);
            } catch (...) {
                failed = true;
            }
        }
        if (!failed)
            Environment::current().prefs().setBool(mediaKey, true);
    }

    QStringList writes = queue(writesKey).ids();
    for (const QString& id : QStringList(writes)) {
        const qsizetype at = indexOf(local, id);
        if (at < 0) {
            writes.removeAll(id); // no longer on this computer
            continue;
        }
        try {
            co_await writeCloud(local[at], org);
            writes.removeAll(id);
        } catch (...) {
        }
    }
    queue(writesKey).set(writes);

    // The cloud's rows, with the local version of every record still queued and of every record
    // whose first upload failed in this run.
    QList<PropertyInspectionRecord> merged = co_await readCloud(org);
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < merged.size(); ++i)
        index.insert(merged[i].id, i);
    for (const QString& id : std::as_const(writes)) {
        const qsizetype at = indexOf(local, id);
        const auto found = index.constFind(id);
        if (found != index.constEnd()) {
            merged[*found] = local[at];
        } else {
            index.insert(id, merged.size());
            merged.append(local[at]);
        }
    }
    for (const PropertyInspectionRecord& record : std::as_const(local)) {
        if (seedFailed.contains(record.id) && !index.contains(record.id)) {
            index.insert(record.id, merged.size());
            merged.append(record);
        }
    }
    sortNewestFirst(merged);
    writeLocal(scope.key, merged);
    co_return merged;
}

// ---- photos ----------------------------------------------------------------------------------

QString PropertyInspectionService::photoRoot()
{
    return QDir::cleanPath(QDir(Environment::current().documentsDir())
                               .filePath(QStringLiteral("Vantorel/property_inspections")));
}

std::optional<QString> PropertyInspectionService::photoFolder(const QString& recordId)
{
    const QString record = OrganizationMediaStorage::safeSegment(recordId);
    if (isDotPathSegment(record))
        return std::nullopt;
    return photoRoot() + QLatin1Char('/') + record;
}

QCoro::Task<QString> PropertyInspectionService::copyPhoto(QString recordId, QString sourcePath)
{
    if (!QFileInfo(sourcePath).isFile())
        co_return sourcePath;
    if (Environment::current().documentsDir().isEmpty())
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    const std::optional<QString> folder = photoFolder(recordId);
    if (!folder)
        throw AppError::state(QStringLiteral("The inspection photo folder is not valid."));
    if (!QDir().mkpath(*folder))
        throw AppError::generic(
            QStringLiteral("Could not create %1.").arg(QDir::toNativeSeparators(*folder)));
    // The extension comes from the file's own name: a dot in a folder name is no extension.
    const QString extension = InspectionDatabaseService::photoExtension(sourcePath);
    QString target;
    do {
        target = QDir(*folder).filePath(QStringLiteral("photo_%1%2").arg(nextRecordMicros()).arg(extension));
    } while (QFileInfo::exists(target));
    if (!QFile::copy(sourcePath, target))
        throw AppError::generic(
            QStringLiteral("Could not copy the photo to %1.").arg(QDir::toNativeSeparators(target)));
    co_return QDir::toNativeSeparators(target);
}
