/*
 * Turns inspection records into the texts, colours and maps that the screens display. An instant
 * first becomes an Eastern calendar day in easternDate, and mediumDate and fullDate write that day
 * with the locale of the strings passed in. card() gathers the dates, translated terms, coloured
 * chips and count lines of one record, and embeds the output of toMap so that fromMap can rebuild
 * the record from it later. The functions keep no state between calls, so a change of language
 * shows when a card is built again with the new strings.
 */
#include "saved_inspection_presentation.h"

#include "core/inspections/inspection_terms.h"
#include "core/localization/app_strings.h"
#include "core/page_state.h"

#include <QDate>
#include <QJsonObject>
#include <QVariantList>

namespace SavedInspectionPresentation {
namespace {

// The calendar day as it is in the Eastern zone, which may differ from the UTC day: 02:00 UTC on
// March 10, 2025 is 22:00 on March 9 there, so March 9 is returned.
QDate easternDate(InspectionDateTime::Instant instant)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(instant);
    return {eastern.year, eastern.month, eastern.day};
}

QVariantMap chip(const QString& text, const QColor& colour)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("colour"), colour}};
}

} // namespace

QString mediumDate(InspectionDateTime::Instant instant, const AppStrings& strings)
{
    // The locale supplies the weekday and month names, while the order and the commas come from
    // the fixed pattern and stay the same in every language.
    return strings.locale().toString(easternDate(instant), QStringLiteral("ddd, MMM d"));
}

QString fullDate(InspectionDateTime::Instant instant, const AppStrings& strings)
{
    return strings.locale().toString(easternDate(instant), QStringLiteral("dddd, MMMM d, yyyy"));
}

QString notSharedSentence(const QString& apartmentNumber, InspectionDateTime::Instant inspectedAt,
                          const QString& reason, const AppStrings& strings)
{
    // The time tells apart two inspections of one apartment on one day.
    const QString when = fullDate(inspectedAt, strings) + QStringLiteral(", ") +
                         InspectionDateTime::formatEasternTime(inspectedAt);
    // One arg() call with three texts fills the places in a single pass, so a "%1" or "%2" inside
    // the reason is left as it stands. Chained calls would substitute into it.
    return strings.inspectionNotShared().arg(apartmentNumber, when, strings.failure(reason));
}

QString sharingProblem(const QList<InspectionRecord>& records, const QMap<QString, QString>& parked,
                       const AppStrings& strings)
{
    // notSharedSentences is given both the records and the parked reasons; the lambda only words
    // one record with its reason. It borrows strings by reference, which outlives this call.
    return notSharedSentences(records, parked, [&strings](const InspectionRecord& r, const QString& reason) {
        return notSharedSentence(r.apartmentNumber, r.inspectedAt, reason, strings);
    });
}

QColor statusColour(const QString& status)
{
    // Compared with the stored English term, so pass the record's own status and not its
    // translation; a translated word would fall through to grey.
    if (status == QStringLiteral("Defect"))
        return {0xE0, 0x4F, 0x5F};
    if (status == QStringLiteral("Satisfactory"))
        return {0x00, 0xA8, 0x96};
    return {0x7A, 0x87, 0x97};
}

QColor totalColour()
{
    return {0x17, 0x69, 0xAA};
}

QColor typeColour()
{
    return {0x6C, 0x63, 0xFF};
}

// Builds one row for the screens. Type and inspector are translated once at the top and reused in
// the chips, line, title and subtitle, while the map under "record" keeps the stored terms.
QVariantMap card(const InspectionRecord& record, const AppStrings& strings)
{
    const QString date = mediumDate(record.inspectedAt, strings);
    const QString type = InspectionTerms::shown(record.inspectionType, strings);
    const QString inspector = InspectionTerms::shown(record.inspector, strings);
    // The chips appear in this order. Their colours are picked by stored status name, apart from
    // the label's language; "N/A" gets its grey from the fallback of statusColour.
    const QVariantList chips{
        chip(type.toUpper(), typeColour()),
        chip(strings.savedInspectionTotalChip().arg(record.total), totalColour()),
        chip(strings.savedInspectionSatisfactoryChip().arg(record.satisfactory),
             statusColour("Satisfactory")),
        chip(strings.savedInspectionDefectsChip().arg(record.defects), statusColour("Defect")),
        chip(strings.savedInspectionNaChip().arg(record.na), statusColour("N/A")),
    };
    // The chained arg() calls under "counts" fill the lowest place number first, so a translation
    // must use %1 for defects, %2 for satisfactory and %3 for not applicable.
    return {
        {QStringLiteral("id"), record.id},
        {QStringLiteral("date"), date},
        {QStringLiteral("line"),
         strings.savedInspectionCardLine().arg(InspectionDateTime::formatEasternTime(record.inspectedAt),
                                               type, inspector)},
        {QStringLiteral("chips"), chips},
        {QStringLiteral("title"), strings.completedInspectionTitle().arg(record.apartmentNumber, type)},
        {QStringLiteral("subtitle"), strings.twoPartLine().arg(date, inspector)},
        {QStringLiteral("counts"),
         strings.completedInspectionCounts().arg(record.defects).arg(record.satisfactory).arg(record.na)},
        {QStringLiteral("record"), toMap(record)},
    };
}

// The keys here must match those read in fromMap; a field added to one and not the other is lost
// on the way between pages. The time travels as decimal text of its microsecond count.
QVariantMap toMap(const InspectionRecord& record)
{
    return {
        {QStringLiteral("id"), record.id},
        {QStringLiteral("apartmentNumber"), record.apartmentNumber},
        {QStringLiteral("residentName"), record.residentName},
        {QStringLiteral("inspector"), record.inspector},
        {QStringLiteral("inspectionType"), record.inspectionType},
        {QStringLiteral("inspectedAtMicros"), QString::number(record.inspectedAt.time_since_epoch().count())},
        {QStringLiteral("total"), record.total},
        {QStringLiteral("satisfactory"), record.satisfactory},
        {QStringLiteral("defects"), record.defects},
        {QStringLiteral("na"), record.na},
        {QStringLiteral("payload"), record.payload.toVariantMap()},
        {QStringLiteral("itemOrder"), record.itemOrder},
    };
}

// The reverse of toMap. A missing key raises no error: texts come back empty, counts as 0 and the
// time as the clock's epoch.
InspectionRecord fromMap(const QVariantMap& map)
{
    InspectionRecord record;
    record.id = map.value(QStringLiteral("id")).toString();
    record.apartmentNumber = map.value(QStringLiteral("apartmentNumber")).toString();
    record.residentName = map.value(QStringLiteral("residentName")).toString();
    record.inspector = map.value(QStringLiteral("inspector")).toString();
    record.inspectionType = map.value(QStringLiteral("inspectionType")).toString();
    record.inspectedAt = InspectionDateTime::Instant(
        std::chrono::microseconds(map.value(QStringLiteral("inspectedAtMicros")).toString().toLongLong()));
    record.total = map.value(QStringLiteral("total")).toInt();
    record.satisfactory = map.value(QStringLiteral("satisfactory")).toInt();
    record.defects = map.value(QStringLiteral("defects")).toInt();
    record.na = map.value(QStringLiteral("na")).toInt();
    // A JSON object does not keep the order in which its keys were inserted, so the order of the
    // items travels separately in itemOrder.
    record.payload = QJsonObject::fromVariantMap(map.value(QStringLiteral("payload")).toMap());
    record.itemOrder = map.value(QStringLiteral("itemOrder")).toStringList();
    return record;
}

} // namespace SavedInspectionPresentation
