/*
 * Keeps work orders as rows of a cloud table and converts between the two forms. toRow and fromRow
 * are the two directions of that conversion; save writes a whole row, while patch writes just the
 * columns it is given, such as those from statusColumns or assigneeColumns, and returns the row as
 * stored. Rows are addressed by organization together with client_record_id, the order's own id,
 * and not by the table's id. Without a connection or an organization, the reads and remove end
 * quietly, whereas save and patch fail with NotConnected.
 */
#include "core/work_orders/supabase_work_order_repository.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Used for the resident and assignee links. An id of another form, or an empty one, is written as
// null, and the name stored beside it still tells who was meant.
QJsonValue uuidOrNull(const QString& text)
{
    return SupabaseWorkOrderRepository::isUuid(text) ? QJsonValue(text) : QJsonValue();
}

} // namespace

bool SupabaseWorkOrderRepository::isUuid(const QString& text)
{
    // Besides the 8-4-4-4-12 grouping, the third group must start with 1 to 8 and the fourth with
    // 8, 9, a or b, so the all-zero UUID doesn't pass. Being static, the pattern is set up only
    // once.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// The apartment and building ids are passed in because finding them takes a query, which save
// makes beforehand; that leaves this a plain conversion without waiting.
QJsonObject SupabaseWorkOrderRepository::toRow(const WorkOrder& w, const QString& organizationId,
                                               const QString& userId, const QJsonValue& apartmentId,
                                               const QJsonValue& buildingId)
{
    // Times go out in UTC with milliseconds: 14:00 at five hours behind UTC is written as 19:00
    // with a "Z". A cost that is NaN or infinite is written as 0, since JSON has no such numbers.
    // A missing completion time or request number is sent as an explicit null, not left out, so
    // saving over an existing row also clears the old value.
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("client_record_id"), w.id},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("apartment_id"), apartmentId},
        {QStringLiteral("resident_id"), uuidOrNull(w.residentId)},
        {QStringLiteral("apartment_number_snapshot"), w.apartmentNumber},
        {QStringLiteral("request_location_type"), w.requestLocationType},
        {QStringLiteral("common_area"), w.commonArea},
        {QStringLiteral("title"), w.title},
        {QStringLiteral("request_category"), w.requestCategory},
        {QStringLiteral("request_type"), w.requestType},
        {QStringLiteral("description"), w.description},
        {QStringLiteral("resident_name_snapshot"), w.residentName},
        {QStringLiteral("resident_phone_snapshot"), w.residentPhone},
        {QStringLiteral("resident_email_snapshot"), w.residentEmail},
        {QStringLiteral("priority"), w.priority},
        {QStringLiteral("status"), w.status},
        {QStringLiteral("assigned_to"), uuidOrNull(w.assignedToUserId)},
        {QStringLiteral("assigned_to_name"), w.assignedTo},
        {QStringLiteral("vendor"), w.vendor},
        {QStringLiteral("cost"), std::isfinite(w.cost) ? w.cost : 0.0},
        {QStringLiteral("notification_status"), w.notificationStatus},
        {QStringLiteral("notification_error"), w.notificationError},
        {QStringLiteral("created_by"), userId},
        {QStringLiteral("created_at"), w.createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("completed_at"),
         w.completedAt ? QJsonValue(w.completedAt->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
        {QStringLiteral("updated_at"), Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs)},
        // The display number travels with the row, so that every computer shows the same one.
        {QStringLiteral("request_number"),
         w.requestNumber.isEmpty() ? QJsonValue() : QJsonValue(w.requestNumber)},
    };
}

