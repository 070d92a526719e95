/*
 * Keeps service requests in a local list mirrored to the cloud, leaving the storing, queueing and
 * merging to LocalFirstStore and supplying through Hooks what is particular to a request: its text
 * form, its order, its cloud calls and its confirmation e-mail. Public methods await the store,
 * and those that change a request turn the store's outcome into a yes or no. Status and assignee
 * changes share changeFields(), which names the group of columns to send. The confirmation has a
 * single path, Hooks::notify(), whether notifyResident() or runEffect() starts it.
 */
#include "core/work_orders/work_order_service.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "core/store/store_log.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace {

const QString NotifyFunction = QStringLiteral("notify_service_request");

// Folds the store's outcome into the bool the callers get: a change kept here because no cloud is
// ready counts as done, which leaves false for a refusal.
bool sharedOrLocal(CloudOutcome outcome)
{
    return outcome == CloudOutcome::Shared || outcome == CloudOutcome::LocalOnly;
}

using EffectRun = RecordStoreHooks<WorkOrder>::EffectRun;

// The confirmation's outcome as the owed-effects ledger keeps it.
EffectRun effectOf(const ServiceRequestNotificationResult& result)
{
    return notificationEffect<WorkOrder>(result, WorkOrder::Pending, WorkOrder::Failed);
}

} // namespace

// The service requests' side of the local-first engine: the cloud table through the repository,
// and the confirmation e-mail a new request owes its resident.
class WorkOrderService::Hooks : public RecordStoreHooks<WorkOrder> {
public:
    explicit Hooks(SupabaseWorkOrderRepository repository) : m_repository(repository) {}

    QList<WorkOrder> decode(const QByteArray& stored) const override
    {
        return WorkOrderService::decode(stored);
    }
    QString encode(const QList<WorkOrder>& orders) const override { return WorkOrderService::encode(orders); }
    QString listUnwritable() const override
    {
        return QStringLiteral("The service requests could not be saved on this computer.");
    }
    // Two requests created at the same time are neither newer than the other, which keeps this a
    // strict order fit for sorting.
    bool newer(const WorkOrder& a, const WorkOrder& b) const override { return a.createdAt > b.createdAt; }
    bool decodesEachObject() const override { return true; }

    QCoro::Task<QList<WorkOrder>> cloudList(QString organization) override
    {
        co_return co_await m_repository.list(organization);
    }
    QCoro::Task<void> cloudWrite(WorkOrder order, QString organization) override
    {
        co_await m_repository.save(order, organization);
    }
    QCoro::Task<void> cloudRemove(QString id, QString organization) override
    {
        co_await m_repository.remove(id, organization);
    }
    QCoro::Task<std::optional<WorkOrder>> cloudPatch(WorkOrder order, QStringList fields,
                                                     QString organization) override
    {
        // Merges the columns of every named group into one patch, so a request with both a status
        // and an assignee change waiting needs a single cloud call.
        QJsonObject columns;
        for (const QString& field : std::as_const(fields)) {
            QJsonObject named;
            // These names are also what a waiting change is stored under. If one were renamed,
            // changes already waiting under the old name would match no branch and add no column
            // to the patch.
            if (field == StatusFields)
                named = SupabaseWorkOrderRepository::statusColumns(order);
            else if (field == AssigneeFields)
                named = SupabaseWorkOrderRepository::assigneeColumns(order);
            for (auto it = named.begin(); it != named.end(); ++it)
                columns.insert(it.key(), it.value());
        }
        co_return co_await m_repository.patch(order.id, columns, organization);
    }

    // The confirmation's outcome is kept here, not in the cloud, until the next upsert carries
    // it: a row that has not recorded a sent e-mail takes the local outcome.
    void keepLocalFields(WorkOrder& row, const WorkOrder& local) const override
    {
        // With Pending in the cloud row and Sent here, the row becomes Sent; with Sent in the row
        // and Failed here, the row stays as it is. Status and error are copied together so that an
        // error text never ends up beside a status it does not belong to.
        if (row.notificationStatus != WorkOrder::Sent && row.notificationStatus != local.notificationStatus) {
            row.notificationStatus = local.notificationStatus;
            row.notificationError = local.notificationError;
        }
    }

    // A request "Pending" here and in the cloud whose e-mail no save noted as owed (stored by an
    // earlier version, which sent it from its status alone) is owed it.
    bool owedUnnoted(const Unnoted& seen) const override
    {
        // The request must have been Pending before and still be so now, so one whose confirmation
        // was settled in between is not owed a second. A blank address is left out because
        // notify() would answer NotSent without asking the server.
        return seen.inCloud && seen.before.notificationStatus == WorkOrder::Pending &&
               seen.now.notificationStatus == WorkOrder::Pending &&
               !seen.now.residentEmail.trimmed().isEmpty();
    }

