/*
 * Converts a service request between its value form and JSON, reads and writes its time texts,
 * makes altered copies and sorts lists. A single template reads both a parsed object and a stored
 * row's members, so the two sources get the same defaults. Writing has two separate forms, one
 * building an object and one appending text. A new field therefore has to be added to the reader
 * and to both writers, or it is lost on one of the paths. Times go through the same pair of ISO
 * helpers in either direction.
 */
#include "core/work_orders/work_order.h"

#include "core/shared_list.h"
#include "core/store/json_text.h"
#include "core/work_orders/service_request_catalog.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A blank value (missing, null, empty or spaces) takes the fallback.
template <typename Object> QString nonBlankOr(const Object& json, QLatin1String key, const QString& fallback)
{
    const QString value = jsonTextOr(json, key);
    // Only the test trims: a value with text in it is returned with its outer spaces intact.
    return value.trimmed().isEmpty() ? fallback : value;
}

} // namespace

QString WorkOrder::isoText(const QDateTime& time)
{
    return time.toString(Qt::ISODateWithMs);
}

// Tries up to three readings, the plain one first, and returns the first valid one. Text without
// an offset is read as local time, matching what isoText() writes for local times.
QDateTime WorkOrder::parseIso(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed;
    // Microseconds and other long fractions: keep milliseconds, then read again.
    static const QRegularExpression fraction(QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d+(.*)$"));
    // "2024-03-05T10:20:30.123456+00:00" is captured as "2024-03-05T10:20:30.123" and "+00:00".
    // The digits "456" between them are dropped, not rounded.
    const QRegularExpressionMatch m = fraction.match(trimmed);
    if (m.hasMatch())
        parsed = QDateTime::fromString(m.captured(1) + m.captured(2), Qt::ISODateWithMs);
    // "2024-03-05 10:20:30+00" becomes "2024-03-05T10:20:30+00:00". The minutes are added only
    // when the text ends in a sign and two digits, so an offset such as "+05:30" stays as it is.
    if (!parsed.isValid()) // PostgreSQL writes "+00" offsets and a blank between date and time
        parsed = QDateTime::fromString(
            QString(trimmed).replace(QLatin1Char(' '), QLatin1Char('T')) +
                (trimmed.contains(QRegularExpression(QStringLiteral("[+-]\\d\\d$"))) ? QStringLiteral(":00")
                                                                                     : QString()),
            Qt::ISODateWithMs);
    // Still invalid when no reading worked, so callers test isValid() before using it.
    return parsed;
}

namespace {

// Works for any source that has value() and a matching jsonTextOr(). The order of the reads
// matters: the id comes before the number, and the title before the category and type, because the
// later ones fall back on the earlier.
template <typename Object> WorkOrder readWorkOrder(const Object& json)
{
    WorkOrder w;
    w.id = jsonTextOr(json, QLatin1String("id"));
    w.requestNumber = jsonTextOr(json, QLatin1String("requestNumber"), w.id);
    w.apartmentNumber = jsonTextOr(json, QLatin1String("apartmentNumber"));
    w.requestLocationType =
        nonBlankOr(json, QLatin1String("requestLocationType"), QStringLiteral("Apartment"));
    w.commonArea = jsonTextOr(json, QLatin1String("commonArea"));
    w.residentId = jsonTextOr(json, QLatin1String("residentId"));
    w.residentName = jsonTextOr(json, QLatin1String("residentName"));
    w.residentPhone = jsonTextOr(json, QLatin1String("residentPhone"));
    w.residentEmail = jsonTextOr(json, QLatin1String("residentEmail"));
    w.title = jsonTextOr(json, QLatin1String("title"));
    w.requestCategory = jsonTextOr(json, QLatin1String("requestCategory"));
    // Category and type are tested separately, so a row that has only one of them keeps it and
    // derives just the other from the title.
    if (w.requestCategory.trimmed().isEmpty())
        w.requestCategory = ServiceRequestCatalog::categoryForTitle(w.title);
    w.requestType = jsonTextOr(json, QLatin1String("requestType"));
    if (w.requestType.trimmed().isEmpty())
        w.requestType = ServiceRequestCatalog::requestTypeForTitle(w.title);
    w.description = jsonTextOr(json, QLatin1String("description"));
    w.priority = jsonTextOr(json, QLatin1String("priority"), QStringLiteral("Medium"));
    w.status = jsonTextOr(json, QLatin1String("status"), QStringLiteral("Open"));
    w.assignedTo = jsonTextOr(json, QLatin1String("assignedTo"));
    w.assignedToUserId = jsonTextOr(json, QLatin1String("assignedToUserId"));
    w.vendor = jsonTextOr(json, QLatin1String("vendor"));
    const QJsonValue cost = json.value(QLatin1String("cost"));
    // Only a JSON number counts; a cost stored as the text "12.50" reads as 0.
    w.cost = cost.isDouble() ? cost.toDouble() : 0;
    w.notificationStatus = jsonTextOr(json, QLatin1String("notificationStatus"), WorkOrder::NotSent);
    w.notificationError = jsonTextOr(json, QLatin1String("notificationError"));
    const QJsonValue created = json.value(QLatin1String("createdAt"));
    w.createdAt = created.isString() ? WorkOrder::parseIso(created.toString()) : QDateTime();
    // Keeps createdAt valid for sorting and printing. Such a row counts as just created, and
    // reading it again later gives a later time.
    if (!w.createdAt.isValid())
        w.createdAt = Environment::current().clock().now();
    const QJsonValue completed = json.value(QLatin1String("completedAt"));
    // No time is made up here, unlike createdAt: unreadable text leaves the request without a
    // completion time.
    if (completed.isString()) {
        const QDateTime at = WorkOrder::parseIso(completed.toString());
        if (at.isValid())
            w.completedAt = at;
    }
    return w;
}

} // namespace

WorkOrder WorkOrder::fromJson(const QJsonObject& json)
{
    return readWorkOrder(json);
}

WorkOrder WorkOrder::fromJson(const JsonMembers& json)
{
    return readWorkOrder(json);
}

// QJsonObject holds its keys sorted by name, so the order written here does not survive;
// appendJson() is the form that keeps field order.
QJsonObject WorkOrder::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("requestNumber"), requestNumber},
        {QStringLiteral("apartmentNumber"), apartmentNumber},
        {QStringLiteral("requestLocationType"), requestLocationType},
        {QStringLiteral("commonArea"), commonArea},
        {QStringLiteral("residentId"), residentId},
        {QStringLiteral("residentName"), residentName},
        {QStringLiteral("residentPhone"), residentPhone},
        {QStringLiteral("residentEmail"), residentEmail},
        {QStringLiteral("title"), title},
        {QStringLiteral("requestCategory"), requestCategory},
        {QStringLiteral("requestType"), requestType},
        {QStringLiteral("description"), description},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("status"), status},
        {QStringLiteral("assignedTo"), assignedTo},
        {QStringLiteral("assignedToUserId"), assignedToUserId},
        {QStringLiteral("vendor"), vendor},
        {QStringLiteral("cost"), cost},
        {QStringLiteral("notificationStatus"), notificationStatus},
        {QStringLiteral("notificationError"), notificationError},
        {QStringLiteral("createdAt"), isoText(createdAt)},
        {QStringLiteral("completedAt"), completedAt ? QJsonValue(isoText(*completedAt)) : QJsonValue()},
    };
}

