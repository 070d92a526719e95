/*
 * Converts incident reports from and to JSON and sorts them by time. fromJson() fills gaps with
 * defaults, so an incomplete record still loads. Writing has two paths, toJson() for a JSON object
 * and appendJson() for text added straight to a string; both must carry the same members that
 * fromJson() reads, so a new field belongs in all three.
 */
#include "core/incidents/incident_report.h"

#include "core/shared_list.h"
#include "core/store/json_text.h"
#include "core/work_orders/work_order.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// For a local time Qt writes no offset, as in "2025-01-15T14:05:00.000". The text therefore keeps
// the clock reading, and the instant it means depends on the computer's time zone.
QString isoLocal(const QDateTime& time)
{
    return time.toString(Qt::ISODateWithMs);
}

// The key is written without escaping, so it must hold no quotes, backslashes or control
// characters.
void appendKey(QString& out, QLatin1String key)
{
    out.append(u'"');
    out.append(key);
    out.append(QLatin1String("\":"));
}

// Ends with a comma, so another member has to follow; the same goes for appendBool().
void appendText(QString& out, QLatin1String key, const QString& value)
{
    appendKey(out, key);
    appendJsonString(out, value);
    out.append(u',');
}

void appendBool(QString& out, QLatin1String key, bool value)
{
    appendKey(out, key);
    out.append(value ? QLatin1String("true,") : QLatin1String("false,"));
}

} // namespace

IncidentReport IncidentReport::fromJson(const QJsonObject& json)
{
    IncidentReport r;
    r.id = jsonTextOr(json, QLatin1String("id"));
    r.apartmentNumber = jsonTextOr(json, QLatin1String("apartmentNumber"));
    const QDateTime at = WorkOrder::parseIso(jsonTextOr(json, QLatin1String("dateTime")));
    // A missing or unreadable date becomes the current time, so such a record gets a new time at
    // each load until it is saved. A time in another zone is converted to local, which isoLocal()
    // relies on when writing.
    if (!at.isValid())
        r.dateTime = Environment::current().clock().now().toLocalTime();
    else
        r.dateTime = at.timeSpec() == Qt::LocalTime ? at : at.toLocalTime();
    r.type = jsonTextOr(json, QLatin1String("type"), DefaultType);
    r.location = jsonTextOr(json, QLatin1String("location"));
    r.peopleInvolved = jsonTextOr(json, QLatin1String("peopleInvolved"));
    r.witnesses = jsonTextOr(json, QLatin1String("witnesses"));
    // Only the JSON value true counts: the string "true", the number 1 and a missing member all
    // read as false.
    r.securityInvolved = json.value(QLatin1String("securityInvolved")) == QJsonValue(true);
    r.police911 = json.value(QLatin1String("police911")) == QJsonValue(true);
    r.incidentNumber = jsonTextOr(json, QLatin1String("incidentNumber"));
    r.description = jsonTextOr(json, QLatin1String("description"));
    r.actionsTaken = jsonTextOr(json, QLatin1String("actionsTaken"));
    r.followUp = jsonTextOr(json, QLatin1String("followUp"));
    r.status = jsonTextOr(json, QLatin1String("status"), Open);
    // Anything but a list leaves the report without attachments.
    const QJsonValue attachments = json.value(QLatin1String("attachments"));
    if (attachments.isArray()) {
        const QJsonArray list = attachments.toArray();
        r.attachments.reserve(list.size());
        // Entries that are not strings are converted to text and not skipped, so the number of
        // attachments stays the same.
        for (const QJsonValue& entry : list)
            r.attachments.append(jsonText(entry));
    }
    return r;
}

QJsonObject IncidentReport::toJson() const
{
    // QJsonObject keeps its members sorted by key, so this order is not the written one: its text
    // starts with "actionsTaken", while that of appendJson() starts with "id".
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("apartmentNumber"), apartmentNumber},
        {QStringLiteral("dateTime"), isoLocal(dateTime)},
        {QStringLiteral("type"), type},
        {QStringLiteral("location"), location},
        {QStringLiteral("peopleInvolved"), peopleInvolved},
        {QStringLiteral("witnesses"), witnesses},
        {QStringLiteral("securityInvolved"), securityInvolved},
        {QStringLiteral("police911"), police911},
        {QStringLiteral("incidentNumber"), incidentNumber},
        {QStringLiteral("description"), description},
        {QStringLiteral("actionsTaken"), actionsTaken},
        {QStringLiteral("followUp"), followUp},
        {QStringLiteral("status"), status},
        {QStringLiteral("attachments"), QJsonArray::fromStringList(attachments)},
    };
}

// Adds to whatever the string already holds and never clears it, so several reports can be written
// into one text with the caller placing the separators.
void IncidentReport::appendJson(QString& out) const
{
    out.append(u'{');
    appendText(out, QLatin1String("id"), id);
    appendText(out, QLatin1String("apartmentNumber"), apartmentNumber);
    appendText(out, QLatin1String("dateTime"), isoLocal(dateTime));
    appendText(out, QLatin1String("type"), type);
    appendText(out, QLatin1String("location"), location);
    appendText(out, QLatin1String("peopleInvolved"), peopleInvolved);
    appendText(out, QLatin1String("witnesses"), witnesses);
    appendBool(out, QLatin1String("securityInvolved"), securityInvolved);
    appendBool(out, QLatin1String("police911"), police911);
    appendText(out, QLatin1String("incidentNumber"), incidentNumber);
    appendText(out, QLatin1String("description"), description);
    appendText(out, QLatin1String("actionsTaken"), actionsTaken);
    appendText(out, QLatin1String("followUp"), followUp);
    appendText(out, QLatin1String("status"), status);
    // Attachments come last because this member ends without a comma, closing the run of trailing
    // commas left by the helpers.
    appendKey(out, QLatin1String("attachments"));
    out.append(u'[');
    // The comma goes before each entry but the first: two entries give ["a","b"], none gives [].
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        if (i > 0)
            out.append(u',');
        appendJsonString(out, attachments[i]);
    }
    out.append(QLatin1String("]}"));
}

void sortNewestFirst(QList<IncidentReport>& reports)
{
    // The sort is stable, so reports with equal times keep their order. The comparison must stay
    // strict, since with >= equal times would each come before the other, which sorting does not
    // allow.
    stableSortShared(
        reports, [](const IncidentReport& a, const IncidentReport& b) { return a.dateTime > b.dateTime; });
}
