/*
 * Converts parcels to and from JSON in two layouts, the camelCase objects stored on this computer
 * and the snake_case cloud rows, and sorts lists of them. Both fromJson overloads and fromCloudRow
 * go through the template readRecord, so the layouts share one set of fallbacks. The writers spell
 * out their keys separately: a new field needs a line in readRecord, in toJson and, when the cloud
 * holds it, in toCloudRow. Stored times are written as held, cloud times always in UTC.
 */
#include "core/front_desk/package_record.h"

#include <type_traits>

#include "core/shared_list.h"
#include "core/store/json_text.h"
#include "core/work_orders/work_order.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonValue>

#include <algorithm>

namespace {

// Null, a missing key and a number all give an invalid time, which readRecord takes as "no time
// given".
QDateTime timeOf(const QJsonValue& value)
{
    return value.isString() ? WorkOrder::parseIso(value.toString()) : QDateTime();
}

// A time with a zone offset is held in UTC; local and UTC times are kept as they are.
QDateTime asHeld(QDateTime time)
{
    // The instant stays the same: 10:00 at +02:00 becomes 08:00 UTC, which isoText then writes
    // with "Z".
    if (time.isValid() && time.timeSpec() == Qt::OffsetFromUTC)
        return time.toUTC();
    return time;
}

// The cloud row names each field as the local store does, in snake_case: residentId is
// resident_id there.
QString cloudKey(QLatin1String storedKey)
{
    // Each capital becomes an underscore and its small letter, so pickedUpAt gives picked_up_at.
    // The four extra characters reserved only spare a reallocation.
    QString key;
    key.reserve(storedKey.size() + 4);
    for (const char c : storedKey) {
        if (c >= 'A' && c <= 'Z') {
            key.append(u'_');
            key.append(QLatin1Char(char(c - 'A' + 'a')));
        } else {
            key.append(QLatin1Char(c));
        }
    }
    return key;
}

// A stored object (a QJsonObject or a stored row's members) or, with cloudRow, a cloud row.
template <typename Object> PackageRecord readRecord(const Object& json, bool cloudRow)
{
    // The key is translated only for a QJsonObject, decided at compile time. A JsonMembers is
    // always looked up by the stored name, so cloudRow must be false for it.
    const auto value = [&](const char* storedKey) {
        const QLatin1String key(storedKey);
        if constexpr (std::is_same_v<Object, QJsonObject>) {
            if (cloudRow)
                return json.value(cloudKey(key));
        }
        return json.value(key);
    };
    // A cloud row needs its value fetched under the translated name first; a stored object is
    // searched by the key as it stands.
    const auto text = [&](const char* key, const QString& fallback = {}) {
        return cloudRow ? jsonTextOr(value(key), fallback) : jsonTextOr(json, QLatin1String(key), fallback);
    };
    const auto time = [&](const char* key) { return asHeld(timeOf(value(key))); };
    PackageRecord p;
    p.id = text("id");
    p.residentId = text("residentId");
    p.apartmentNumber = text("apartmentNumber");
    p.residentName = text("residentName");
    p.residentEmail = text("residentEmail");
    p.residentPhone = text("residentPhone");
    p.barcode = text("barcode");
    // The record is still fresh here, so p.carrier passed as the fallback is the member's default,
    // "Other". The same holds for the other fields that name themselves.
    p.carrier = text("carrier", p.carrier);
    p.parcelType = text("parcelType", p.parcelType);
    p.description = text("description");
    p.status = text("status", p.status);
    p.receivedAt = time("receivedAt");
    // The fallback is made local time, the form of a parcel logged here, and gives sortNewestFirst
    // a valid time to compare.
    if (!p.receivedAt.isValid())
        p.receivedAt = Environment::current().clock().now().toLocalTime();
    p.receivedBy = text("receivedBy");
    p.notificationPreference = text("notificationPreference", p.notificationPreference);
    p.notificationStatus = text("notificationStatus", p.notificationStatus);
    p.notificationError = text("notificationError");
    // An invalid time leaves the optional empty instead of holding an invalid value, so the
    // writers give null and not an empty text.
    const QDateTime picked = time("pickedUpAt");
    if (picked.isValid())
        p.pickedUpAt = picked;
    p.pickedUpBy = text("pickedUpBy");
    p.signedReceiptId = text("signedReceiptId");
    return p;
}

} // namespace

QString PackageRecord::isoText(const QDateTime& time)
{
    return time.toString(Qt::ISODateWithMs);
}

QString PackageRecord::utcText(const QDateTime& time)
{
    // Converting first keeps the instant: a local time written directly would carry no zone
    // designator.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

PackageRecord PackageRecord::fromJson(const QJsonObject& json)
{
    return readRecord(json, false);
}

PackageRecord PackageRecord::fromJson(const JsonMembers& json)
{
    return readRecord(json, false);
}

QJsonObject PackageRecord::toJson() const
{
    // A null pickedUpAt reads back as none, because timeOf accepts only strings.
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
    return readRecord(row, true);
}

QJsonObject PackageRecord::toCloudRow(const QString& organizationId) const
{
    // The column names must equal what cloudKey makes of the stored names, or fromCloudRow would
    // fall back to defaults. organization_id is written but not read back into the record.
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

PackageRecord PackageRecord::copyWith(const QString& status, const QString& error) const
{
    // The status parameter hides the member of that name: it goes to notificationStatus, and the
    // parcel's own status is copied unchanged.
    PackageRecord p = *this;
    p.notificationStatus = status;
    p.notificationError = error;
    return p;
}

void sortNewestFirst(QList<PackageRecord>& packages)
{
    // The comparison must stay strict: with >=, two equal times would each come before the other,
    // which a sort cannot order.
    stableSortShared(
        packages, [](const PackageRecord& a, const PackageRecord& b) { return a.receivedAt > b.receivedAt; });
}
