/*
 * Converts an inventory item to and from its stored JSON, and makes changed copies and new ids.
 * fromJson() fills gaps with defaults but throws for a quantity or photo list of the wrong kind;
 * toJson() builds an object, while appendJson() writes the same keys directly as text. The three
 * must agree on the keys: a field added to only one of them is lost on saving or loading. Because
 * a missing time becomes the current one, the same JSON can give different items at different
 * moments.
 */
#include "core/inventory/inventory_item.h"

#include "core/app_error.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "core/work_orders/work_order.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>

namespace {

// Only a string is parsed. A number, a null or a missing key leaves an invalid QDateTime and so
// ends in the current time, just as unreadable text does.
QDateTime inventoryTimeOf(const QJsonValue& value)
{
    const QDateTime parsed = value.isString() ? WorkOrder::parseIso(value.toString()) : QDateTime();
    return parsed.isValid() ? parsed : Environment::current().clock().now();
}

// Shared by toJson() and appendJson(), so both write a time in the same form, down to the
// millisecond.
QString inventoryTimeText(const QDateTime& at)
{
    return at.toString(Qt::ISODateWithMs);
}

} // namespace

InventoryItem InventoryItem::fromJson(const QJsonObject& json)
{
    InventoryItem item;
    item.id = jsonTextOr(json, QLatin1String("id"));
    item.inventoryType = jsonTextOr(json, QLatin1String("inventoryType"), CleaningSupplies);
    item.name = jsonTextOr(json, QLatin1String("name"));
    item.description = jsonTextOr(json, QLatin1String("description"));
    item.category = jsonTextOr(json, QLatin1String("category"));
    item.brand = jsonTextOr(json, QLatin1String("brand"));
    item.model = jsonTextOr(json, QLatin1String("model"));
    item.serialNumber = jsonTextOr(json, QLatin1String("serialNumber"));
    item.assetTag = jsonTextOr(json, QLatin1String("assetTag"));
    // A missing key reads as undefined and, like null, keeps the default of 0. A number in quotes,
    // such as "5", is neither and throws, so it is not silently taken as 0.
    const QJsonValue quantity = json.value(QLatin1String("quantity"));
    if (quantity.isDouble())
        item.quantity = quantity.toDouble();
    else if (!quantity.isNull() && !quantity.isUndefined())
        throw AppError::format(QStringLiteral("An inventory quantity is not a number."));
    item.unit = jsonTextOr(json, QLatin1String("unit"), QStringLiteral("each"));
    item.location = jsonTextOr(json, QLatin1String("location"));
    item.status = jsonTextOr(json, QLatin1String("status"), QStringLiteral("In Stock"));
    item.notes = jsonTextOr(json, QLatin1String("notes"));
    const QJsonValue photos = json.value(QLatin1String("photos"));
    if (photos.isArray()) {
        const QJsonArray list = photos.toArray();
        item.photos.reserve(list.size());
        // One entry that is not a string rejects the whole item, so a photo list is not quietly
        // shortened on loading and then saved that way.
        for (const QJsonValue& photo : list) {
            if (!photo.isString())
                throw AppError::format(QStringLiteral("An inventory photo entry is not a text."));
            item.photos.append(photo.toString());
        }
    } else if (!photos.isNull() && !photos.isUndefined()) {
        throw AppError::format(QStringLiteral("Inventory photos are not a list."));
    }
    item.scannedText = jsonTextOr(json, QLatin1String("scannedText"));
    // Each missing time asks the clock for itself, so an item lacking both can get two slightly
    // different times.
    item.createdAt = inventoryTimeOf(json.value(QLatin1String("createdAt")));
    item.updatedAt = inventoryTimeOf(json.value(QLatin1String("updatedAt")));
    return item;
}

QJsonObject InventoryItem::toJson() const
{
    // QJsonObject keeps its keys sorted by name, not in the order written here; appendJson() keeps
    // the written order, so the two texts list the same keys differently.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("inventoryType"), inventoryType},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("category"), category},
        {QStringLiteral("brand"), brand},
        {QStringLiteral("model"), model},
        {QStringLiteral("serialNumber"), serialNumber},
        {QStringLiteral("assetTag"), assetTag},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("location"), location},
        {QStringLiteral("status"), status},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("photos"), QJsonArray::fromStringList(photos)},
        {QStringLiteral("scannedText"), scannedText},
        {QStringLiteral("createdAt"), inventoryTimeText(createdAt)},
        {QStringLiteral("updatedAt"), inventoryTimeText(updatedAt)},
    };
}

// Adds to what `out` already holds, so a caller can build a text of many items in one string
// without a QJsonObject for each.
void InventoryItem::appendJson(QString& out) const
{
    // The pairs point at the item's own strings, so the table copies no text. It is split in two
    // because the quantity, a number, stands between the two groups.
    const std::pair<QStringView, const QString*> head[] = {
        {u"id", &id},
        {u"inventoryType", &inventoryType},
        {u"name", &name},
        {u"description", &description},
        {u"category", &category},
        {u"brand", &brand},
        {u"model", &model},
        {u"serialNumber", &serialNumber},
        {u"assetTag", &assetTag},
    };
    const std::pair<QStringView, const QString*> middle[] = {
        {u"unit", &unit},
        {u"location", &location},
        {u"status", &status},
        {u"notes", &notes},
    };
    // Ends with a comma, so it suits only a field that has another after it. That is why
    // updatedAt, the last key, is written out by hand below.
    const auto appendField = [&out](QStringView key, const QString& value) {
        appendJsonString(out, key);
        out.append(u':');
        appendJsonString(out, value);
        out.append(u',');
    };
    out.append(u'{');
    for (const auto& [key, value] : head)
        appendField(key, *value);
    out.append(QLatin1String("\"quantity\":"));
    out.append(jsonText(QJsonValue(quantity)));
    out.append(u',');
    for (const auto& [key, value] : middle)
        appendField(key, *value);
    out.append(QLatin1String("\"photos\":["));
    for (qsizetype i = 0; i < photos.size(); ++i) {
        // A comma goes before each photo but the first, so an empty list gives "[]" and no comma
        // is left at the end.
        if (i > 0)
            out.append(u',');
        appendJsonString(out, photos[i]);
    }
    out.append(QLatin1String("],"));
    appendField(u"scannedText", scannedText);
    appendField(u"createdAt", inventoryTimeText(createdAt));
    appendJsonString(out, u"updatedAt");
    out.append(u':');
    appendJsonString(out, inventoryTimeText(updatedAt));
    out.append(u'}');
}

// An argument left out keeps the item's own value. Changing the type alone leaves updatedAt as it
// was, so a caller who wants the change to count as an update passes the time as well.
InventoryItem InventoryItem::copyWith(std::optional<QString> type, std::optional<QDateTime> updated) const
{
    InventoryItem item = *this;
    if (type)
        item.inventoryType = std::move(*type);
    if (updated)
        item.updatedAt = std::move(*updated);
    return item;
}

// Nothing here compares the id with existing items; that it is unique rests on newRecordId()
// alone.
QString InventoryItem::newId()
{
    return IdPrefix + newRecordId();
}
