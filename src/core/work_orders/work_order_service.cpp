#include "core/work_orders/work_order_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "core/store/parked_records.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"
#include "core/store/store_lock.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace {

const QString NotifyFunction = QStringLiteral("notify_service_request");

qsizetype indexOf(const QList<WorkOrder>& orders, const QString& id)
{
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (orders[i].id == id)
            return i;
    }
    return -1;
}

void putInPlace(QList<WorkOrder>& orders, WorkOrder order)
{
    const qsizetype at = indexOf(orders, order.id);
    if (at >= 0)
        orders[at] = std::move(order);
    else
        orders.append(std::move(order));
}

QHash<QString, qsizetype> indexById(const QList<WorkOrder>& orders)
{
    QHash<QString, qsizetype> index;
    index.reserve(orders.size());
    for (qsizetype i = 0; i < orders.size(); ++i)
        index.insert(orders[i].id, i);
    return index;
}

} // namespace

WorkOrderService::WorkOrderService(SupabaseWorkOrderRepository repository) : m_repository(repository) {}

QList<WorkOrder> WorkOrderService::decode(const QString& stored)
{
    QList<WorkOrder> orders = decodeStoredRecords<WorkOrder>(
        stored, QStringLiteral("The stored service requests could not be read: "));
    sortNewestFirst(orders);
    return orders;
}

QString WorkOrderService::encode(const QList<WorkOrder>& orders)
{
    return encodeStoredRecords(
        orders, [](const WorkOrder& w) { return 700 + w.description.size() + w.title.size(); });
}

QCoro::Task<TenantScopedStorage::Scope> WorkOrderService::scope()
{
    co_return co_await TenantScopedStorage::scope(BaseKey);
}

ParkedRecords WorkOrderService::parkedAt(const QString& key)
{
    return ParkedRecords(
        key + ParkedSuffix,
        QStringLiteral("The service requests the cloud refused could not be noted on this computer."));
}

PendingQueue WorkOrderService::queue(const QString& key, const QString& suffix)
{
    return PendingQueue(
        key + suffix, QStringLiteral("The service request sync queue could not be saved on this computer."));
}

QList<WorkOrder> WorkOrderService::readAt(const QString& key)
{
    return decode(Environment::current().prefs().stringOr(key));
}

void WorkOrderService::writeAt(const QString& key, const QList<WorkOrder>& orders)
{
    if (!Environment::current().prefs().setString(key, encode(orders)))
        throw AppError::generic(QStringLiteral("The service requests could not be saved on this computer."));
}

QCoro::Task<QList<WorkOrder>> WorkOrderService::all()
{
    auto turn = co_await storeLock<WorkOrderService>().acquire();
    co_return co_await allAt(co_await scope());
}

QCoro::Task<WorkOrderService::Listing> WorkOrderService::listing()
{
    auto turn = co_await storeLock<WorkOrderService>().acquire();
    const TenantScopedStorage::Scope where = co_await scope();
    Listing listed;
    listed.orders = co_await allAt(where);
    listed.parked = parkedAt(where.key).all();
    co_return listed;
}

QCoro::Task<QList<WorkOrder>> WorkOrderService::allAt(TenantScopedStorage::Scope scope)
{
    QList<WorkOrder> local = readAt(scope.key);
    // Without an active organization there is no cloud list to merge with: the local list stays
    // as it is, queue included, until an organization takes its queued records.
    if (!scope.cloud || !scope.organizationId)
        co_return local;
    QList<WorkOrder> result;
    try {
        co_await syncAt(scope, local, result);
    } catch (...) {
        co_return local; // what the sync already did (uploads, queues) stays done
    }
    co_return result;
}

QString WorkOrderService::unscopedQueueKey(const QString& userId)
{
    return userId.isEmpty() ? LocalKey : LocalKey + QStringLiteral(".user.") + userId;
}

