#pragma once

#include "core/inspections/property_inspection_schedule.h"
#include "core/inspections/supabase_property_inspection_schedule_repository.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The organization's monthly common-area inspection schedule: one short text under the
// organization's scoped key, mirrored to one row of "property_inspection_schedules". It is a
// local-first store of at most one record: a load that reaches the cloud takes the cloud's row,
// unless a change made here waits in the store's queue, which is pushed first so that the change
// is never silently reverted.
//
// Loads, saves and completions run one at a time (the store's lock, shared by every instance),
// so a completion recorded while the schedule dialog saves loses neither.
class PropertyInspectionScheduleService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.property_inspection_monthly_schedule");
    // Older versions flagged a change the cloud had not taken here; the store's queue takes it over.
    static inline const QString OlderPendingSuffix = QStringLiteral(".pending_write.v1");
    // The one record's id in the store's queue.
    static inline const QString RecordId = QStringLiteral("schedule");
    static inline const QString Table = SupabasePropertyInspectionScheduleRepository::Table;

    PropertyInspectionScheduleService();
    ~PropertyInspectionScheduleService() override;

    static PropertyInspectionScheduleService& instance();

    // The current schedule; never fails for the cloud.
    QCoro::Task<PropertyInspectionSchedule> load();
    // Stores it here, then in the cloud when an organization is active; a cloud failure leaves
    // the change queued (or parked, when the cloud refused it for good).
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
    class Store;
    std::unique_ptr<Store> m_store;
};
