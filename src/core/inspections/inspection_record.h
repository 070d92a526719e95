#pragma once

#include "core/inspections/inspection_date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One saved apartment inspection as the screens see it, read from a row of the local table.
struct InspectionRecord {
    static inline const QString DefaultType = QStringLiteral("Move In Inspection");

    QString id;
    QString apartmentNumber;
    QString residentName;
    QString inspector;
    QString inspectionType;
    InspectionDateTime::Instant inspectedAt;
    int total = 0;
    int satisfactory = 0;
    int defects = 0;
    int na = 0;
    QJsonObject payload;
    // The keys of the payload's "items" in their stored order (QJsonObject sorts them).
    QStringList itemOrder;

    // The values of the payload's "items" in stored order: the keys of itemOrder first, then any
    // others. A missing "items" gives none; throws AppError (format) when "items" is no object.
    QList<QJsonValue> orderedItems() const;

    // Throws AppError (format) when `id`, `apartment_number`, `inspected_at` or `payload` is
    // missing or not text, the payload is no JSON object or the time cannot be read.
    static InspectionRecord fromMap(const QVariantMap& row);
    // Whether fromMap() reads the row, checked without making the record (the payload parsed, not
    // kept): for counts over many rows. Reads only `id`, `apartment_number`, `inspected_at` and
    // `payload`.
    static bool readable(const QVariantMap& row);
};
