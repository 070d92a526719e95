#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// A booking as it is made: the amenity, the resident it is for, the user who books it, its
// start and whole hours.
struct NewAmenityReservation {
    QString amenityId;
    QString residentId;
    QString bookedByUserId;
    QDateTime start;
    int hours = 1;
    QString notes;
};

// The organization's amenities (cloud table "organization_amenities") and their bookings
// ("amenity_reservations"), with what booking for a resident reads of the directory and of
// the account's resident link. Rows are objects keyed by column name. The caller gives the
// organization; every query is filtered by it. An update the row rules hide (no row changed)
// is a failure; the backend's errors pass to the caller. A value over the backend client.
class SupabaseAmenityRepository {
public:
    static inline const QString AmenitiesTable = QStringLiteral("organization_amenities");
    static inline const QString ReservationsTable = QStringLiteral("amenity_reservations");
    static inline const QString NothingChanged = QStringLiteral("No row was changed.");
    static constexpr int ApartmentLimit = 1000;

    explicit SupabaseAmenityRepository(BackendClient& client);
    // Over the process's backend client; none without a ready cloud.
    static std::optional<SupabaseAmenityRepository> current();

    // id, name, description, is_active of every amenity, by name.
    QCoro::Task<QJsonArray> amenities(QString organizationId) const;
    // id, name, apartment_id of every resident, by name.
    QCoro::Task<QJsonArray> residents(QString organizationId) const;
    // id, apartment_number of the apartments, at most ApartmentLimit.
    QCoro::Task<QJsonArray> apartments(QString organizationId) const;
    // The resident the user's account is linked to; an account whose e-mail two directory
    // rows share is linked to the first by id. None without a link.
    QCoro::Task<std::optional<QString>> linkedResidentId(QString organizationId, QString userId) const;
    // The bookings that have not ended at `from` and start before `until`: the soonest `limit`
    // of them (a descending read with a limit would drop the soonest once the window holds
    // more), latest start first.
    QCoro::Task<QJsonArray> reservations(QString organizationId, QDateTime from, QDateTime until,
                                         int limit) const;

    // A confirmed booking.
    QCoro::Task<void> addReservation(QString organizationId, NewAmenityReservation reservation) const;
    QCoro::Task<void> cancelReservation(QString organizationId, QString reservationId) const;
    QCoro::Task<void> addAmenity(QString organizationId, QString name, QString description) const;
    QCoro::Task<void> updateAmenity(QString organizationId, QString amenityId, QString name,
                                    QString description) const;
    QCoro::Task<void> setAmenityActive(QString organizationId, QString amenityId, bool active) const;

    // The row of a new booking. Its hours are added to the instant, so a booking across a
    // clock change lasts its hours.
    static QJsonObject reservationRow(const QString& organizationId,
                                      const NewAmenityReservation& reservation);

private:
    // Only the organization's row by that id; throws NothingChanged (state) when none changed.
    QCoro::Task<void> updateRow(QString table, QString organizationId, QString id, QJsonObject values) const;

    BackendClient* m_client;
};
