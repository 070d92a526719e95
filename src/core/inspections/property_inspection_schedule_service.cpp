#include "core/inspections/property_inspection_schedule_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/store_lock.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInspectionSchedule, "korvalinde.inspections.schedule")

PropertyInspectionScheduleService& PropertyInspectionScheduleService::instance()
{
    return AppContext::current().attached<PropertyInspectionScheduleService>();
}

QCoro::Task<PropertyInspectionScheduleService::Scope> PropertyInspectionScheduleService::currentScope()
{
    return TenantScopedStorage::scope(BaseKey);
}

void PropertyInspectionScheduleService::writeLocal(const QString& key,
                                                   const PropertyInspectionSchedule& schedule)
{
    if (!Environment::current().prefs().setString(key, schedule.toLocalText()))
        throw AppError::generic(
            QStringLiteral("The inspection schedule could not be saved on this computer."));
}

void PropertyInspectionScheduleService::setPending(const QString& key, bool pending)
{
    const QString pendingKey = key + PendingWriteSuffix;
    const bool stored = pending ? Environment::current().prefs().setBool(pendingKey, true)
                                : (!Environment::current().prefs().contains(pendingKey) ||
                                   Environment::current().prefs().remove(pendingKey));
    if (!stored)
        throw AppError::generic(
            QStringLiteral("The inspection schedule could not be saved on this computer."));
}

QCoro::Task<PropertyInspectionSchedule> PropertyInspectionScheduleService::load()
{
    auto turn = co_await storeLock<PropertyInspectionScheduleService>().acquire();
    const Scope scope = co_await currentScope();
    co_return co_await loadAt(scope);
}

QCoro::Task<PropertyInspectionSchedule> PropertyInspectionScheduleService::loadAt(Scope scope)
{
    const QString text = Environment::current().prefs().stringOr(scope.key);
    const PropertyInspectionSchedule local = PropertyInspectionSchedule::fromLocalText(text);
    if (!scope.cloud || !scope.organizationId)
        co_return local;
    const QString org = *scope.organizationId;

    // A change the cloud has not taken goes up before the cloud's row is believed.
    if (Environment::current().prefs().boolOr(scope.key + PendingWriteSuffix, false)) {
        bool pushed = false;
        try {
            pushed = co_await m_repository.save(local, org);
        } catch (...) {
            qCWarning(lcInspectionSchedule).noquote()
                << "The waiting schedule did not reach the cloud:" << currentErrorText();
        }
        if (!pushed)
            co_return local;
        setPending(scope.key, false);
    }

    std::optional<PropertyInspectionSchedule> cloud;
    try {
        cloud = co_await m_repository.load(org);
    } catch (...) {
        qCWarning(lcInspectionSchedule).noquote()
            << "The cloud's schedule could not be read:" << currentErrorText();
        co_return local;
    }
    if (cloud) {
        writeLocal(scope.key, *cloud);
        co_return *cloud;
    }
    if (!text.isEmpty()) {
        try {
            co_await m_repository.save(local, org);
        } catch (...) {
            qCWarning(lcInspectionSchedule).noquote()
                << "The schedule could not be seeded in the cloud:" << currentErrorText();
        }
    }
    co_return local;
}

QCoro::Task<void> PropertyInspectionScheduleService::save(PropertyInspectionSchedule schedule)
{
    auto turn = co_await storeLock<PropertyInspectionScheduleService>().acquire();
    const Scope scope = co_await currentScope();
    co_await saveAt(scope, schedule);
}

QCoro::Task<void> PropertyInspectionScheduleService::saveAt(Scope scope, PropertyInspectionSchedule schedule)
{
    writeLocal(scope.key, schedule);
    if (!scope.cloud || !scope.organizationId)
        co_return;
    bool pushed = false;
    try {
        pushed = co_await m_repository.save(schedule, *scope.organizationId);
    } catch (...) {
        qCWarning(lcInspectionSchedule).noquote()
            << "The schedule waits for the cloud:" << currentErrorText();
    }
    setPending(scope.key, !pushed);
}

QCoro::Task<void> PropertyInspectionScheduleService::markCompleted()
{
    auto turn = co_await storeLock<PropertyInspectionScheduleService>().acquire();
    const Scope scope = co_await currentScope();
    PropertyInspectionSchedule schedule = co_await loadAt(scope);
    if (!schedule.enabled)
        co_return;
    schedule.lastCompletedAt = InspectionDateTime::instant(Environment::current().clock().nowUtc());
    co_await saveAt(scope, schedule);
}

QDate PropertyInspectionScheduleService::today()
{
    return Environment::current().clock().now().toLocalTime().date();
}

QDate PropertyInspectionScheduleService::dateOf(InspectionDateTime::Instant instant)
{
    return InspectionDateTime::toDateTime(instant).toLocalTime().date();
}

QDate PropertyInspectionScheduleService::dueDateForMonth(const PropertyInspectionSchedule& schedule, int year,
                                                         int month)
{
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    const int lastDay = first.daysInMonth();
    return QDate(first.year(), first.month(), std::clamp(schedule.dayOfMonth, 1, lastDay));
}

std::optional<QDate> PropertyInspectionScheduleService::nextDue(const PropertyInspectionSchedule& schedule)
{
    if (!schedule.enabled)
        return std::nullopt;
    const QDate now = today();
    const QDate thisMonth = dueDateForMonth(schedule, now.year(), now.month());
    bool completed = false;
    if (schedule.lastCompletedAt) {
        const QDate done = dateOf(*schedule.lastCompletedAt);
        completed = (done.year() == now.year() && done.month() == now.month()) || done > thisMonth;
    }
    if (!completed && now <= thisMonth)
        return thisMonth;
    return dueDateForMonth(schedule, now.year(), now.month() + 1);
}

int PropertyInspectionScheduleService::daysUntil(const QDate& date)
{
    return int(today().daysTo(date));
}
