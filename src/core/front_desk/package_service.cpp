#include "core/front_desk/package_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"
#include "core/store/store_lock.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QSet>

namespace {

PendingQueue parcelWrites(const QString& key)
{
    return PendingQueue(key + PackageService::PendingWritesSuffix,
                        QStringLiteral("The parcel sync queue could not be saved on this computer."));
}

void putInPlace(QList<PackageRecord>& packages, PackageRecord package)
{
    for (PackageRecord& p : packages) {
        if (p.id == package.id) {
            p = std::move(package);
            return;
        }
    }
    packages.append(std::move(package));
}

// The parcel with the notification's outcome; a sent notice keeps no message.
PackageRecord withOutcome(const PackageRecord& parcel, const PackageNotificationResult& outcome)
{
    return parcel.copyWith(outcome.status,
                           outcome.status == PackageRecord::Sent ? QString() : outcome.message);
}

} // namespace

QList<PackageRecord> PackageService::decode(const QString& stored)
{
    return decodeStoredRecords<PackageRecord>(
        stored, QStringLiteral("The parcels stored on this computer could not be read: "));
}

QString PackageService::encode(const QList<PackageRecord>& packages)
{
    QJsonArray list;
    for (const PackageRecord& p : packages)
        list.append(p.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QList<PackageRecord> PackageService::readAt(const QString& key)
{
    return decode(Environment::current().prefs().stringOr(key));
}

void PackageService::saveLocal(const QString& key, const QList<PackageRecord>& packages)
{
    if (!Environment::current().prefs().setString(key, encode(packages)))
        throw AppError::generic(QStringLiteral("The parcels could not be saved on this computer."));
}

QCoro::Task<QList<PackageRecord>> PackageService::cloudRows(QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        throw AppError::state(QStringLiteral("The cloud is not connected."));
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("received_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    co_return recordsOf(rows, &PackageRecord::fromCloudRow);
}

QCoro::Task<bool> PackageService::saveCloud(PackageRecord package, QString organizationId)
{
    if (!SaasRuntime::cloudReady() || !SaasRuntime::client())
        co_return true;
    try {
        BackendClient* client = SaasRuntime::client();
        if (organizationId.isEmpty() || !client)
            co_return false;
        const QJsonObject row = package.toCloudRow(organizationId);
        const QString conflict = QStringLiteral("id");
        co_await client->from(Table).upsert(row, conflict);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<QList<PackageRecord>> PackageService::all()
{
    auto turn = co_await storeLock<PackageService>().acquire();
    const QString key = co_await TenantScopedStorage::key(BaseKey);
    co_return co_await allAt(key);
}

QCoro::Task<QList<PackageRecord>> PackageService::allAt(QString key)
{
    QList<PackageRecord> local = readAt(key); // not JSON: fails before anything is written
    QList<PackageRecord> result = local;
    if (SaasRuntime::cloudReady()) {
        try {
            co_await syncAt(key, local, result);
        } catch (...) {
            // What the synchronisation did (uploads, queue) stays done; the list is as read or
            // as merged.
        }
    }
    sortNewestFirst(result);
    co_return result;
}

QCoro::Task<void> PackageService::syncAt(const QString& key, const QList<PackageRecord>& local,
                                         QList<PackageRecord>& result)
{
    // The organization the key was made for, not whichever is active by now.
    const QString organizationId = TenantScopedStorage::organizationOfKey(BaseKey, key);
    if (organizationId.isEmpty())
        co_return;
    const QString seededKey = key + SeededSuffix;

    const QList<PackageRecord> firstRows = co_await cloudRows(organizationId);
    QHash<QString, qsizetype> firstIndex;
    for (qsizetype i = 0; i < firstRows.size(); ++i)
        firstIndex.insert(firstRows[i].id, i);

    // Seed once: what this computer logged before the workspace was joined. A parcel whose upload
    // fails is queued, so the merge below keeps it until a replay succeeds.
    bool wrote = false;
    if (!Environment::current().prefs().boolOr(seededKey, false)) {
        bool failed = false;
        for (const PackageRecord& p : local) {
            if (firstIndex.contains(p.id))
                continue;
            const bool uploaded = co_await saveCloud(p, organizationId);
            if (uploaded) {
                wrote = true;
            } else {
                failed = true;
                parcelWrites(key).add(p.id);
            }
        }
        if (!failed)
            Environment::current().prefs().setBool(seededKey, true);
    }

    QHash<QString, qsizetype> localIndex;
    for (qsizetype i = 0; i < local.size(); ++i)
        localIndex.insert(local[i].id, i); // a later duplicate wins

    // Replay. A parcel signed for on the server is not written again: the pickup stays. A parcel
    // whose row reaches the cloud only now still owes its resident the arrival notice.
    QList<PackageRecord> arrived;
    PendingQueue writesQueue = parcelWrites(key);
    QStringList pending = writesQueue.ids();
    for (const QString& id : QStringList(pending)) {
        const auto mine = localIndex.constFind(id);
        if (mine == localIndex.constEnd()) {
            pending.removeAll(id);
            continue;
        }
        const auto row = firstIndex.constFind(id);
        if (row != firstIndex.constEnd() && !firstRows[*row].signedReceiptId.isEmpty()) {
            pending.removeAll(id);
            continue;
        }
        const bool written = co_await saveCloud(local[*mine], organizationId);
        if (written) {
            wrote = true;
            pending.removeAll(id);
            if (row == firstIndex.constEnd() && local[*mine].notificationStatus == PackageRecord::Pending)
                arrived.append(local[*mine]);
        }
    }
    writesQueue.set(pending);

    // Nothing was written: the first read is what the cloud holds.
    QList<PackageRecord> merged = firstRows;
    if (wrote)
        merged = co_await cloudRows(organizationId);
    QHash<QString, qsizetype> mergedIndex;
    for (qsizetype i = 0; i < merged.size(); ++i)
        mergedIndex.insert(merged[i].id, i);
    for (const QString& id : pending) {
        const auto mine = localIndex.constFind(id);
        if (mine == localIndex.constEnd())
            continue;
        const auto row = mergedIndex.constFind(id);
        if (row == mergedIndex.constEnd()) {
            mergedIndex.insert(id, merged.size());
            merged.append(local[*mine]);
        } else if (merged[*row].signedReceiptId.isEmpty()) {
            merged[*row] = local[*mine];
        }
    }
    sortNewestFirst(merged);
    saveLocal(key, merged);
    result = std::move(merged);

    for (const PackageRecord& parcel : arrived) {
        const std::optional<QString> org = organizationId;
        const PackageNotificationResult outcome = co_await requestNotification(parcel, org);
        auto stored = std::find_if(result.begin(), result.end(),
                                   [&](const PackageRecord& p) { return p.id == parcel.id; });
        const PackageRecord updated = withOutcome(stored != result.end() ? *stored : parcel, outcome);
        if (stored != result.end())
            *stored = updated;
        saveLocal(key, result);
        if (!co_await saveCloud(updated, organizationId))
            parcelWrites(key).add(updated.id);
    }
}

QCoro::Task<bool> PackageService::save(PackageRecord package)
{
    auto turn = co_await storeLock<PackageService>().acquire();
    const QString key = co_await TenantScopedStorage::key(BaseKey);
    QList<PackageRecord> list = co_await allAt(key);
    putInPlace(list, package);
    sortNewestFirst(list);
    saveLocal(key, list);
    if (!SaasRuntime::cloudReady())
        co_return true;
    const bool current = co_await saveCloud(package, TenantScopedStorage::organizationOfKey(BaseKey, key));
    PendingQueue writes = parcelWrites(key);
    if (current)
        writes.remove(package.id);
    else
        writes.add(package.id);
    co_return current;
}

QCoro::Task<PackageNotificationResult> PackageService::notifyResident(PackageRecord package)
{
    auto turn = co_await storeLock<PackageService>().acquire();
    QString key;
    try {
        key = co_await TenantScopedStorage::key(BaseKey);
    } catch (...) {
        key = BaseKey + QStringLiteral(".local");
    }
    if (!SaasRuntime::cloudReady() || !SaasRuntime::client()) {
        PackageRecord kept = package.copyWith(PackageRecord::Pending, SavedLocallyMessage);
        try {
            QList<PackageRecord> list = co_await allAt(key);
            putInPlace(list, kept);
            sortNewestFirst(list);
            saveLocal(key, list);
        } catch (...) {
        }
        co_return PackageNotificationResult{PackageRecord::Pending, SavedLocallyMessage, {}};
    }

    // Named first: a temporary made inside a co_await's operand does not survive g++ 12's frame.
    std::optional<QString> org;
    if (const QString id = TenantScopedStorage::organizationOfKey(BaseKey, key); !id.isEmpty())
        org = id;
    const PackageNotificationResult result = co_await requestNotification(package, org);
    const PackageRecord updated = withOutcome(package, result);
    co_await storeOutcome(key, updated);
    co_return result;
}

// Asks the server to notify the parcel's resident; never fails (a failure is the outcome).
QCoro::Task<PackageNotificationResult> PackageService::requestNotification(PackageRecord package,
                                                                           std::optional<QString> org)
{
    PackageNotificationResult result;
    try {
        BackendClient* client = SaasRuntime::client();
        if (!client)
            throw AppError::state(QStringLiteral("The cloud is not connected."));
        const QJsonObject body{
            {QStringLiteral("package_id"), package.id},
            {QStringLiteral("organization_id"), org ? QJsonValue(*org) : QJsonValue()},
            {QStringLiteral("channel"), package.notificationPreference.toLower()},
        };
        const QString function = NotifyFunction;
        const QJsonValue reply = co_await client->functions().invoke(function, body);
        const QJsonObject fields = reply.isObject() ? reply.toObject() : QJsonObject();
        const QJsonValue channels = fields.value(QLatin1String("channels"));
        if (!channels.isUndefined() && !channels.isNull()) {
            if (!channels.isArray())
                throw AppError::format(
                    QStringLiteral("The notification service answered channels that are no list."));
            for (const QJsonValue& channel : channels.toArray())
                result.channels.append(jsonText(channel));
        }
        bool present = false;
        result.status = jsonText(fields.value(QLatin1String("status")), &present);
        if (!present)
            result.status = PackageRecord::Pending;
        result.message = jsonText(fields.value(QLatin1String("message")), &present);
        if (!present)
            result.message = QStringLiteral("Notification request processed.");
    } catch (...) {
        const QString text = QStringLiteral("Notification could not be sent: ") + currentErrorText();
        result = PackageNotificationResult{PackageRecord::Pending, text, {}};
    }
    co_return result;
}

// Keeps the notification outcome on the stored parcel and its cloud row; never fails.
QCoro::Task<void> PackageService::storeOutcome(QString key, PackageRecord updated)
{
    try {
        QList<PackageRecord> list = co_await allAt(key);
        bool found = false;
        for (PackageRecord& p : list) {
            if (p.id == updated.id) {
                p = updated;
                found = true;
            }
        }
        if (found)
            saveLocal(key, list);
    } catch (...) {
        // Stored text that is not JSON is left as it is.
    }
    if (!SaasRuntime::cloudReady())
        co_return;
    const bool written = co_await saveCloud(updated, TenantScopedStorage::organizationOfKey(BaseKey, key));
    if (!written)
        parcelWrites(key).add(updated.id);
}
