#pragma once

#include "core/inspections/inspection_record.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class AppStrings;

// How the saved-inspection screens show a record: dates in US Eastern time in the language's
// medium and full forms, the status colours, and the record carried between pages as a map.
namespace SavedInspectionPresentation {

// "Sun, Mar 9": weekday, month and day of the Eastern date, without the year.
QString mediumDate(InspectionDateTime::Instant instant, const AppStrings& strings);
// "Sunday, March 9, 2025".
QString fullDate(InspectionDateTime::Instant instant, const AppStrings& strings);
// Red for exactly "Defect", teal for exactly "Satisfactory", grey for anything else.
QColor statusColour(const QString& status);
QColor totalColour();
QColor typeColour();

// The sentence of an inspection the cloud refused for good: its apartment, its Eastern date and
// time, and the reason.
QString notSharedSentence(const QString& apartmentNumber, InspectionDateTime::Instant inspectedAt,
                          const QString& reason, const AppStrings& strings);
// The sentences of the records among those that are parked (id → reason); empty when none.
QString sharingProblem(const QList<InspectionRecord>& records, const QMap<QString, QString>& parked,
                       const AppStrings& strings);
// The card of a history or list row: {id, apartment, date, line, type, typeChip, chips[],
// title, subtitle, counts}, and the record itself under "record".
QVariantMap card(const InspectionRecord& record, const AppStrings& strings);
// The record as a map for a page's property, and back (microseconds kept).
QVariantMap toMap(const InspectionRecord& record);
InspectionRecord fromMap(const QVariantMap& map);

} // namespace SavedInspectionPresentation
