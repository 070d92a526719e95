#pragma once

#include "core/inspections/inspection_date_time.h"

#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <optional>

// The monthly common-area inspection schedule of an organization.
struct PropertyInspectionSchedule {
    bool enabled = false;
    int dayOfMonth = 1;         // 1..31
    int reminderDaysBefore = 7; // 0..30; 0: on the due date
    std::optional<InspectionDateTime::Instant> lastCompletedAt;

    static int clampDay(int day) { return std::clamp(day, 1, 31); }
    static int clampReminder(int days) { return std::clamp(days, 0, 30); }

    // "1|15|7|2025-03-04T09:05:09.120": on/off, day, reminder days and the last completion in the
    // computer's local time without a designator (empty when none); the numbers clamped.
    QString toLocalText() const;
    // The default schedule for anything not in that form; a field that is not a whole number
    // takes its default, an unreadable time reads as none.
    static PropertyInspectionSchedule fromLocalText(const QString& text);
    // A cloud row of "property_inspection_schedules".
    static PropertyInspectionSchedule fromRow(const QJsonObject& row);

    bool operator==(const PropertyInspectionSchedule&) const = default;
};
