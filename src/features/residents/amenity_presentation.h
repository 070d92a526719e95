#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// How the amenity page words its rows: dates, times, amenity names and the staff's resident
// labels. Rows are the cloud's maps, keyed by column.
namespace AmenityPresentation {

// Month "/" day "/" year without leading zeros: 3/7/2027.
QString formatDate(const QDateTime& local);
// The time of day in the language in use: 12:05 AM, 1:30 PM; 0:05, 13:30.
QString formatTime(const QDateTime& local);
// An ISO-8601 instant in local time; none when missing or unreadable.
std::optional<QDateTime> localInstant(const QJsonValue& value);
// Only the boolean true is active (a null or missing is_active is not).
bool isActive(const QJsonObject& amenity);
// The name of the first amenity whose id (as text) is that id, inactive ones included;
// "Amenity" when none is, or its name is null.
QString amenityName(const QJsonArray& amenities, const QString& id);
// "3/7/2027 · 6:00 PM–8:00 PM" when both ends are known, else "".
QString whenLine(const QJsonObject& reservation);
// Resident id and label in the order read: the trimmed name, then " · Apt " ("Apto") and the
// apartment's number when one is found; rows without an id are left out.
QList<QPair<QString, QString>> residentLabels(const QJsonArray& residents, const QJsonArray& apartments);

} // namespace AmenityPresentation
