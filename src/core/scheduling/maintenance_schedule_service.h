#pragma once

#include "core/scheduling/own_row_change.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The values of one schedule entry as a manager writes them. Times are "HH:MM:SS" text, stored
// unchanged. An entry names a roster person (rosterStaffId) or a company member (staffUserId).
struct ScheduleEntryValues {
    QDate date;
    QString startTime;
    QString endTime;
    QString type;
    QString status;
    QString position;
    QString notes;
    std::optional<QString> rosterStaffId;
    std::optional<QString> staffUserId;
};

// The weekly staff schedule of an organization, in the cloud alone: the roster (named staff
// without a sign-in of their own), their pictures in "organization-assets" and the dated entries.
// Rows are maps keyed by column name, as the backend returns them. A value over the backend
// client it is handed; the caller gives the organization (empty: none is chosen, which each call
// words as below) and every query is filtered by it. The *NotConnected sentences are the callers'
// for a missing client (CloudTenancy). Our own failures are AppError (generic, so their text
// reads "Exception: " and the sentence); the backend's pass unchanged. A change that the row
// rules hide (no row comes back) is refused, never silent.
class MaintenanceScheduleService {
public:
    using Row = QVariantMap;

    static inline const QString RosterTable = QStringLiteral("maintenance_staff_roster");
    static inline const QString SchedulesTable = QStringLiteral("maintenance_schedules");
    static inline const QString AssetsBucket = QStringLiteral("organization-assets");
    static constexpr int PhotoUrlSeconds = 3600;

    static inline const QString NotConnected =
        QStringLiteral("Cloud authentication is required for Maintenance Staff Schedule.");
    static inline const QString RosterNotConnected =
        QStringLiteral("Connect to the company cloud to load scheduled staff.");
    static inline const QString RosterNoWorkspace =
        QStringLiteral("Select a company workspace to load scheduled staff.");
    static inline const QString SchedulesNotConnected =
        QStringLiteral("Connect to the company cloud to load staff schedules.");
    static inline const QString SchedulesNoWorkspace =
        QStringLiteral("Select a company workspace to load staff schedules.");
    static inline const QString NoCompanyOrUser = QStringLiteral("No active company or authenticated user.");
    static inline const QString NoWorkspace = QStringLiteral("No active company workspace.");
    static inline const QString NoStaffMember = QStringLiteral("Select a staff member.");
    static inline const QString NameAndPositionRequired =
        QStringLiteral("Staff name and position are required.");
    static inline const QString NameRequired = QStringLiteral("Staff name is required.");
    static inline const QString InvalidColor = QStringLiteral("Invalid staff color.");
    static inline const QString PhotoNotReadBack =
        QStringLiteral("Staff picture uploaded but could not be read back from cloud storage.");
    static inline const QString ChangeRefused = OwnRowChange::Refused;

    // The fifteen roster colours, index 0 to 14.
    static const QStringList& palette();
    // position + ":" + name hashed over its UTF-16 units (h × 31 + c, modulo 2^31) into the palette.
    static QString defaultColorFor(const QString& name, const QString& position);
    // The fourteen standard people, in order: position and name.
    static QList<QPair<QString, QString>> standardStaff();
    // YYYY-MM-DD of the local calendar date.
    static QString dateText(const QDate& date);
    // A stored date text as a date; none when it does not read.
    static std::optional<QDate> readDate(const QVariant& value);
    // The column's value as text; empty when absent or null.
    static QString cellText(const QVariantMap& row, const char* column);
    // The picture's stored extension: the file name's last "."-part, lower-cased, when it is one
    // of jpg, jpeg, png, webp; else "jpg".
    static QString photoExtension(const QString& fileName);
    static QString photoContentType(const QString& extension);
    // An exact colour text "#" and six hexadecimal digits.
    static bool isColorHex(const QString& text);

    explicit MaintenanceScheduleService(BackendClient& client) : m_client(&client) {}

    // Active roster rows, position then name from Z to A, each with "photo_url" (a signed link or
    // null) and, when it has a picture, "_photoBytes" (the bytes or null). RosterNoWorkspace
    // without an organization.
    QCoro::Task<QList<Row>> listRoster(QString organizationId) const;
    // Entries dated from..to (both included), latest date and start first, with the embedded
    // "profiles" and "maintenance_staff_roster" of their person. SchedulesNoWorkspace without an
    // organization.
    QCoro::Task<QList<Row>> listSchedules(QString organizationId, QDate from, QDate to) const;
    // NoCompanyOrUser without an organization or a signed-in user; the others that change rows
    // say NoWorkspace.
    QCoro::Task<Row> create(QString organizationId, ScheduleEntryValues values) const;
    QCoro::Task<void> update(QString organizationId, QString id, ScheduleEntryValues values) const;
    QCoro::Task<void> remove(QString organizationId, QString id) const;
    // Copies the rows into the week starting at that Monday, keeping weekdays; the number copied.
    QCoro::Task<int> copyWeek(QString organizationId, QList<Row> sourceRows, QDate targetWeekStart) const;
    QCoro::Task<Row> addRosterStaff(QString organizationId, QString name, QString position) const;
    QCoro::Task<int> addStandardStaff(QString organizationId) const;
    // The roster row of that name and position (case-insensitive, active or not); none when
    // nobody has it or without an organization. What a caller checks before addRosterStaff to
    // tell a new person from one found or reactivated.
    QCoro::Task<std::optional<Row>> findRoster(QString organizationId, QString name, QString position) const;
    QCoro::Task<void> updateRosterStaff(QString organizationId, QString id, QString name, QString phone,
                                        std::optional<QDate> birthday, QString colorHex,
                                        std::optional<QString> photoPath) const;
    QCoro::Task<void> removeRosterStaff(QString organizationId, QString id) const;
    QCoro::Task<QString> uploadRosterPhoto(QString organizationId, QByteArray bytes, QString fileName,
                                           QString rosterId) const;

private:
    // The organization, else our failure with that sentence.
    static const QString& organizationOr(const QString& organizationId, const QString& missing);
    // The exact case-insensitive roster match of that name and position; "id, name, position,
    // active". None when nobody matches; more than one is a failure.
    static QCoro::Task<std::optional<Row>> findExact(BackendClient& client, QString organization,
                                                     QString name, QString position);

    BackendClient* m_client;
};
