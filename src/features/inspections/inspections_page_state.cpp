/*
 * Turns stored inspections, common-area records and the schedule into the texts, rows and signals
 * of the inspections hub. Completing the component starts a realtime watch and a first reload;
 * each reload takes one mark, runs three reads side by side under it, and a read writes its
 * members only while that mark still holds. Saving the schedule goes to the service first and then
 * through the same reload, so the card is built from what was stored. Starting an apartment
 * inspection is a separate path: it gathers residents and apartments from local stores and the
 * cloud, keeps the residents for later name lookups, and offers the apartments by signal.
 */
#include "inspections_page_state.h"

#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/inspections/inspection_terms.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "inspection_history_state.h"
#include "platform/app_error.h"
#include "property_inspection_history_state.h"
#include "saved_inspection_presentation.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInspectionsHub, "korvalinde.inspections.hub")

namespace {

// Formats with the app's own locale, so day and month names follow its language; the pattern gives
// the short weekday, short month and unpadded day, as in "Tue, Mar 4", without a year.
QString mediumDayText(const QDate& date, const AppStrings& strings)
{
    return strings.locale().toString(date, QStringLiteral("ddd, MMM d"));
}

// The calendar day comes from the Eastern conversion and not from the device's time zone, so the
// same instant shows the same day on each device.
QString mediumEasternDate(InspectionDateTime::Instant instant, const AppStrings& strings)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(instant);
    return mediumDayText(QDate(eastern.year, eastern.month, eastern.day), strings);
}

QVariantMap row(const QString& title, const QString& subtitle)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

// The directory a new apartment inspection chooses from.
struct InspectionDirectory {
    QList<Resident> residents;
    QStringList apartments;
};

// The saved residents, refreshed from the cloud when it is ready, and the apartments known. Each
// step that fails falls back to what the steps before gave: the choice is offered whatever the
// cloud or a store says.
QCoro::Task<InspectionDirectory> readInspectionDirectory()
{
    InspectionDirectory directory;
    // Unset means that no step has given a list yet, which differs from an empty list: an empty
    // list pulled from the cloud is an answer and keeps the local lookup below from running.
    std::optional<QStringList> apartments;
    try {
        // Read before the cloud is asked, so that these residents remain the answer when the cloud
        // is not ready, the pull throws or it returns no snapshot.
        directory.residents = co_await ResidentDirectoryService().loadSaved();
    } catch (const std::exception& error) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Reading residents failed: ") + errorText(error);
    }
    if (SaasRuntime::cloudReady()) {
        try {
            DirectorySyncService sync;
            const std::optional<CloudDirectorySnapshot> snapshot = co_await sync.pull();
            if (snapshot) {
                // A snapshot replaces the saved residents as a whole in this result; the two lists
                // are not merged here.
                directory.residents = snapshot->residents;
                apartments = snapshot->apartments;
                // Residents saved here whose push is pending stay in the local list.
                try {
                    // The inner try keeps a failed local write apart from a failed pull: the
                    // residents and apartments just pulled are still returned.
                    QList<Resident> pulled = directory.residents;
                    co_await sync.replaceLocalResidents(snapshot->organizationId, pulled);
                } catch (const std::exception& error) {
                    qCWarning(lcInspectionsHub).noquote()
                        << QStringLiteral("Keeping pulled residents failed: ") + errorText(error);
                }
            }
        } catch (const std::exception& error) {
            qCWarning(lcInspectionsHub).noquote()
                << QStringLiteral("Directory pull failed: ") + errorText(error);
        }
    }
    // Reached with no list when the cloud was not ready, gave no snapshot or failed. The numbers
    // are then worked out with the residents known so far, so this step has to follow both
    // resident reads.
    if (!apartments) {
        try {
            QList<Resident> known = directory.residents;
            apartments = co_await BuildingService().allApartmentNumbers(known);
        } catch (const std::exception& error) {
            qCWarning(lcInspectionsHub).noquote()
                << QStringLiteral("Reading apartments failed: ") + errorText(error);
        }
    }
    directory.apartments = apartments.value_or(QStringList());
    co_return directory;
}

} // namespace

