/*
 * Converts a package record to and from two JSON shapes, one with camelCase keys and one with the
 * snake_case keys of a cloud row. Both readers take text through textOr and times through timeOf
 * and asHeld, so an absent value falls back to a default instead of failing the read. The writers
 * differ in more than key names: toJson keeps each time in the zone form it holds, while
 * toCloudRow turns times into UTC and adds the organization id its caller supplies. Sorting by
 * receipt time is a separate helper.
 */
#include "core/models/package_record.h"

#include "core/models/json_text.h"
#include "core/models/work_order.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonValue>

#include <algorithm>

namespace {

// The fallback replaces only a missing or null value; an empty string in the JSON is kept. Other
// types come through jsonText, so an id stored as the number 12 reads as "12".
QString textOr(const QJsonObject& json, QLatin1String key, const QString& fallback = {})
{
    bool present = false;
    const QString text = jsonText(json.value(key), &present);
    return present ? text : fallback;
}

// A value that is not a string, such as a number, gives an invalid time, which callers must test
// with isValid().
QDateTime timeOf(const QJsonValue& value)
{
    return value.isString() ? WorkOrder::parseIso(value.toString()) : QDateTime();
}

// A time with a zone offset is held in UTC; local and UTC times are kept as they are.
QDateTime asHeld(QDateTime time)
{
    // The instant stays the same: 10:00+02:00 becomes 08:00Z.
    if (time.isValid() && time.timeSpec() == Qt::OffsetFromUTC)
        return time.toUTC();
    return time;
}

} // namespace

// A UTC time ends in Z, but a local time is written without an offset, so the text alone does not
// say which zone it was in. An invalid time gives an empty string.
QString PackageRecord::isoText(const QDateTime& time)
{
    return time.toString(Qt::ISODateWithMs);
}

// Converting first makes the text name the same instant on computers in different zones: 10:00
// local time, two hours ahead of UTC, is written as 08:00 with a Z.
QString PackageRecord::utcText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

PackageRecord PackageRecord::fromJson(const QJsonObject& json)
{
    // A new record carries the default member values, which the lines below pass back as fallbacks
    // for the carrier, parcel type, status and notification fields.
    PackageRecord p;
    p.id = textOr(json, QLatin1String("id"));
    p.residentId = textOr(json, QLatin1String("residentId"));
    p.apartmentNumber = textOr(json, QLatin1String("apartmentNumber"));
    p.residentName = textOr(json, QLatin1String("residentName"));
    p.residentEmail = textOr(json, QLatin1String("residentEmail"));
    p.residentPhone = textOr(json, QLatin1String("residentPhone"));
    p.barcode = textOr(json, QLatin1String("barcode"));
    p.carrier = textOr(json, QLatin1String("carrier"), p.carrier);
    p.parcelType = textOr(json, QLatin1String("parcelType"), p.parcelType);
    p.description = textOr(json, QLatin1String("description"));
    p.status = textOr(json, QLatin1String("status"), p.status);
    p.receivedAt = asHeld(timeOf(json.value(QLatin1String("receivedAt"))));
    // A missing or unreadable receipt time becomes the current time, so the record still has a
    // valid one to sort by. Reading the same JSON twice can therefore give two different times.
    if (!p.receivedAt.isValid())
        p.receivedAt = Environment::current().clock().now().toLocalTime();
    p.receivedBy = textOr(json, QLatin1String("receivedBy"));
    p.notificationPreference =
        textOr(json, QLatin1String("notificationPreference"), p.notificationPreference);
    p.notificationStatus = textOr(json, QLatin1String("notificationStatus"), p.notificationStatus);
    p.notificationError = textOr(json, QLatin1String("notificationError"));
    // Only a valid time is assigned, so the writers can take a set pickedUpAt as a real pick-up
    // and write null otherwise.
    const QDateTime picked = asHeld(timeOf(json.value(QLatin1String("pickedUpAt"))));
    if (picked.isValid())
        p.pickedUpAt = picked;
    p.pickedUpBy = textOr(json, QLatin1String("pickedUpBy"));
    p.signedReceiptId = textOr(json, QLatin1String("signedReceiptId"));
    return p;
}

