/*
 * Converts inspection records to and from JSON, tallies the items of a checklist and orders
 * records by date. Writing goes two ways, straight to text or through a Qt object, and both store
 * the instant in the same text form; reading takes that text back through the instant parser. The
 * five keys are spelled out separately in both writers and in the reader, so a new field has to be
 * added in all three.
 */
#include "core/inspections/property_inspection_record.h"

#include "core/app_error.h"
#include "core/shared_list.h"
#include "core/store/json_text.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>

#include <algorithm>

namespace {

using Instant = InspectionDateTime::Instant;

Instant now()
{
    return InspectionDateTime::instant(Environment::current().clock().nowUtc());
}

} // namespace

std::optional<Instant> PropertyInspectionRecord::parseInstant(const QString& text)
{
    const std::optional<InspectionDateTime::Parsed> p = InspectionDateTime::parse(text);
    if (!p)
        return std::nullopt;
    // QTime holds only milliseconds, so the remaining microseconds are set aside and added back at
    // the end: 3723004005 becomes 01:02:03.004 plus 5.
    const qint64 millisOfDay = p->microsOfDay / 1000;
    const qint64 extraMicros = p->microsOfDay % 1000;
    const QDate date(p->year, p->month, p->day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(millisOfDay));
    // This tests whether an offset is present, not its value, so an offset of 0 still reads as UTC
    // and not as local time.
    const QDateTime at = p->offsetSeconds ? QDateTime(date, time, Qt::OffsetFromUTC, *p->offsetSeconds)
                                          : QDateTime(date, time, Qt::LocalTime);
    if (!at.isValid())
        return std::nullopt;
    return Instant(std::chrono::microseconds(at.toMSecsSinceEpoch() * 1000 + extraMicros));
}

void PropertyInspectionRecord::appendJson(QString& out) const
{
    out.append(QLatin1String("{\"id\":"));
    appendJsonString(out, id);
    out.append(QLatin1String(",\"inspectedAt\":"));
    appendJsonString(out, InspectionDateTime::toStorage(inspectedAt));
    out.append(QLatin1String(",\"inspector\":"));
    appendJsonString(out, inspector);
    out.append(QLatin1String(",\"propertyName\":"));
    appendJsonString(out, propertyName);
    out.append(QLatin1String(",\"areas\":"));
    out.append(QString::fromUtf8(QJsonDocument(areas).toJson(QJsonDocument::Compact)));
    out.append(u'}');
}

QString PropertyInspectionRecord::toJsonText() const
{
    QString out;
    appendJson(out);
    return out;
}

QJsonObject PropertyInspectionRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("inspectedAt"), InspectionDateTime::toStorage(inspectedAt)},
        {QStringLiteral("inspector"), inspector},
        {QStringLiteral("propertyName"), propertyName},
        {QStringLiteral("areas"), areas},
    };
}

PropertyInspectionRecord PropertyInspectionRecord::fromJson(const QJsonObject& json)
{
    PropertyInspectionRecord r;
    r.id = jsonText(json.value(QLatin1String("id")));
    r.inspector = jsonText(json.value(QLatin1String("inspector")));
    r.propertyName = jsonText(json.value(QLatin1String("propertyName")));
    // The argument of value_or is evaluated first, so the clock is read even when the stored text
    // parses.
    r.inspectedAt = parseInstant(jsonText(json.value(QLatin1String("inspectedAt")))).value_or(now());
    const QJsonValue areas = json.value(QLatin1String("areas"));
    // A missing or null value leaves the areas empty; a list, string, number or boolean throws.
    if (areas.isObject())
        r.areas = areas.toObject();
    else if (!areas.isNull() && !areas.isUndefined())
        throw AppError::format(QStringLiteral("A stored property inspection has unreadable areas."));
    return r;
}

PropertyInspectionCounts PropertyInspectionRecord::countItems(const QJsonObject& areas)
{
    PropertyInspectionCounts counts;
    for (auto area = areas.begin(); area != areas.end(); ++area) {
        if (!area.value().isArray())
            continue;
        const QJsonArray items = area.value().toArray();
        for (const QJsonValue& item : items) {
            if (!item.isObject())
                continue;
            // Counted before the status is looked at, so the three tallies can add up to less than
            // the total: items with "Issue", "issue" and no status give total 3 and issues 1.
            ++counts.total;
            const QString status = jsonText(item.toObject().value(QLatin1String("status")));
            if (status == Satisfactory)
                ++counts.satisfactory;
            else if (status == Issue)
                ++counts.issues;
            else if (status == NotApplicable)
                ++counts.na;
        }
    }
    return counts;
}

void sortNewestFirst(QList<PropertyInspectionRecord>& records)
{
    stableSortShared(records, [](const PropertyInspectionRecord& a, const PropertyInspectionRecord& b) {
        // The comparison must stay strict: with >=, equal instants would each sort before the
        // other, which breaks the ordering a sort relies on.
        return a.inspectedAt > b.inspectedAt;
    });
}