// Builds the card in stages and returns as soon as a stage has nothing to go on: a disabled
// schedule leaves each text empty, and one without a next due date has only its day and reminder
// badges. With a reminder of 3 days and a due date 2 days away, the due badge counts 2 days and
// the reminder is active; at 4 days away it is not.
ScheduleCardView ScheduleCardView::of(const PropertyInspectionSchedule& schedule, const AppStrings& strings)
{
    ScheduleCardView view;
    view.enabled = schedule.enabled;
    if (!schedule.enabled)
        return view;
    view.dayBadge = strings.hubEveryMonth().arg(schedule.dayOfMonth);
    const int reminder = schedule.reminderDaysBefore;
    view.reminderBadge = reminder > 0 ? strings.hubReminderDays().arg(reminder) : strings.hubReminderOnDue();
    const std::optional<QDate> due = PropertyInspectionScheduleService::nextDue(schedule);
    if (!due)
        return view;
    const int days = PropertyInspectionScheduleService::daysUntil(*due);
    const QString date = mediumDayText(*due, strings);
    if (days == 0)
        view.dueBadge = strings.hubDueToday().arg(date);
    else if (days == 1)
        view.dueBadge = strings.hubDueTomorrow().arg(date);
    else
        view.dueBadge = strings.hubDueIn().arg(days).arg(date);
    // A reminder of 0 days becomes active only once the due day itself is reached. The sentence
    // and the next line are both filled whichever way this falls, so the view can choose between
    // them by this flag.
    view.reminderActive = days <= reminder;
    view.reminderText = days == 0 ? strings.hubReminderToday() : strings.hubReminderIn().arg(days);
    view.nextLine = strings.hubNextScheduled().arg(date);
    return view;
}

InspectionsPageState::InspectionsPageState(QObject* parent) : PageState(parent)
{
    // The default schedule is rendered at once, so the card's getters agree with m_schedule before
    // the first read ends.
    m_card = ScheduleCardView::of(m_schedule, stringsOf());
}

// Defined here because the header only forward-declares OrganizationRealtimeWatch, and the
// unique_ptr needs the complete type to delete it.
InspectionsPageState::~InspectionsPageState() = default;

// The watch is started before the first reload, and it reloads through the same runReload, so a
// reload it causes replaces the marks of the one under way.
void InspectionsPageState::componentComplete()
{
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{QStringLiteral("inspections"), PropertyInspectionService::Table,
                    PropertyInspectionScheduleService::Table},
        OrganizationRealtimeWatch::reloadOf(this, &InspectionsPageState::runReload));
    m_watch->start();
    reload();
}

// Rows are made anew on each call from the raw records, so they take the strings in force at that
// moment. The title fills both placeholders in a single arg call, which keeps a percent sign
// inside an apartment number from being taken for a placeholder.
QVariantList InspectionsPageState::apartmentRows() const
{
    const AppStrings strings = stringsOf();
    QVariantList rows;
    for (qsizetype i = 0; i < m_apartments.size() && i < LatestRows; ++i) {
        const InspectionRecord& record = m_apartments[i];
        rows.append(row(strings.completedInspectionTitle().arg(
                            record.apartmentNumber, InspectionTerms::shown(record.inspectionType, strings)),
                        strings.twoPartLine().arg(mediumEasternDate(record.inspectedAt, strings),
                                                  InspectionTerms::shown(record.inspector, strings))));
    }
    return rows;
}

// Unlike the apartment summary, the property listing is not asked for a limited number of records,
// so the cap here does the shortening: with 12 records, propertyCount gives 12 and this gives the
// first 5 in the listing's order.
QVariantList InspectionsPageState::propertyRows() const
{
    const AppStrings strings = stringsOf();
    QVariantList rows;
    for (qsizetype i = 0; i < m_properties.size() && i < LatestRows; ++i) {
        const PropertyInspectionRecord& record = m_properties[i];
        const QString title =
            record.propertyName.isEmpty() ? strings.hubPropertyTitle() : record.propertyName;
        rows.append(row(title, strings.twoPartLine().arg(mediumEasternDate(record.inspectedAt, strings),
                                                         InspectionTerms::shown(record.inspector, strings))));
    }
    return rows;
}

