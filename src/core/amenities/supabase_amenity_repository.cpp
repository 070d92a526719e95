/*
 * Reads and writes the amenity page's tables through the backend client. Every query carries the
 * organization, as a filter on reads and changes and as a column on new rows. Changes to an
 * existing row all pass through updateRow(), which turns "no row changed" into an error, while
 * inserts rely on the backend's own errors. Reads return the raw rows, and the object keeps
 * nothing but the client pointer.
 */
#include "core/amenities/supabase_amenity_repository.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"

namespace {

// Built outside the coroutines: g++ 12 miscompiles initializer lists in a coroutine.
QJsonObject amenityValues(const QString& name, const QString& description)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("description"), description}};
}

} // namespace

// The client is borrowed: copies of the repository share it, and it must outlive them and any call
// still waiting.
SupabaseAmenityRepository::SupabaseAmenityRepository(BackendClient& client) : m_client(&client) {}

std::optional<SupabaseAmenityRepository> SupabaseAmenityRepository::current()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return std::nullopt;
    return SupabaseAmenityRepository(*client);
}

QJsonObject SupabaseAmenityRepository::reservationRow(const QString& organizationId,
                                                      const NewAmenityReservation& r)
{
    // The end is reckoned in UTC, so a booking lasts its full hours even across a clock change. A
    // start of 23:00 on 7 March at UTC-5 with 2 hours is stored as 04:00 to 06:00 UTC on 8 March.
    // The cast comes before the multiplication so that it is done in 64 bits.
    const QDateTime end = r.start.toUTC().addSecs(qint64(r.hours) * 3600);
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("amenity_id"), r.amenityId},
        {QStringLiteral("resident_id"), r.residentId},
        {QStringLiteral("booked_by_user_id"), r.bookedByUserId},
        {QStringLiteral("starts_at"), r.start.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("ends_at"), end.toString(Qt::ISODate)},
        {QStringLiteral("status"), QStringLiteral("confirmed")},
        {QStringLiteral("notes"), r.notes},
    };
}

// The arguments here and in the other coroutines are taken by value, since a reference to a
// caller's temporary could dangle during the wait. Inactive amenities are returned too, and
// is_active tells them apart.
QCoro::Task<QJsonArray> SupabaseAmenityRepository::amenities(QString organizationId) const
{
    co_return co_await m_client->from(AmenitiesTable)
        .select(QStringLiteral("id,name,description,is_active"))
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("name"))
        .execute();
}

QCoro::Task<QJsonArray> SupabaseAmenityRepository::residents(QString organizationId) const
{
    co_return co_await m_client->from(QStringLiteral("residents"))
        .select(QStringLiteral("id,name,apartment_id"))
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("name"))
        .execute();
}

// No order is asked for, so a caller that needs the apartments sorted must do it, and must not
// count on which ones come back once there are more than ApartmentLimit.
QCoro::Task<QJsonArray> SupabaseAmenityRepository::apartments(QString organizationId) const
{
    co_return co_await m_client->from(QStringLiteral("apartments"))
        .select(QStringLiteral("id,apartment_number"))
        .eq(QStringLiteral("organization_id"), organizationId)
        .limit(ApartmentLimit)
        .execute();
}

QCoro::Task<std::optional<QString>> SupabaseAmenityRepository::linkedResidentId(QString organizationId,
                                                                                QString userId) const
{
    // A user may have several links. Ordering by resident_id makes the choice the same each time,
    // and limit(1) leaves maybeSingle() at most one row.
    const std::optional<QJsonObject> link = co_await m_client->from(QStringLiteral("resident_accounts"))
                                                .select(QStringLiteral("resident_id"))
                                                .eq(QStringLiteral("organization_id"), organizationId)
                                                .eq(QStringLiteral("user_id"), userId)
                                                .order(QStringLiteral("resident_id"))
                                                .limit(1)
                                                .maybeSingle();
    if (!link)
        co_return std::nullopt;
    co_return jsonText(link->value(QStringLiteral("resident_id")));
}

