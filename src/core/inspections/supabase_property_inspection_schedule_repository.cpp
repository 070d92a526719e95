/*
 * Reads and writes an organization's inspection schedule as a single cloud row. The two directions
 * treat a missing session differently: loading throws, while saving reports false so that the
 * caller can carry on. Saving borrows the building lookup of the property inspection repository
 * and takes the client a second time after that wait.
 */
#include "core/inspections/supabase_property_inspection_schedule_repository.h"

#include "core/app_error.h"
#include "core/inspections/supabase_property_inspection_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonObject>

QCoro::Task<std::optional<PropertyInspectionSchedule>>
SupabasePropertyInspectionScheduleRepository::load(QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .limit(1)
                                .execute();
    // An organization that has never saved a schedule gives none, which differs from a schedule
    // that is switched off.
    if (rows.isEmpty() || !rows.first().isObject())
        co_return std::nullopt;
    co_return PropertyInspectionSchedule::fromRow(rows.first().toObject());
}

QCoro::Task<bool> SupabasePropertyInspectionScheduleRepository::save(PropertyInspectionSchedule schedule,
                                                                     QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    // The user is asked for only when there is a client, and the test below covers both cases.
    const auto user = client ? client->auth().currentUser() : std::nullopt;
    if (!client || !user || user->id.isEmpty())
        co_return false;
    const QString buildingId =
        co_await SupabasePropertyInspectionRepository::firstBuildingId(client, organizationId);
    if (buildingId.isEmpty())
        co_return false;
    // A schedule without a completion time writes an explicit null, which clears an earlier date
    // in the row. The day and the reminder are clamped here, whatever values the caller passed.
    const QJsonValue row(QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("enabled"), schedule.enabled},
        {QStringLiteral("day_of_month"), PropertyInspectionSchedule::clampDay(schedule.dayOfMonth)},
        {QStringLiteral("reminder_days_before"),
         PropertyInspectionSchedule::clampReminder(schedule.reminderDaysBefore)},
        {QStringLiteral("last_completed_at"),
         schedule.lastCompletedAt ? QJsonValue(InspectionDateTime::toStorage(*schedule.lastCompletedAt))
                                  : QJsonValue()},
        {QStringLiteral("updated_by"), user->id},
        {QStringLiteral("updated_at"),
         InspectionDateTime::toStorage(Environment::current().clock().nowUtc())},
    });
    // The organization alone is the key, so a later save with another building replaces the row
    // instead of adding one.
    const QString conflict = QStringLiteral("organization_id");
    client = SaasRuntime::client(); // the runtime may have stopped meanwhile
    if (!client)
        co_return false;
    co_await client->from(Table).upsert(row, conflict);
    co_return true;
}