// Records saved while the cloud was ready without an active organization were queued for the
// user who saved them; once that user has an organization, it takes them and uploads them with
// its own queue.
void WorkOrderService::adoptQueuedLocalRecords(const QString& key, const QString& userId,
                                               QList<WorkOrder>& local)
{
    // The user's own queue, and the shared one that older versions wrote without an owner.
    PendingQueue ownWrites = queue(unscopedQueueKey(userId), PendingWritesSuffix);
    PendingQueue unscopedWrites = queue(LocalKey, PendingWritesSuffix);
    QStringList queued = unscopedWrites.ids();
    if (!userId.isEmpty())
        queued += ownWrites.ids();
    if (queued.isEmpty())
        return;
    QList<WorkOrder> unscoped = readAt(LocalKey);
    PendingQueue scopedWrites = queue(key, PendingWritesSuffix);
    QStringList writes = scopedWrites.ids();
    QList<WorkOrder> remaining;
    for (WorkOrder& order : unscoped) {
        if (!queued.contains(order.id)) {
            remaining.append(std::move(order));
            continue;
        }
        if (!writes.contains(order.id))
            writes.append(order.id);
        putInPlace(local, std::move(order));
    }
    sortNewestFirst(local);
    // The organization's copy is written before the local one is dropped: a crash in between
    // leaves a duplicate, never a loss.
    writeAt(key, local);
    scopedWrites.set(writes);
    writeAt(LocalKey, remaining);
    unscopedWrites.set({});
    if (!userId.isEmpty())
        ownWrites.set({});
}

