/*
 * Turns a server row into a notice, bringing loosely typed JSON values to the text, flag and time
 * that the value type holds. A field of an unexpected kind falls back to a default instead of
 * failing, so one odd row cannot stop a list from loading.
 */
#include "core/portal/resident_notification.h"

#include "core/work_orders/work_order.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonValue>

#include <cmath>

namespace {

// The value as text: numbers in decimal (whole numbers without a fraction), booleans as words.
QString textOf(const QJsonValue& value, const QString& fallback = {})
{
    // Only null and missing values reach the fallback; an object or array gives empty text even
    // where a fallback was passed.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // 42.0 becomes "42" and 1.5 stays "1.5". The bound lies just under 2^53, up to which a
        // double holds whole numbers exactly, and keeps the cast to qint64 in range.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Seventeen significant digits are enough to read the same double back.
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QString(); // no text form a screen could use
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return fallback;
}

} // namespace

ResidentNotification ResidentNotification::fromMap(const QJsonObject& row)
{
    ResidentNotification n;
    n.id = textOf(row.value(QLatin1String("id")));
    n.organizationId = textOf(row.value(QLatin1String("organization_id")));
    n.recipientUserId = textOf(row.value(QLatin1String("recipient_user_id")));
    n.residentId = textOf(row.value(QLatin1String("resident_id")));
    n.packageId = textOf(row.value(QLatin1String("package_id")));
    n.type = textOf(row.value(QLatin1String("type")), QStringLiteral("general"));
    n.title = textOf(row.value(QLatin1String("title")));
    n.body = textOf(row.value(QLatin1String("body")));
    n.titleEs = textOf(row.value(QLatin1String("title_es")));
    n.bodyEs = textOf(row.value(QLatin1String("body_es")));
    const QJsonValue read = row.value(QLatin1String("is_read"));
    // The number 1 or the text "true" counts as unread.
    n.isRead = read.isBool() && read.toBool();
    const QJsonValue created = row.value(QLatin1String("created_at"));
    n.createdAt = created.isString() ? WorkOrder::parseIso(created.toString()) : QDateTime();
    // Covers a missing value, one that is not a string and a string that does not parse. Such a
    // row gets a new time at each reading, so two readings of it can compare unequal.
    if (!n.createdAt.isValid())
        n.createdAt = Environment::current().clock().now();
    return n;
}

ResidentNotification ResidentNotification::asRead() const
{
    ResidentNotification copy = *this;
    copy.isRead = true;
    return copy;
}