// Builds no QJsonObject on the way and never clears the text it is given, so a caller can put
// several requests into one string. The keys must stay the same as in toJson(), since fromJson()
// reads them by those names.
void WorkOrder::appendJson(QString& out) const
{
    // Pointers to this object's own fields, so no text is copied to build the table. It holds the
    // text fields that come before the cost; the later ones are written by hand because a number
    // and a nullable time stand among them.
    const std::pair<QStringView, const QString*> head[] = {
        {u"id", &id},
        {u"requestNumber", &requestNumber},
        {u"apartmentNumber", &apartmentNumber},
        {u"requestLocationType", &requestLocationType},
        {u"commonArea", &commonArea},
        {u"residentId", &residentId},
        {u"residentName", &residentName},
        {u"residentPhone", &residentPhone},
        {u"residentEmail", &residentEmail},
        {u"title", &title},
        {u"requestCategory", &requestCategory},
        {u"requestType", &requestType},
        {u"description", &description},
        {u"priority", &priority},
        {u"status", &status},
        {u"assignedTo", &assignedTo},
        {u"assignedToUserId", &assignedToUserId},
        {u"vendor", &vendor},
    };
    out.append(u'{');
    // Each entry ends with a comma, which is valid because the cost always follows the last one.
    for (const auto& [key, value] : head) {
        appendJsonString(out, key);
        out.append(u':');
        appendJsonString(out, *value);
        out.append(u',');
    }
    out.append(QLatin1String("\"cost\":"));
    out.append(jsonText(QJsonValue(cost)));
    out.append(QLatin1String(",\"notificationStatus\":"));
    appendJsonString(out, notificationStatus);
    out.append(QLatin1String(",\"notificationError\":"));
    appendJsonString(out, notificationError);
    out.append(QLatin1String(",\"createdAt\":"));
    appendJsonString(out, isoText(createdAt));
    out.append(QLatin1String(",\"completedAt\":"));
    if (completedAt)
        appendJsonString(out, isoText(*completedAt));
    else
        out.append(QLatin1String("null"));
    out.append(u'}');
}

// An optional holding "" empties the field, while an unset one leaves it alone. Nothing is linked:
// changing only the status keeps the completedAt the request already had.
WorkOrder WorkOrder::copyWith(const WorkOrderChanges& changes) const
{
    WorkOrder w = *this;
    if (changes.requestNumber)
        w.requestNumber = *changes.requestNumber;
    if (changes.status)
        w.status = *changes.status;
    if (changes.assignedTo)
        w.assignedTo = *changes.assignedTo;
    if (changes.assignedToUserId)
        w.assignedToUserId = *changes.assignedToUserId;
    if (changes.notificationStatus)
        w.notificationStatus = *changes.notificationStatus;
    if (changes.notificationError)
        w.notificationError = *changes.notificationError;
    if (changes.completedAt)
        w.completedAt = *changes.completedAt;
    return w;
}

// QDateTime compares instants, so UTC and local times sort correctly together. The comparison must
// stay strict: with >= equal times would no longer count as equal, and their order could change.
void sortNewestFirst(QList<WorkOrder>& orders)
{
    stableSortShared(orders,
                     [](const WorkOrder& a, const WorkOrder& b) { return a.createdAt > b.createdAt; });
}
