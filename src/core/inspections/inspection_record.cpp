/*
 * Turns one row of the local table into an inspection record and hands out its checklist items in
 * stored order. Four columns are mandatory text and stop the reading with an AppError; the rest
 * fall back to empty text or zero. The payload is parsed from its text twice, once for the values
 * and once for the order of the item keys. orderedItems() later joins the two, so it depends on
 * fromMap() having filled both.
 */
#include "core/inspections/inspection_record.h"

#include "core/app_error.h"
#include "core/store/json_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

// A missing column gives an invalid QVariant, whose type is not QString, so one type test catches
// absence and wrong types alike. Numbers are refused, not converted.
QString requiredText(const QVariantMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString)
        throw AppError::format(QStringLiteral("Inspection column %1 is missing or not text.").arg(column));
    return value.toString();
}

QString optionalText(const QVariantMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

// Null and absent columns count as 0, and so does text that toInt() cannot convert.
int count(const QVariantMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? 0 : value.toInt();
}

// Valid JSON that is an array is refused as well, since callers look values up by key.
QJsonObject payloadObject(const QString& payloadText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError::format(QStringLiteral("Inspection payload is not a JSON object."));
    return document.object();
}

} // namespace

// Must check the same columns as fromMap(), or counts made with it would differ from the rows that
// can be opened.
bool InspectionRecord::readable(const QVariantMap& row)
{
    try {
        const QJsonObject payload = payloadObject(requiredText(row, QStringLiteral("payload")));
        requiredText(row, QStringLiteral("id"));
        requiredText(row, QStringLiteral("apartment_number"));
        return InspectionDateTime::readable(payload, requiredText(row, QStringLiteral("inspected_at")));
    } catch (const AppError&) {
        return false; // what fromMap() refuses
    }
}

InspectionRecord InspectionRecord::fromMap(const QVariantMap& row)
{
    const QString payloadText = requiredText(row, QStringLiteral("payload"));
    InspectionRecord record;
    record.payload = payloadObject(payloadText);
    record.itemOrder = jsonObjectKeysInOrder(payloadText, u"items");
    record.id = requiredText(row, QStringLiteral("id"));
    record.apartmentNumber = requiredText(row, QStringLiteral("apartment_number"));
    record.residentName = optionalText(row, QStringLiteral("resident_name"));
    record.inspector = optionalText(row, QStringLiteral("inspector"));
    // Only an absent or null type takes the default; an empty string is kept as it is.
    const QJsonValue type = record.payload.value(QStringLiteral("inspectionType"));
    record.inspectionType = type.isUndefined() || type.isNull() ? DefaultType : type.toVariant().toString();
    record.inspectedAt = InspectionDateTime::fromStored(record.payload, record.id,
                                                        requiredText(row, QStringLiteral("inspected_at")));
    record.total = count(row, QStringLiteral("total"));
    record.satisfactory = count(row, QStringLiteral("satisfactory"));
    record.defects = count(row, QStringLiteral("defects"));
    record.na = count(row, QStringLiteral("na"));
    return record;
}

QList<QJsonValue> InspectionRecord::orderedItems() const
{
    const QJsonValue items = payload.value(QStringLiteral("items"));
    if (items.isUndefined())
        return {};
    // An explicit null ends here too, since only an absent key counts as no items.
    if (!items.isObject())
        throw AppError::format(QStringLiteral("The inspection's items are not a map."));
    const QJsonObject map = items.toObject();
    QList<QJsonValue> values;
    // Guards against a key listed twice: order b, a, b over a map of a, b and c gives b, a, then c
    // from the loop below.
    QSet<QString> taken;
    for (const QString& key : itemOrder) {
        if (map.contains(key) && !taken.contains(key)) {
            values.append(map.value(key));
            taken.insert(key);
        }
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!taken.contains(it.key()))
            values.append(it.value());
    }
    return values;
}