// Accepts incomplete rows: columns without a usable value get a default, so a row still yields an
// order. A column added to toRow must be read here as well, or its value is lost when the order is
// loaded and saved again.
WorkOrder SupabaseWorkOrderRepository::fromRow(const QJsonObject& row)
{
    WorkOrder w;
    bool present = false;
    // The order's own id comes first, because patch and remove search by it; the table's id stands
    // in only when the row has none.
    w.id = jsonText(row.value(QLatin1String("client_record_id")), &present);
    if (!present)
        w.id = jsonText(row.value(QLatin1String("id")));
    w.requestNumber = jsonText(row.value(QLatin1String("request_number")));
    w.apartmentNumber = jsonTextOr(row, QLatin1String("apartment_number_snapshot"), {});
    w.requestLocationType =
        jsonTextOr(row, QLatin1String("request_location_type"), QStringLiteral("Apartment"));
    w.commonArea = jsonTextOr(row, QLatin1String("common_area"), {});
    w.residentId = jsonTextOr(row, QLatin1String("resident_id"), {});
    w.residentName = jsonTextOr(row, QLatin1String("resident_name_snapshot"), {});
    w.residentPhone = jsonTextOr(row, QLatin1String("resident_phone_snapshot"), {});
    w.residentEmail = jsonTextOr(row, QLatin1String("resident_email_snapshot"), {});
    w.title = jsonTextOr(row, QLatin1String("title"), {});
    w.requestCategory = jsonTextOr(row, QLatin1String("request_category"), QStringLiteral("Other"));
    w.requestType = jsonTextOr(row, QLatin1String("request_type"), QStringLiteral("Other / Custom Request"));
    w.description = jsonTextOr(row, QLatin1String("description"), {});
    w.priority = jsonTextOr(row, QLatin1String("priority"), QStringLiteral("Medium"));
    w.status = jsonTextOr(row, QLatin1String("status"), QStringLiteral("Open"));
    w.assignedToUserId = jsonTextOr(row, QLatin1String("assigned_to"), {});
    w.assignedTo = jsonTextOr(row, QLatin1String("assigned_to_name"), {});
    w.vendor = jsonTextOr(row, QLatin1String("vendor"), {});
    const QJsonValue cost = row.value(QLatin1String("cost"));
    // Only a JSON number counts; a cost that arrives as text or null becomes 0.
    w.cost = cost.isDouble() ? cost.toDouble() : 0;
    w.notificationStatus = jsonTextOr(row, QLatin1String("notification_status"), WorkOrder::NotSent);
    w.notificationError = jsonTextOr(row, QLatin1String("notification_error"), {});
    const QJsonValue created = row.value(QLatin1String("created_at"));
    const QDateTime createdAt = created.isString() ? WorkOrder::parseIso(created.toString()) : QDateTime();
    // An order needs a creation time, so a missing or unreadable one becomes the current time. A
    // valid one is turned from the stored UTC into local time.
    w.createdAt = createdAt.isValid() ? createdAt.toLocalTime() : Environment::current().clock().now();
    const QJsonValue completed = row.value(QLatin1String("completed_at"));
    // Unlike the creation time, this one gets no substitute: null or unreadable text leaves
    // completedAt empty, so that no completion is made up.
    if (completed.isString()) {
        const QDateTime at = WorkOrder::parseIso(completed.toString());
        if (at.isValid())
            w.completedAt = at.toLocalTime();
    }
    return w;
}

// Gives an empty list when the cloud isn't ready, so a caller can't tell that case from an
// organization without orders.
QCoro::Task<QList<WorkOrder>> SupabaseWorkOrderRepository::list(QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!SaasRuntime::cloudReady() || !client || organizationId.isEmpty())
        co_return {};
    // The second sort key settles the order of rows with the same created_at, which would
    // otherwise be free to change between calls.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("created_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    co_return recordsOf(rows, &SupabaseWorkOrderRepository::fromRow);
}

// The order and organization id are taken by value, because the coroutine still needs them after
// its waits, when the caller's own objects may be gone.
QCoro::Task<void> SupabaseWorkOrderRepository::save(WorkOrder order, QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    const auto user = client->auth().currentUser();
    if (organizationId.isEmpty() || !user || user->id.isEmpty())
        throw AppError::state(NotConnected);
    const std::optional<QString> org = organizationId;
    // Both start as JSON null and stay so for a request without an apartment, or with a number the
    // organization doesn't have. The request is saved in either case, with the number as typed in
    // its snapshot column.
    QJsonValue apartmentId;
    QJsonValue buildingId;
    const QString apartment = order.apartmentNumber.trimmed();
    if (!apartment.isEmpty()) {
        // Apartment numbers are looked up within the organization only, as another one may use the
        // same number. limit(1) keeps the answer to a single row even if the number occurs twice.
        const std::optional<QJsonObject> found = co_await client->from(QStringLiteral("apartments"))
                                                     .select(QStringLiteral("id, building_id"))
                                                     .eq(QStringLiteral("organization_id"), *org)
                                                     .eq(QStringLiteral("apartment_number"), apartment)
                                                     .limit(1)
                                                     .maybeSingle();
        if (found) {
            const QString id = jsonText(found->value(QLatin1String("id")));
            const QString building = jsonText(found->value(QLatin1String("building_id")));
            // An apartment without a building keeps its own link and gets a null building, rather
            // than an empty text in an id column.
            apartmentId = id.isEmpty() ? QJsonValue() : QJsonValue(id);
            buildingId = building.isEmpty() ? QJsonValue() : QJsonValue(building);
        }
    }
    // An upsert overwrites the row that agrees on ConflictTarget and inserts one when there is
    // none, so new and changed orders take the same path.
    co_await client->from(Table).upsert(toRow(order, *org, user->id, apartmentId, buildingId),
                                        ConflictTarget);
}