    // The confirmation still owed; its outcome is kept on the stored request.
    QCoro::Task<EffectRun> runEffect(StoreOperation& op, WorkOrder order) override
    {
        const ServiceRequestNotificationResult result = co_await notify(op, std::move(order));
        co_return effectOf(result);
    }

    QCoro::Task<ServiceRequestNotificationResult> notify(StoreOperation& op, WorkOrder order);

private:
    SupabaseWorkOrderRepository m_repository;
};

// The store is handed *m_hooks, so the hooks must exist first. Members are initialized in the
// order the class declares them, which is why m_hooks has to stay declared before m_store.
WorkOrderService::WorkOrderService(SupabaseWorkOrderRepository repository)
    : m_repository(repository), m_hooks(std::make_shared<Hooks>(repository)),
      m_store(std::make_shared<LocalFirstStore<WorkOrder>>(
          StoreKeys{.base = BaseKey,
                    .seeded = SeededSuffix,
                    .writes = PendingWritesSuffix,
                    .deletes = PendingDeletesSuffix,
                    .parked = ParkedSuffix},
          StoreSentences{.queueUnwritable = QStringLiteral(
                             "The service request sync queue could not be saved on this computer."),
                         .parkedUnwritable = QStringLiteral(
                             "The service requests the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
}

QList<WorkOrder> WorkOrderService::decode(const QString& stored)
{
    return decode(stored.toUtf8());
}

QList<WorkOrder> WorkOrderService::decode(const QByteArray& utf8)
{
    QList<WorkOrder> orders = decodeStoredRecords<WorkOrder>(
        utf8, QStringLiteral("The stored service requests could not be read: "));
    // Sorting on each decode gives newest first whatever order the text was written in; notify()
    // may have appended a request at the end.
    sortNewestFirst(orders);
    return orders;
}

QString WorkOrderService::encode(const QList<WorkOrder>& orders)
{
    return encodeStoredRecords(
        orders, [](const WorkOrder& w) { return 700 + w.description.size() + w.title.size(); });
}

QString WorkOrderService::unscopedQueueKey(const QString& userId)
{
    return StoreKeys{.base = BaseKey}.unscopedWrites(userId);
}

QCoro::Task<QList<WorkOrder>> WorkOrderService::all()
{
    // The same read as listing(), with the reasons of the parked requests dropped.
    LocalFirstStore<WorkOrder>::Listing listed = co_await m_store->listing();
    co_return listed.records;
}

QCoro::Task<QList<WorkOrder>> WorkOrderService::allWith(QList<QLatin1String> members, qsizetype whole)
{
    co_return co_await m_store->listedWith(std::move(members), whole);
}

QCoro::Task<RecordCounts<WorkOrder>> WorkOrderService::countedWith(QList<QLatin1String> members,
                                                                   qsizetype whole)
{
    co_return co_await m_store->countedWith(std::move(members), whole);
}

QCoro::Task<WorkOrderService::Listing> WorkOrderService::listing()
{
    co_return co_await m_store->listing();
}

QCoro::Task<bool> WorkOrderService::save(WorkOrder order)
{
    const CloudOutcome outcome = co_await m_store->save(std::move(order));
    co_return sharedOrLocal(outcome);
}

QCoro::Task<bool> WorkOrderService::saveOwingConfirmation(WorkOrder order)
{
    // The operation is opened here because saveOwingIn() works inside one given to it, so the
    // request and the note that its e-mail is owed are written under the same organization.
    StoreOperation op = co_await m_store->begin();
    const CloudOutcome outcome = co_await m_store->saveOwingIn(op, std::move(order));
    co_return sharedOrLocal(outcome);
}

QCoro::Task<WorkOrderService::Changed> WorkOrderService::changeStatus(WorkOrder order, QString status)
{
    // Captures the status by value, so the function carries its own copy into the store, which
    // applies it to the stored request rather than to the caller's.
    const auto apply = [status](WorkOrder& w) {
        w.status = status;
        if (status == QLatin1String("Completed")) {
            // A request completed at 10:00 and completed again at 11:00 keeps 10:00. Reopened in
            // between, it has lost that time and takes 11:00.
            if (!w.completedAt)
                w.completedAt = Environment::current().clock().now();
        } else {
            w.completedAt.reset();
        }
    };
    co_return co_await changeFields(std::move(order), apply, StatusFields);
}

QCoro::Task<WorkOrderService::Changed> WorkOrderService::assign(WorkOrder order, QString userId, QString name)
{
    const auto apply = [userId, name](WorkOrder& w) {
        w.assignedToUserId = userId;
        w.assignedTo = name;
    };
    co_return co_await changeFields(std::move(order), apply, AssigneeFields);
}

QCoro::Task<WorkOrderService::Changed>
WorkOrderService::changeFields(WorkOrder order, std::function<void(WorkOrder&)> apply, QString fields)
{
    // What apply sets and what the named group's columns send must agree: a field set by apply but
    // absent from those columns would change on this computer and be missing from the cloud patch.
    const LocalFirstStore<WorkOrder>::Changed changed =
        co_await m_store->change(std::move(order), apply, std::move(fields));
    // Returns the store's record, not the order passed in, which may be older than what is stored.
    co_return Changed{changed.record, sharedOrLocal(changed.outcome)};
}

QCoro::Task<bool> WorkOrderService::remove(QString id)
{
    const CloudOutcome outcome = co_await m_store->remove(std::move(id));
    co_return sharedOrLocal(outcome);
}

QCoro::Task<ServiceRequestNotificationResult> WorkOrderService::notifyResident(WorkOrder order)
{
    // Held until the result is returned, so the server call, the rewrite of the list and the
    // ledger entry form one operation. Operations run one at a time, so awaiting a method that
    // starts its own, such as save(), from in here would wait on this one.
    StoreOperation op = co_await m_store->begin();
    // Copied before the order is moved into notify(), since effectRan() still needs the identifier
    // afterwards.
    const QString id = order.id;
    const ServiceRequestNotificationResult result = co_await m_hooks->notify(op, std::move(order));
    if (op.hasOrganization())
        m_store->effectRan(op, id, effectOf(result));
    co_return result;
}

// Asks the server to send the resident's confirmation and keeps the outcome on the stored request.
QCoro::Task<ServiceRequestNotificationResult> WorkOrderService::Hooks::notify(StoreOperation& op,
                                                                              WorkOrder order)
{
    // This answer and the next return before the list is read, so the stored request keeps the
    // notification status it had.
    if (order.residentEmail.trimmed().isEmpty())
        co_return ServiceRequestNotificationResult{
            WorkOrder::NotSent,
            QStringLiteral("No resident email is on file, so no confirmation email was sent.")};
    // Pending rather than Failed, because nothing has been attempted yet.
    if (!SaasRuntime::cloudReady() || !SaasRuntime::client())
        co_return ServiceRequestNotificationResult{
            WorkOrder::Pending,
            QStringLiteral("Service request saved locally. Connect to cloud to send the resident email.")};
    // C++ allows no co_await inside a catch block, so the handler just fills in the result, and
    // the write to the list follows below for success and failure alike.
    ServiceRequestNotificationResult result;
    bool failed = false;
    try {
        const std::optional<QString>& org = op.scope().organizationId;
        BackendClient* client =
            &CloudTenancy::clientOr(AppError::state(SupabaseWorkOrderRepository::NotConnected));
        // An absent and an empty organization are both sent as JSON null, so the server never gets
        // an empty string for an identifier.
        const QJsonObject body{
            {QStringLiteral("work_order_id"), order.id},
            {QStringLiteral("organization_id"), org && !org->isEmpty() ? QJsonValue(*org) : QJsonValue()},
        };
        const QJsonValue reply = co_await client->functions().invoke(NotifyFunction, body);
        // A reply that is not an object is treated as an empty one, so the fallbacks below apply:
        // Pending, never Sent, when the server did not state a status.
        const QJsonObject fields = reply.isObject() ? reply.toObject() : QJsonObject();
        result.status = jsonTextOr(fields, QLatin1String("status"), WorkOrder::Pending);
        result.message =
            jsonTextOr(fields, QLatin1String("message"), QStringLiteral("Notification request processed."));
    } catch (...) {
        // Still owed when a retry may send it (see effectOf()).
        result.failure = std::current_exception();
        // currentErrorText() takes no argument and depends on the exception being handled, so it
        // has to be called inside this handler.
        result.status = WorkOrder::Failed;
        result.message = QStringLiteral("Service request saved, but the resident email could not be sent: ") +
                         currentErrorText();
        failed = true;
    }
    // The outcome is kept on the stored request; a sent e-mail keeps no message.
    order.notificationStatus = result.status;
    // The condition covers the whole "||" expression: Sent clears the error text, while Pending,
    // Failed or any other status stores the message with it.
    order.notificationError = failed || result.status != WorkOrder::Sent ? result.message : QString();
    QList<WorkOrder> local = co_await readLocal(op.key());
    bool found = false;
    for (WorkOrder& w : local) {
        if (w.id == order.id) {
            w = order;
            found = true;
            break;
        }
    }
    // A request missing from the list is added rather than dropped, so its outcome is still
    // recorded.
    if (!found)
        local.append(order);
    co_await writeLocal(op.key(), std::move(local)); // not sorted: the state changes no time
    co_return result;
}
