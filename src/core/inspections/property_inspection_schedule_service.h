#pragma once

#include "core/inspections/property_inspection_schedule.h"
#include "core/inspections/supabase_property_inspection_schedule_repository.h"
#include "core/saas/tenant/tenant_scoped_storage.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The organization's monthly common-area inspection schedule: one short text under the
// organization's scoped key, mirrored to one row of "property_inspection_schedules". A load that
// reaches the cloud takes the cloud's row, unless a change made here has not reached the cloud
// yet: such a change is marked pending and pushed first, so that it is never silently reverted.
//
// Loads, saves and completions run one at a time (the store's lock, shared by every instance),
// so a completion recorded while the schedule dialog saves loses neither. One settings value with
// one pending flag, not a list of records: it does not take the local-first engine's queue.
class PropertyInspectionScheduleService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.property_inspection_monthly_schedule");
    // Set while the local value holds a change the cloud has not taken.
    static inline const QString PendingWriteSuffix = QStringLiteral(".pending_write.v1");
    static inline const QString Table = SupabasePropertyInspectionScheduleRepository::Table;

    PropertyInspectionScheduleService() = default;

    static PropertyInspectionScheduleService& instance();

    // The current schedule; never fails for the cloud.
    QCoro::Task<PropertyInspectionSchedule> load();
    // Stores it here, then in the cloud when an organization is active; cloud errors are
    // swallowed (the change stays pending).
    QCoro::Task<void> save(PropertyInspectionSchedule schedule);
    // Records a completion now, only while the schedule is on.
    QCoro::Task<void> markCompleted();

    // The next due date, never before today; none while the schedule is off. Dates are local
    // calendar days (each stands for the local midnight that begins it).
    static std::optional<QDate> nextDue(const PropertyInspectionSchedule& schedule);
    // The schedule's day in that month, moved back to the month's last day when it is shorter;
    // months past 12 roll into the next year.
    static QDate dueDateForMonth(const PropertyInspectionSchedule& schedule, int year, int month);
    // Calendar days from today to the date: 0 today, 1 tomorrow, negative for a past date.
    static int daysUntil(const QDate& date);
    // The local calendar day of an instant.
    static QDate dateOf(InspectionDateTime::Instant instant);
    static QDate today();

private:
    using Scope = TenantScopedStorage::Scope;
    static QCoro::Task<Scope> currentScope();
    static void writeLocal(const QString& key, const PropertyInspectionSchedule& schedule);
    static void setPending(const QString& key, bool pending);

    QCoro::Task<PropertyInspectionSchedule> loadAt(Scope scope);
    QCoro::Task<void> saveAt(Scope scope, PropertyInspectionSchedule schedule);

    SupabasePropertyInspectionScheduleRepository m_repository;
};