// completed_at is part of the set even when empty: the null clears the earlier completion time of
// an order that is opened again.
QJsonObject SupabaseWorkOrderRepository::statusColumns(const WorkOrder& w)
{
    return QJsonObject{
        {QStringLiteral("status"), w.status},
        {QStringLiteral("completed_at"),
         w.completedAt ? QJsonValue(w.completedAt->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
    };
}

// Id and name go together, so that a new assignee never stands beside the previous one's id. An
// assignee without a UUID gives null and the name.
QJsonObject SupabaseWorkOrderRepository::assigneeColumns(const WorkOrder& w)
{
    return QJsonObject{
        {QStringLiteral("assigned_to"), uuidOrNull(w.assignedToUserId)},
        {QStringLiteral("assigned_to_name"), w.assignedTo},
    };
}

QCoro::Task<std::optional<WorkOrder>> SupabaseWorkOrderRepository::patch(QString id, QJsonObject columns,
                                                                         QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    if (organizationId.isEmpty())
        throw AppError::state(NotConnected);
    // Overrides any updated_at the caller put in. The columns are this coroutine's own copy, so
    // the caller's object stays as it was.
    columns.insert(QStringLiteral("updated_at"),
                   Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs));
    // The true asks for the changed rows back, which is how the result can show what the table now
    // holds.
    const QJsonArray rows = co_await client->from(Table)
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .eq(QStringLiteral("client_record_id"), id)
                                .update(columns, true);
    // No row came back, so nothing in this organization has that id; the caller gets an empty
    // result, not an error.
    if (rows.isEmpty() || !rows.at(0).isObject())
        co_return std::nullopt;
    co_return fromRow(rows.at(0).toObject());
}

QCoro::Task<void> SupabaseWorkOrderRepository::remove(QString id, QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!SaasRuntime::cloudReady() || !client || organizationId.isEmpty())
        co_return;
    co_await client->from(Table)
        .eq(QStringLiteral("organization_id"), organizationId)
        .eq(QStringLiteral("client_record_id"), id)
        .remove();
}

// Takes two queries, because the e-mail rows refer to a work order by the table's id while the
// caller knows only the order's own id. Each step that finds nothing ends with an empty result.
QCoro::Task<std::optional<QJsonObject>>
SupabaseWorkOrderRepository::latestAssignmentEmail(QString workOrderId)
{
    // The organization is asked also without a cloud, as every read of the card does.
    const std::optional<QString> org = co_await TenantScopedStorage::organization();
    BackendClient* client = SaasRuntime::cloudReady() ? SaasRuntime::client() : nullptr;
    if (!client || !org)
        co_return std::nullopt;
    const std::optional<QJsonObject> row = co_await client->from(Table)
                                               .select(QStringLiteral("id"))
                                               .eq(QStringLiteral("organization_id"), *org)
                                               .eq(QStringLiteral("client_record_id"), workOrderId)
                                               .maybeSingle();
    if (!row)
        co_return std::nullopt;
    const QString cloudId = jsonText(row->value(QLatin1String("id")));
    // The client is fetched again because the connection may have been dropped or replaced during
    // the wait, and the earlier pointer can't be relied on after it.
    client = SaasRuntime::client();
    if (!client || cloudId.isEmpty())
        co_return std::nullopt;
    const QJsonArray emails = co_await client->from(AssignmentEmailsTable)
                                  .select(QStringLiteral("status,error,sent_at"))
                                  .eq(QStringLiteral("organization_id"), *org)
                                  .eq(QStringLiteral("work_order_id"), cloudId)
                                  .order(QStringLiteral("created_at"))
                                  .limit(1)
                                  .execute();
    if (emails.isEmpty() || !emails.at(0).isObject())
        co_return std::nullopt;
    co_return emails.at(0).toObject();
}
