#pragma once

#include "core/work_orders/work_order.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The organization's rows of the cloud table "work_orders", one per request, keyed by
// (organization_id, client_record_id). Each call works in the organization it is given: a store
// passes the one its operation started with, so a change of organization meanwhile never sends
// one company's records to another. Holds no state.
class SupabaseWorkOrderRepository {
public:
    static inline const QString Table = QStringLiteral("work_orders");
    static inline const QString AssignmentEmailsTable = QStringLiteral("work_order_assignment_emails");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing service requests.");

    // The organization's rows, newest created_at first; none without a ready cloud or an
    // organization.
    QCoro::Task<QList<WorkOrder>> list(QString organizationId);
    // Upserts the request's row. Throws the state error NotConnected without a ready cloud, an
    // organization or a signed-in user, and the backend's error when a query fails.
    QCoro::Task<void> save(WorkOrder order, QString organizationId);
    // Writes only the given columns (and the time of the change) of the organization's row of
    // that id, and answers the row as it then stands; none when the cloud has no such row.
    // Throws as save() does.
    QCoro::Task<std::optional<WorkOrder>> patch(QString id, QJsonObject columns, QString organizationId);
    // The columns of a status change: the status and the completion time.
    static QJsonObject statusColumns(const WorkOrder& order);
    // The columns of an assignment: the assignee and the name shown for it.
    static QJsonObject assigneeColumns(const WorkOrder& order);
    // Deletes the organization's row of that id; nothing without a ready cloud or organization.
    QCoro::Task<void> remove(QString id, QString organizationId);

    // The newest row ("status", "error", "sent_at") the server recorded in
    // "work_order_assignment_emails" for the request of that local id; none without a ready
    // cloud, an active organization, a cloud row of the request or an e-mail row. Query errors
    // pass to the caller.
    QCoro::Task<std::optional<QJsonObject>> latestAssignmentEmail(QString workOrderId);

    // The row as written: the request's fields with the matched apartment, the writer and the
    // current time. Identifiers that are not UUIDs are written as null.
    static QJsonObject toRow(const WorkOrder& order, const QString& organizationId, const QString& userId,
                             const QJsonValue& apartmentId, const QJsonValue& buildingId);
    static WorkOrder fromRow(const QJsonObject& row);
    static bool isUuid(const QString& text);
};
