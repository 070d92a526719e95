#pragma once

#include "core/inspections/property_inspection_schedule.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The organization's one row of the cloud table "property_inspection_schedules", keyed by
// organization_id. Each call works in the organization it is given. Holds no state.
class SupabasePropertyInspectionScheduleRepository {
public:
    static inline const QString Table = QStringLiteral("property_inspection_schedules");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing the inspection schedule.");

    // The organization's schedule; none when it has no row. Throws the state error NotConnected
    // without a backend client, and the backend's error.
    QCoro::Task<std::optional<PropertyInspectionSchedule>> load(QString organizationId);
    // Upserts the row, numbers clamped: true when written, false when skipped (no client or
    // signed-in user, or no building of the organization yet). Throws the backend's error.
    QCoro::Task<bool> save(PropertyInspectionSchedule schedule, QString organizationId);
};