QCoro::Task<void> WorkOrderService::syncAt(const TenantScopedStorage::Scope& scope, QList<WorkOrder>& local,
                                           QList<WorkOrder>& result)
{
    // Every key and cloud call below uses the organization the operation started with.
    const QString key = scope.key;
    const QString org = scope.organizationId.value_or(QString());
    const QString seededKey = key + SeededSuffix;
    PendingQueue writesQueue = queue(key, PendingWritesSuffix);
    PendingQueue deletesQueue = queue(key, PendingDeletesSuffix);
    ParkedRecords parked = parkedAt(key);

    adoptQueuedLocalRecords(key, scope.userId, local);

    // Seed: what this computer had before the workspace was joined goes up once. A record whose
    // upload fails is queued, so the merge below keeps it until a replay succeeds.
    const QList<WorkOrder> firstRows = co_await m_repository.list(org);
    if (!Environment::current().prefs().boolOr(seededKey, false)) {
        QSet<QString> inCloud;
        for (const WorkOrder& row : firstRows)
            inCloud.insert(row.id);
        const QMap<QString, QString> refused = parked.all();
        bool failed = false;
        for (const WorkOrder& order : local) {
            if (inCloud.contains(order.id) || refused.contains(order.id))
                continue;
            // The upload carries the local version, so it also settles a queued write of it: the
            // replay below does not send it again. A refusal no retry cures parks it at once.
            try {
                co_await m_repository.save(order, org);
                writesQueue.remove(order.id);
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                if (retryCanCure(failure)) {
                    failed = true;
                    writesQueue.add(order.id);
                } else {
                    writesQueue.remove(order.id);
                    parked.park(order.id, refusalReason(failure));
                }
            }
        }
        if (!failed)
            Environment::current().prefs().setBool(seededKey, true);
    }

    QStringList deletes = deletesQueue.ids();
    for (const QString& id : QStringList(deletes)) {
        try {
            co_await m_repository.remove(id, org);
            deletes.removeAll(id);
        } catch (...) {
        }
    }
    deletesQueue.set(deletes);

    const QHash<QString, qsizetype> localIndex = indexById(local);
    QStringList writes = writesQueue.ids();
    for (const QString& id : QStringList(writes)) {
        const auto found = localIndex.constFind(id);
        if (found == localIndex.constEnd()) {
            writes.removeAll(id); // deleted here meanwhile
            continue;
        }
        try {
            co_await m_repository.save(local[*found], org);
            writes.removeAll(id);
        } catch (...) {
            // A refusal no retry can cure leaves the queue, so the requests after it go on.
            const std::exception_ptr failure = std::current_exception();
            if (!retryCanCure(failure)) {
                writes.removeAll(id);
                parked.park(id, refusalReason(failure));
            }
        }
    }
    writesQueue.set(writes);

    // Parked requests keep their local version as queued ones do: it is not in the cloud.
    QStringList keptLocal = writes;
    for (const QString& id : parked.all().keys()) {
        if (localIndex.contains(id) && !keptLocal.contains(id))
            keptLocal.append(id);
    }
    const QSet<QString> deleted(deletes.begin(), deletes.end());
    const QSet<QString> queued(keptLocal.begin(), keptLocal.end());

    // Merge: the cloud rows, except those whose deletion is queued; a queued write keeps its
    // local version.
    const QList<WorkOrder> secondRows = co_await m_repository.list(org);
    QSet<QString> inSecond;
    QList<WorkOrder> merged;
    merged.reserve(secondRows.size());
    for (const WorkOrder& row : secondRows) {
        inSecond.insert(row.id);
        if (!deleted.contains(row.id))
            merged.append(row);
    }
    for (const QString& id : keptLocal)
        putInPlace(merged, local[localIndex.value(id)]);
    sortNewestFirst(merged);

    // Confirmations still pending here whose request has reached the cloud.
    for (const WorkOrder& order : merged) {
        if (order.notificationStatus != WorkOrder::Pending || order.residentEmail.trimmed().isEmpty() ||
            !inSecond.contains(order.id))
            continue;
        const auto mine = localIndex.constFind(order.id);
        if (mine == localIndex.constEnd() || local[*mine].notificationStatus != WorkOrder::Pending)
            continue;
        try {
            co_await notifyAt(scope, order);
        } catch (...) {
        }
    }

    const QList<WorkOrder> latest = readAt(key);
    const QHash<QString, qsizetype> latestIndex = indexById(latest);
    const QList<WorkOrder> thirdRows = co_await m_repository.list(org);
    result.clear();
    result.reserve(thirdRows.size() + keptLocal.size());
    for (const WorkOrder& row : thirdRows) {
        // A request whose deletion is queued stays out, although its row is still there.
        if (!deleted.contains(row.id))
            result.append(row);
    }
    QHash<QString, qsizetype> resultIndex = indexById(result);
    for (const WorkOrder& order : merged) {
        const auto row = resultIndex.constFind(order.id);
        const auto mine = latestIndex.constFind(order.id);
        if (row != resultIndex.constEnd() && !queued.contains(order.id)) {
            WorkOrder& cloud = result[*row];
            if (mine != latestIndex.constEnd() && cloud.notificationStatus != WorkOrder::Sent &&
                cloud.notificationStatus != latest[*mine].notificationStatus) {
                cloud.notificationStatus = latest[*mine].notificationStatus;
                cloud.notificationError = latest[*mine].notificationError;
            }
            continue;
        }
        const WorkOrder& kept = mine != latestIndex.constEnd() ? latest[*mine] : order;
        if (row != resultIndex.constEnd()) {
            result[*row] = kept;
        } else {
            resultIndex.insert(kept.id, result.size());
            result.append(kept);
        }
    }
    sortNewestFirst(result);
    writeAt(key, result);
}