QString InspectionsPageState::sharingProblem() const
{
    // With at least one side empty, joining them gives the other side, or nothing; the space is
    // needed only between two sentences.
    if (m_apartmentProblem.isEmpty() || m_propertyProblem.isEmpty())
        return m_apartmentProblem + m_propertyProblem;
    return m_apartmentProblem + u' ' + m_propertyProblem;
}

void InspectionsPageState::reload()
{
    runReload();
}

QCoro::Task<void> InspectionsPageState::runReload()
{
    // Tasks start at once: the three reads run side by side, and a later reload owns all three.
    const QPointer<InspectionsPageState> self(this);
    // One mark covers all three reads. If a second reload starts while the first is still reading,
    // the first one's mark no longer holds, and its late results are dropped in each read instead
    // of overwriting newer ones.
    const quint64 mark = readStarted();
    QCoro::Task<void> apartments = readApartments(mark);
    QCoro::Task<void> properties = readProperties(mark);
    QCoro::Task<void> schedule = readSchedule(mark);
    // Awaiting one after the other only gathers the ends of reads already running; it does not put
    // them in sequence.
    co_await apartments;
    co_await properties;
    co_await schedule;
    // A failed read shows as none: what the hub holds is this reload's either way.
    if (self && readHolds(mark))
        readShown();
}

// A failed read shows as none and tells nothing: its failure goes to the error text, which the hub
// does not show.
QCoro::Task<void> InspectionsPageState::readApartments(quint64 mark)
{
    // The store's function is copied into this coroutine's frame, so the read does not depend on
    // the store object staying current while it is suspended.
    const auto summary = SavedInspectionStore::current().summary;
    InspectionDatabaseService::Summary listed;
    // The lambda is itself a coroutine that reaches its captures through the lambda object, so it
    // must be a named local that lives until work has ended, not a temporary.
    const auto read = [&]() -> QCoro::Task<void> { listed = co_await summary(LatestRows); };
    const PageWork how{.ended = [&](bool done) {
        if (!readHolds(mark))
            return;
        if (!done)
            listed = {};
        // The count comes from the summary and not from the list's size, because at most
        // LatestRows records were asked for: 40 stored inspections give a count of 40 with 5 rows.
        m_apartmentCount = listed.count;
        m_apartments = std::move(listed.newest);
        m_apartmentProblem =
            SavedInspectionPresentation::sharingProblem(listed.refused, listed.parked, stringsOf());
        emit apartmentsChanged();
        emit sharingProblemChanged();
    }};
    co_await work(read, how);
}

QCoro::Task<void> InspectionsPageState::readProperties(quint64 mark)
{
    PropertyInspectionService::Listing listed;
    const auto read = [&]() -> QCoro::Task<void> {
        listed = co_await PropertyInspectionService::instance().listing();
    };
    const PageWork how{.ended = [&](bool done) {
        if (!readHolds(mark))
            return;
        if (!done)
            listed = {};
        // The records are moved first and the sentence is then made from m_properties;
        // listed.records must not be read after this line.
        m_properties = std::move(listed.records);
        m_propertyProblem = PropertyInspectionHistoryState::sharingProblemOf(m_properties, listed.parked);
        emit propertiesChanged();
        emit sharingProblemChanged();
    }};
    co_await work(read, how);
}

QCoro::Task<void> InspectionsPageState::readSchedule(quint64 mark)
{
    PropertyInspectionSchedule schedule;
    const auto read = [&]() -> QCoro::Task<void> {
        schedule = co_await PropertyInspectionScheduleService::instance().load();
    };
    const PageWork how{.ended = [&](bool done) {
        if (readHolds(mark))
            setSchedule(done ? schedule : PropertyInspectionSchedule());
    }};
    co_await work(read, how);
}

