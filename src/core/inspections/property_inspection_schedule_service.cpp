/*
 * Treats one monthly schedule as a list of at most one record so that the general local-first
 * engine can store, queue and upload it. ScheduleHooks translates between that record, the text in
 * the preferences and the cloud row, and also moves an older pending flag into the queue before
 * the text is read or a schedule is put. The service's load, save and markCompleted go through the
 * engine, while its date functions work only on the values passed in and the local calendar day.
 */
#include "core/inspections/property_inspection_schedule_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/store/local_first_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInspectionSchedule, "korvalinde.inspections.schedule")

namespace {

// The schedule as the engine's one record.
struct ScheduleRecord {
    // Records are built here by naming only the schedule, so this default gives each the same id,
    // the one the queue knows.
    QString id = PropertyInspectionScheduleService::RecordId;
    PropertyInspectionSchedule schedule;
};

QString scheduleUnwritable()
{
    return QStringLiteral("The inspection schedule could not be saved on this computer.");
}

QString scheduleQueueUnwritable()
{
    return QStringLiteral("The inspection schedule's sync queue could not be saved on this computer.");
}

} // namespace

// The schedule's side of the engine: its one text under the store's key, and the cloud's one row.
class ScheduleHooks : public RecordStoreHooks<ScheduleRecord> {
public:
    QList<ScheduleRecord> decode(const QByteArray& stored) const override
    {
        return scheduleOf(QString::fromUtf8(stored));
    }
    static QList<ScheduleRecord> scheduleOf(const QString& stored)
    {
        // No text means no record, not a default schedule: the engine would otherwise be handed a
        // record to upload from a computer that never stored one.
        if (stored.isEmpty())
            return {};
        return {ScheduleRecord{.schedule = PropertyInspectionSchedule::fromLocalText(stored)}};
    }
    QString encode(const QList<ScheduleRecord>& records) const override
    {
        return records.isEmpty() ? QString() : records.front().schedule.toLocalText();
    }
    QString listUnwritable() const override { return scheduleUnwritable(); }
    bool newer(const ScheduleRecord&, const ScheduleRecord&) const override { return false; }
    bool keepsSavedOrder() const override { return true; }

    // One text, as it was always stored: no rows.
    QCoro::Task<QList<ScheduleRecord>> readLocal(QString key) const override
    {
        takeOverOlderFlag(key);
        co_return scheduleOf(Environment::current().prefs().stringOr(key));
    }
    QCoro::Task<void> writeLocal(QString key, QList<ScheduleRecord> records) const override
    {
        PreferencesStore& prefs = Environment::current().prefs();
        // An empty list removes the key instead of storing an empty text. A key that is already
        // absent counts as written, so remove() is asked only when there is something to take
        // away.
        const bool written = records.isEmpty() ? (!prefs.contains(key) || prefs.remove(key))
                                               : prefs.setString(key, encode(records));
        if (!written)
            throw AppError::generic(scheduleUnwritable());
        co_return;
    }
    QCoro::Task<void> putLocal(QString key, ScheduleRecord record) const override
    {
        takeOverOlderFlag(key);
        QList<ScheduleRecord> one{std::move(record)};
        co_await writeLocal(std::move(key), std::move(one));
    }
    QCoro::Task<void> removeLocal(QString key, QString) const override
    {
        QList<ScheduleRecord> none;
        co_await writeLocal(std::move(key), std::move(none));
    }

    QCoro::Task<QList<ScheduleRecord>> cloudList(QString organization) override
    {
        // No row gives an empty list, not a default schedule, which would otherwise stand as the
        // cloud's answer against the one stored here.
        const std::optional<PropertyInspectionSchedule> row = co_await m_repository.load(organization);
        if (!row)
            co_return QList<ScheduleRecord>();
        co_return QList<ScheduleRecord>{ScheduleRecord{.schedule = *row}};
    }
    QCoro::Task<void> cloudWrite(ScheduleRecord record, QString organization) override
    {
        // The repository answers false for this case instead of throwing; without the throw below,
        // the engine would take the write as done.
        const bool written = co_await m_repository.save(record.schedule, organization);
        if (!written)
            // No building yet (or no signed-in client): the change waits in the queue.
            throw AppError::state(QStringLiteral("The inspection schedule waits for the cloud workspace."));
    }
    // Never deleted: a schedule the cloud lacks goes up at the next read, and stays here meanwhile.
    bool uploadWhatTheCloudLacks() const override { return true; }
    bool keepWhatTheCloudLacks() const override { return true; }

private:
    // A change older versions flagged as not taken by the cloud waits in the queue instead.
    static void takeOverOlderFlag(const QString& key)
    {
        PreferencesStore& prefs = Environment::current().prefs();
        const QString older = key + PropertyInspectionScheduleService::OlderPendingSuffix;
        if (!prefs.contains(older))
            return;
        // Queue first, flag second: if adding throws, or the program stops in between, the flag is
        // still there and the next call repeats the step. A flag stored as false is only removed.
        if (prefs.boolOr(older, false))
            PendingQueue(key + StoreKeys{}.writes, scheduleQueueUnwritable())
                .add(PropertyInspectionScheduleService::RecordId);
        if (!prefs.remove(older))
            throw AppError::generic(scheduleUnwritable());
    }
    SupabasePropertyInspectionScheduleRepository m_repository;
};