QCoro::Task<bool> WorkOrderService::save(WorkOrder order)
{
    auto turn = co_await storeLock<WorkOrderService>().acquire();
    const TenantScopedStorage::Scope where = co_await scope();
    QList<WorkOrder> local = readAt(where.key);
    putInPlace(local, order);
    sortNewestFirst(local);
    writeAt(where.key, local);
    if (!where.cloud)
        co_return true;
    std::exception_ptr failure;
    try {
        co_await m_repository.save(order, where.organizationId.value_or(QString()));
    } catch (...) {
        failure = std::current_exception();
    }
    // A new version tries the cloud again, whatever refused the one before. Saved without an
    // organization, it waits for its own user: no one else's company takes it.
    const bool unscoped = where.cloud && !where.organizationId;
    PendingQueue writes = queue(unscoped ? unscopedQueueKey(where.userId) : where.key, PendingWritesSuffix);
    ParkedRecords parked = parkedAt(where.key);
    if (!failure || retryCanCure(failure)) {
        parked.release(order.id);
        if (failure)
            writes.add(order.id);
        else
            writes.remove(order.id);
    } else {
        writes.remove(order.id);
        parked.park(order.id, refusalReason(failure));
    }
    co_return !failure;
}

QCoro::Task<bool> WorkOrderService::remove(QString id)
{
    auto turn = co_await storeLock<WorkOrderService>().acquire();
    const TenantScopedStorage::Scope where = co_await scope();
    QList<WorkOrder> local = readAt(where.key);
    local.removeIf([&](const WorkOrder& w) { return w.id == id; });
    writeAt(where.key, local);
    if (!where.cloud)
        co_return true;
    bool removed = true;
    try {
        co_await m_repository.remove(id, where.organizationId.value_or(QString()));
    } catch (...) {
        removed = false;
    }
    PendingQueue deletes = queue(where.key, PendingDeletesSuffix);
    if (removed)
        deletes.remove(id);
    else
        deletes.add(id);
    co_return removed;
}

QCoro::Task<ServiceRequestNotificationResult> WorkOrderService::notifyResident(WorkOrder order)
{
    auto turn = co_await storeLock<WorkOrderService>().acquire();
    co_return co_await notifyAt(co_await scope(), std::move(order));
}

QCoro::Task<ServiceRequestNotificationResult> WorkOrderService::notifyAt(TenantScopedStorage::Scope scope,
                                                                         WorkOrder order)
{
    const QString key = scope.key;
    if (order.residentEmail.trimmed().isEmpty())
        co_return ServiceRequestNotificationResult{
            WorkOrder::NotSent,
            QStringLiteral("No resident email is on file, so no confirmation email was sent.")};
    if (!SaasRuntime::cloudReady() || !SaasRuntime::client())
        co_return ServiceRequestNotificationResult{
            WorkOrder::Pending,
            QStringLiteral("Service request saved locally. Connect to cloud to send the resident email.")};
    ServiceRequestNotificationResult result;
    try {
        const std::optional<QString>& org = scope.organizationId;
        BackendClient* client = SaasRuntime::client();
        if (!client)
            throw AppError::state(SupabaseWorkOrderRepository::NotConnected);
        const QJsonObject body{
            {QStringLiteral("work_order_id"), order.id},
            {QStringLiteral("organization_id"), org && !org->isEmpty() ? QJsonValue(*org) : QJsonValue()},
        };
        const QJsonValue reply = co_await client->functions().invoke(NotifyFunction, body);
        const QJsonObject fields = reply.isObject() ? reply.toObject() : QJsonObject();
        result.status = jsonTextOr(fields, QLatin1String("status"), WorkOrder::Pending);
        result.message =
            jsonTextOr(fields, QLatin1String("message"), QStringLiteral("Notification request processed."));
    } catch (...) {
        result.status = WorkOrder::Failed;
        result.message = QStringLiteral("Service request saved, but the resident email could not be sent: ") +
                         currentErrorText();
        storeNotificationState(key, order, result.status, result.message);
        co_return result;
    }
    storeNotificationState(key, order, result.status,
                           result.status == WorkOrder::Sent ? QString() : result.message);
    co_return result;
}

void WorkOrderService::storeNotificationState(const QString& key, WorkOrder order, const QString& status,
                                              const QString& message)
{
    QList<WorkOrder> local = readAt(key);
    order.notificationStatus = status;
    order.notificationError = message;
    putInPlace(local, std::move(order));
    writeAt(key, local); // not sorted: the state changes no time
}
