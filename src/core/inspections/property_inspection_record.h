#pragma once

#include "core/inspections/inspection_date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// Item tallies of a common-area checklist.
struct PropertyInspectionCounts {
    int total = 0;
    int satisfactory = 0;
    int issues = 0;
    int na = 0;
    bool operator==(const PropertyInspectionCounts&) const = default;
};

// One saved common-area inspection. `areas` maps an area name to the list of that area's item
// objects ("name", "status", "notes", "photos"); photo entries are local file paths here and
// cloud references in the cloud row.
//
// Qt's JSON objects keep their keys sorted, so the areas come back in name order whatever order
// they were written in; screens that need the checklist's own order sort by their catalogue.
struct PropertyInspectionRecord {
    static inline const QString Satisfactory = QStringLiteral("Satisfactory");
    static inline const QString Issue = QStringLiteral("Issue");
    static inline const QString NotApplicable = QStringLiteral("N/A");

    QString id; // "PI-" and the creation time in microseconds since the epoch (older records: milliseconds)
    InspectionDateTime::Instant inspectedAt{};
    QString inspector;
    QString propertyName;
    QJsonObject areas;

    // Keys in the order id, inspectedAt, inspector, propertyName, areas (Qt would sort them).
    void appendJson(QString& out) const;
    QString toJsonText() const;
    QJsonObject toJson() const;
    // Throws AppError (format) when "areas" is present and neither an object nor null. An
    // unreadable or missing "inspectedAt" reads as the clock's current time.
    static PropertyInspectionRecord fromJson(const QJsonObject& json);

    // Every object of every area list counts once in total; "Satisfactory", "Issue" and "N/A"
    // (exactly) count once more in their own tally.
    static PropertyInspectionCounts countItems(const QJsonObject& areas);

    // An ISO-8601 text as an instant: with a designator as the instant it names, without one as
    // the computer's local time. None for any other text.
    static std::optional<InspectionDateTime::Instant> parseInstant(const QString& text);

    bool operator==(const PropertyInspectionRecord&) const = default;
};

// Descending inspectedAt; records of the same instant keep their order.
void sortNewestFirst(QList<PropertyInspectionRecord>& records);
