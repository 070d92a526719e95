#pragma once

#include "core/store/local_first_store.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "core/work_orders/work_order.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// The company's service requests on this computer: one JSON list under the organization's
// scoped key, written first on every change, mirrored to the cloud while it is ready. Upserts
// and deletes the cloud refused are queued by identifier and replayed by the next read of the
// list, which also uploads once what existed before the workspace was joined, merges the cloud
// rows (a queued record keeps its local version) and sends the confirmation e-mails still owed
// (the server sends a request's confirmation once, whatever the repeats).
//
// Operations run one at a time, in the order they were started, across every instance of the
// process (so in particular one at a time per scoped key): a read of the list never overwrites a
// save made meanwhile and never asks twice for the same e-mail. The lock is taken before the key
// is looked up, because that look-up asks the server and would otherwise reorder them. The
// organization an operation starts with is the one its every key and cloud call uses.
class WorkOrderService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.work_orders.v2");
    static inline const QString SeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString PendingDeletesSuffix = QStringLiteral(".pending_deletes.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    static inline const QString LocalKey = BaseKey + QStringLiteral(".local");
    // Where a request saved without an active organization waits (before the suffix): its own
    // user's queue, so that only that user's company takes it.
    static QString unscopedQueueKey(const QString& userId);

    explicit WorkOrderService(SupabaseWorkOrderRepository repository = {});

    // The requests, newest first. Cloud problems never fail it (the local list is answered);
    // throws AppError when the stored text cannot be decoded.
    QCoro::Task<QList<WorkOrder>> all();
    // all() for figures over the requests: the `whole` newest read whole, the others with only the
    // named members while the list is this computer's (see LocalFirstStore::listedWith()).
    QCoro::Task<QList<WorkOrder>> allWith(QList<QLatin1String> members, qsizetype whole);
    // The requests of allWith() counted by the named members' values, the `whole` newest given
    // whole (see LocalFirstStore::countedWith()).
    QCoro::Task<RecordCounts<WorkOrder>> countedWith(QList<QLatin1String> members, qsizetype whole);
    // all() with the requests the cloud refused for a reason no retry can cure (id → reason),
    // read in the same operation. They stay here; saving one again retries it.
    using Listing = LocalFirstStore<WorkOrder>::Listing; // records, and parked id → reason
    QCoro::Task<Listing> listing();
    // Stores the request here, then in the cloud: true when the cloud copy is current or there is
    // no ready cloud, false when the cloud refused it: queued for a retry, or parked with the
    // reason when no retry can cure the refusal.
    QCoro::Task<bool> save(WorkOrder order);
    // save() of a new request whose resident is owed the confirmation e-mail: noted with the
    // request, before this returns, until notifyResident() or a later read gets it sent.
    QCoro::Task<bool> saveOwingConfirmation(WorkOrder order);
    // What a change of some fields came to: the request as now stored here (with what other
    // computers wrote meanwhile, when the cloud answered) and whether the cloud copy is current,
    // as save() answers.
    struct Changed {
        WorkOrder order;
        bool synced = false;
    };
    // Sets the status of the stored request of that id (`order` when none is stored here): a
    // completion keeps its time when completed again and takes the clock's otherwise; any other
    // status drops it. Only those fields change, in the cloud on the row as it stands (when the
    // cloud is away, on the row as it stands at the next read).
    QCoro::Task<Changed> changeStatus(WorkOrder order, QString status);
    // Moves the stored request to that assignee, changing only the assignee's fields.
    QCoro::Task<Changed> assign(WorkOrder order, QString userId, QString name);
    // Removes the request here, then in the cloud: true when the cloud row is gone or there is no
    // ready cloud, false when the cloud refused and the deletion was queued.
    QCoro::Task<bool> remove(QString id);
    // Asks the server to send the resident's confirmation e-mail and keeps the outcome on the
    // stored request (not in the cloud: the next upsert carries it). An e-mail that did not get
    // through is owed from then on, and the reads retry it. Never fails for the cloud.
    QCoro::Task<ServiceRequestNotificationResult> notifyResident(WorkOrder order);

    // The stored list's text: empty, or JSON that is not a list, reads as none; text that is not
    // JSON throws AppError. Elements that are not objects are skipped.
    static QList<WorkOrder> decode(const QString& stored);
    static QList<WorkOrder> decode(const QByteArray& utf8);
    static QString encode(const QList<WorkOrder>& orders);

private:
    class Hooks;

    // The names a change's fields wait under while the cloud is away (kept in the preferences).
    static inline const QString StatusFields = QStringLiteral("status");
    static inline const QString AssigneeFields = QStringLiteral("assignee");

    // Applies the change to the newest stored request and writes only the named fields of it to
    // the cloud, at once or, when the cloud is away, by the next read.
    QCoro::Task<Changed> changeFields(WorkOrder order, std::function<void(WorkOrder&)> apply, QString fields);

    SupabaseWorkOrderRepository m_repository;
    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<WorkOrder>> m_store;
};