// Returns the bookings that touch the span from `from` to `until`, not just those that start in
// it. For 10:00 to 12:00, one from 09:00 to 11:00 is included, and so is one that ends at exactly
// 10:00, but one that starts at 12:00 is not. Cancelled bookings are not filtered out, so callers
// must look at the status.
QCoro::Task<QJsonArray> SupabaseAmenityRepository::reservations(QString organizationId, QDateTime from,
                                                                QDateTime until, int limit) const
{
    // Asked for in ascending order so that, when there are more than `limit`, the earliest
    // bookings are kept and the latest dropped. Ordering by id as well settles ties between equal
    // start times.
    const QJsonArray soonest =
        co_await m_client->from(ReservationsTable)
            .select(QStringLiteral("id,amenity_id,resident_id,starts_at,ends_at,status,notes"))
            .eq(QStringLiteral("organization_id"), organizationId)
            .gte(QStringLiteral("ends_at"), from.toString(Qt::ISODateWithMs))
            .lt(QStringLiteral("starts_at"), until.toString(Qt::ISODateWithMs))
            .order(QStringLiteral("starts_at"), true)
            .order(QStringLiteral("id"), true)
            .limit(limit)
            .execute();
    // Reversed only after the limit has been applied: asking the backend for descending order
    // would keep the other end of the list. Starts at 9, 10 and 11 with a limit of 2 give 10, 9.
    QJsonArray latestFirst;
    for (qsizetype i = soonest.size() - 1; i >= 0; --i)
        latestFirst.append(soonest.at(i));
    co_return latestFirst;
}

QCoro::Task<void> SupabaseAmenityRepository::addReservation(QString organizationId,
                                                            NewAmenityReservation reservation) const
{
    const QJsonValue rows = reservationRow(organizationId, reservation);
    co_await m_client->from(ReservationsTable).insert(rows);
}

QCoro::Task<void> SupabaseAmenityRepository::cancelReservation(QString organizationId,
                                                               QString reservationId) const
{
    // Filled with insert() and not with braces because this is a coroutine; see the note at
    // amenityValues(). The booking is marked, not deleted, so reservations() still returns it.
    QJsonObject values;
    values.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
    co_await updateRow(ReservationsTable, organizationId, reservationId, values);
}

QCoro::Task<void> SupabaseAmenityRepository::addAmenity(QString organizationId, QString name,
                                                        QString description) const
{
    // The organization is added here and not in amenityValues(), which updateAmenity() shares, so
    // an edit never writes that column. is_active is not sent, which leaves its first value to the
    // table.
    QJsonObject row = amenityValues(name, description);
    row.insert(QStringLiteral("organization_id"), organizationId);
    const QJsonValue rows = row;
    co_await m_client->from(AmenitiesTable).insert(rows);
}

QCoro::Task<void> SupabaseAmenityRepository::updateAmenity(QString organizationId, QString amenityId,
                                                           QString name, QString description) const
{
    // Both columns are sent on every edit, so an empty description replaces the stored one.
    co_await updateRow(AmenitiesTable, organizationId, amenityId, amenityValues(name, description));
}

QCoro::Task<void> SupabaseAmenityRepository::setAmenityActive(QString organizationId, QString amenityId,
                                                              bool active) const
{
    // Only this column is sent, so the name and description stay as stored.
    QJsonObject values;
    values.insert(QStringLiteral("is_active"), active);
    co_await updateRow(AmenitiesTable, organizationId, amenityId, values);
}

QCoro::Task<void> SupabaseAmenityRepository::updateRow(QString table, QString organizationId, QString id,
                                                       QJsonObject values) const
{
    // Both filters must match, so an id that belongs to another organization changes nothing. The
    // changed rows are asked back because an update that matches no row is otherwise
    // indistinguishable from one that worked.
    const QJsonArray changed = co_await m_client->from(table)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .eq(QStringLiteral("id"), id)
                                   .update(values, true);
    if (changed.isEmpty())
        throw AppError::state(NothingChanged);
}