QJsonObject PackageRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("residentId"), residentId},
        {QStringLiteral("apartmentNumber"), apartmentNumber},
        {QStringLiteral("residentName"), residentName},
        {QStringLiteral("residentEmail"), residentEmail},
        {QStringLiteral("residentPhone"), residentPhone},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("carrier"), carrier},
        {QStringLiteral("parcelType"), parcelType},
        {QStringLiteral("description"), description},
        {QStringLiteral("status"), status},
        {QStringLiteral("receivedAt"), isoText(receivedAt)},
        {QStringLiteral("receivedBy"), receivedBy},
        {QStringLiteral("notificationPreference"), notificationPreference},
        {QStringLiteral("notificationStatus"), notificationStatus},
        {QStringLiteral("notificationError"), notificationError},
        {QStringLiteral("pickedUpAt"), pickedUpAt ? QJsonValue(isoText(*pickedUpAt)) : QJsonValue()},
        {QStringLiteral("pickedUpBy"), pickedUpBy},
        {QStringLiteral("signedReceiptId"), signedReceiptId},
    };
}

PackageRecord PackageRecord::fromCloudRow(const QJsonObject& row)
{
    PackageRecord p;
    p.id = textOr(row, QLatin1String("id"));
    p.residentId = textOr(row, QLatin1String("resident_id"));
    p.apartmentNumber = textOr(row, QLatin1String("apartment_number"));
    p.residentName = textOr(row, QLatin1String("resident_name"));
    p.residentEmail = textOr(row, QLatin1String("resident_email"));
    p.residentPhone = textOr(row, QLatin1String("resident_phone"));
    p.barcode = textOr(row, QLatin1String("barcode"));
    p.carrier = textOr(row, QLatin1String("carrier"), p.carrier);
    p.parcelType = textOr(row, QLatin1String("parcel_type"), p.parcelType);
    p.description = textOr(row, QLatin1String("description"));
    p.status = textOr(row, QLatin1String("status"), p.status);
    p.receivedAt = asHeld(timeOf(row.value(QLatin1String("received_at"))));
    if (!p.receivedAt.isValid())
        p.receivedAt = Environment::current().clock().now().toLocalTime();
    p.receivedBy = textOr(row, QLatin1String("received_by"));
    p.notificationPreference =
        textOr(row, QLatin1String("notification_preference"), p.notificationPreference);
    p.notificationStatus = textOr(row, QLatin1String("notification_status"), p.notificationStatus);
    p.notificationError = textOr(row, QLatin1String("notification_error"));
    const QDateTime picked = asHeld(timeOf(row.value(QLatin1String("picked_up_at"))));
    if (picked.isValid())
        p.pickedUpAt = picked;
    p.pickedUpBy = textOr(row, QLatin1String("picked_up_by"));
    p.signedReceiptId = textOr(row, QLatin1String("signed_receipt_id"));
    return p;
}

QJsonObject PackageRecord::toCloudRow(const QString& organizationId) const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("resident_id"), residentId},
        {QStringLiteral("apartment_number"), apartmentNumber},
        {QStringLiteral("resident_name"), residentName},
        {QStringLiteral("resident_email"), residentEmail},
        {QStringLiteral("resident_phone"), residentPhone},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("carrier"), carrier},
        {QStringLiteral("parcel_type"), parcelType},
        {QStringLiteral("description"), description},
        {QStringLiteral("status"), status},
        {QStringLiteral("received_at"), utcText(receivedAt)},
        {QStringLiteral("received_by"), receivedBy},
        {QStringLiteral("notification_preference"), notificationPreference},
        {QStringLiteral("notification_status"), notificationStatus},
        {QStringLiteral("notification_error"), notificationError},
        {QStringLiteral("picked_up_at"), pickedUpAt ? QJsonValue(utcText(*pickedUpAt)) : QJsonValue()},
        {QStringLiteral("picked_up_by"), pickedUpBy},
    };
}

// The parameters set notificationStatus and notificationError; the package's own status, hidden
// here by the parameter of that name, is copied unchanged. Both fields are overwritten, so an
// empty error clears an earlier one.
PackageRecord PackageRecord::copyWith(const QString& status, const QString& error) const
{
    PackageRecord p = *this;
    p.notificationStatus = status;
    p.notificationError = error;
    return p;
}

void sortNewestFirst(QList<PackageRecord>& packages)
{
    // Stable, so packages received at the same moment keep their relative order. QDateTime
    // compares instants, so records holding UTC and local times sort together.
    std::stable_sort(packages.begin(), packages.end(), [](const PackageRecord& a, const PackageRecord& b) {
        return a.receivedAt > b.receivedAt;
    });
}