class PropertyInspectionScheduleService::Store {
public:
    // Must stay declared before the engine, which is constructed with it; members are built in
    // this order and destroyed in reverse.
    ScheduleHooks hooks;
    LocalFirstStore<ScheduleRecord> engine{
        StoreKeys{.base = BaseKey},
        StoreSentences{.queueUnwritable = scheduleQueueUnwritable(),
                       .parkedUnwritable = QStringLiteral(
                           "The schedule the cloud refused could not be noted on this computer.")},
        hooks};
};

PropertyInspectionScheduleService::PropertyInspectionScheduleService() : m_store(std::make_unique<Store>()) {}

// Defined here because unique_ptr needs the complete Store to delete it, and the header only
// declares that class.
PropertyInspectionScheduleService::~PropertyInspectionScheduleService() = default;

PropertyInspectionScheduleService& PropertyInspectionScheduleService::instance()
{
    return AppContext::current().attached<PropertyInspectionScheduleService>();
}

namespace {
PropertyInspectionSchedule scheduleOf(const QList<ScheduleRecord>& records)
{
    return records.isEmpty() ? PropertyInspectionSchedule() : records.front().schedule;
}
} // namespace

QCoro::Task<PropertyInspectionSchedule> PropertyInspectionScheduleService::load()
{
    const auto listed = co_await m_store->engine.listing();
    co_return scheduleOf(listed.records);
}

QCoro::Task<void> PropertyInspectionScheduleService::save(PropertyInspectionSchedule schedule)
{
    ScheduleRecord record{.schedule = schedule};
    const CloudOutcome outcome = co_await m_store->engine.save(std::move(record));
    if (outcome == CloudOutcome::Queued || outcome == CloudOutcome::Parked)
        qCInfo(lcInspectionSchedule) << "The schedule is kept here; the cloud has not taken it yet.";
}

QCoro::Task<void> PropertyInspectionScheduleService::markCompleted()
{
    // One operation spans the read and the write. With load() and then save(), another save could
    // land between them and be overwritten by the older copy held here.
    StoreOperation op = co_await m_store->engine.begin();
    const auto listed = co_await m_store->engine.listingIn(op);
    PropertyInspectionSchedule schedule = scheduleOf(listed.records);
    if (!schedule.enabled)
        co_return;
    schedule.lastCompletedAt = InspectionDateTime::instant(Environment::current().clock().nowUtc());
    ScheduleRecord record{.schedule = schedule};
    co_await m_store->engine.saveIn(op, std::move(record));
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
    // Counting from January lets the month run past 12: 2025 with month 13 gives 2026-01-01.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    const int lastDay = first.daysInMonth();
    // Day 31 gives 2025-02-28 for February 2025.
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
        // A completion anywhere in the current month settles it, even before the due day; one
        // later than this month's due date does too. On 10 March with day 15, 2 March counts and
        // 28 February does not.
        completed = (done.year() == now.year() && done.month() == now.month()) || done > thisMonth;
    }
    // A due day that has passed is not returned even when nothing was completed: on 20 March with
    // day 15 the answer is 15 April. In December the month passed below is 13, which
    // dueDateForMonth() carries into January.
    if (!completed && now <= thisMonth)
        return thisMonth;
    return dueDateForMonth(schedule, now.year(), now.month() + 1);
}

int PropertyInspectionScheduleService::daysUntil(const QDate& date)
{
    return int(today().daysTo(date));
}