// The schedule and the card made from it change together before the one signal, so a binding never
// sees the new day beside the old badges.
void InspectionsPageState::setSchedule(const PropertyInspectionSchedule& schedule)
{
    m_schedule = schedule;
    m_card = ScheduleCardView::of(schedule, stringsOf());
    emit scheduleChanged();
}

void InspectionsPageState::startApartmentInspection()
{
    runStartApartmentInspection();
}

QCoro::Task<void> InspectionsPageState::runStartApartmentInspection()
{
    InspectionDirectory directory;
    const auto read = [&]() -> QCoro::Task<void> { directory = co_await readInspectionDirectory(); };
    const PageWork how{.busy = false, .asNotice = true};
    if (!co_await work(read, how))
        co_return;
    // Stored before the signal, since a handler of apartmentsOffered may ask residentNameFor
    // straight away. It is replaced even when no apartment is found.
    m_residents = directory.residents;
    if (directory.apartments.isEmpty()) {
        showNotice(stringsOf().hubNoApartments());
        co_return;
    }
    emit apartmentsOffered(directory.apartments);
}

QString InspectionsPageState::residentNameFor(const QString& apartment) const
{
    return occupiedResidentOf(m_residents, apartment);
}

QString InspectionsPageState::occupiedResidentOf(const QList<Resident>& residents, const QString& apartment)
{
    for (const Resident& resident : residents) {
        // The number is compared as exact text, so "12" does not match "012", and residents with
        // another status are passed over.
        if (resident.apartmentNumber == apartment && resident.status == Resident::Occupied)
            return resident.name;
    }
    return {};
}

void InspectionsPageState::saveSchedule(bool enabled, int day, int reminderDays)
{
    runSaveSchedule(enabled, day, reminderDays);
}

QCoro::Task<bool> InspectionsPageState::runSaveSchedule(bool enabled, int day, int reminderDays)
{
    // Built from a fresh schedule, so each field the dialog does not supply has to be carried over
    // by hand: leaving out lastCompletedAt would erase the last completion on saving. Day and
    // reminder are clamped before they reach the service.
    PropertyInspectionSchedule schedule;
    schedule.enabled = enabled;
    schedule.dayOfMonth = PropertyInspectionSchedule::clampDay(day);
    schedule.reminderDaysBefore = PropertyInspectionSchedule::clampReminder(reminderDays);
    schedule.lastCompletedAt = m_schedule.lastCompletedAt;
    const auto save = [&]() -> QCoro::Task<void> {
        co_await PropertyInspectionScheduleService::instance().save(schedule);
    };
    // A failed save keeps the dialog open and tells nothing: the hub does not show its error text.
    const PageWork how{.busy = false};
    if (!co_await work(save, how))
        co_return false;
    // Told before the reload, so a listener need not wait for the three reads. A read that fails
    // afterwards does not change the result: the schedule is saved and true is returned.
    emit scheduleSaved();
    co_await runReload();
    co_return true;
}

// Turns saved days into a list position: 7 gives 3, while 5 is not a choice and gives -1.
int InspectionsPageState::reminderChoiceIndex(int days) const
{
    return int(ReminderChoices.indexOf(days));
}

// Labels follow the order of ReminderChoices, which is what lets a label's position be passed to
// reminderChoiceValue.
QStringList InspectionsPageState::reminderChoiceLabels() const
{
    const AppStrings strings = stringsOf();
    QStringList labels;
    for (const int days : ReminderChoices) {
        if (days == 0)
            labels.append(strings.hubRemindOnDue());
        else if (days == 1)
            labels.append(strings.hubRemindOneDay());
        else
            labels.append(strings.hubRemindDays().arg(days));
    }
    return labels;
}

// The reverse of reminderChoiceIndex: position 3 gives 7. A position outside the list gives -1,
// which cannot be mistaken for a choice because the smallest one is 0.
int InspectionsPageState::reminderChoiceValue(int index) const
{
    return index >= 0 && index < ReminderChoices.size() ? ReminderChoices[index] : -1;
}
