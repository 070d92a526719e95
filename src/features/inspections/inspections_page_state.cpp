#include "inspections_page_state.h"

#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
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
#include <QPointer>

Q_LOGGING_CATEGORY(lcInspectionsHub, "korvalinde.inspections.hub")

namespace {

QString mediumDayText(const QDate& date, const AppStrings& strings)
{
    return strings.locale().toString(date, QStringLiteral("ddd, MMM d"));
}

QString mediumEasternDate(InspectionDateTime::Instant instant, const AppStrings& strings)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(instant);
    return mediumDayText(QDate(eastern.year, eastern.month, eastern.day), strings);
}

QVariantMap row(const QString& title, const QString& subtitle)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

} // namespace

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
    view.reminderActive = days <= reminder;
    view.reminderText = days == 0 ? strings.hubReminderToday() : strings.hubReminderIn().arg(days);
    view.nextLine = strings.hubNextScheduled().arg(date);
    return view;
}

InspectionsPageState::InspectionsPageState(QObject* parent) : QObject(parent)
{
    m_card = ScheduleCardView::of(m_schedule, stringsOf());
}

InspectionsPageState::~InspectionsPageState() = default;

void InspectionsPageState::componentComplete()
{
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{QStringLiteral("inspections"), PropertyInspectionService::Table,
                    PropertyInspectionScheduleService::Table},
        OrganizationRealtimeWatch::reloadOf(this, &InspectionsPageState::runReload));
    m_watch->start();
    reload();
}

QVariantList InspectionsPageState::apartmentRows() const
{
    const AppStrings strings = stringsOf();
    QVariantList rows;
    for (qsizetype i = 0; i < m_apartments.size() && i < LatestRows; ++i) {
        const InspectionRecord& record = m_apartments[i];
        rows.append(row(
            strings.hubApartmentRow().arg(record.apartmentNumber, record.inspectionType),
            strings.hubRowSubtitle().arg(mediumEasternDate(record.inspectedAt, strings), record.inspector)));
    }
    return rows;
}

QVariantList InspectionsPageState::propertyRows() const
{
    const AppStrings strings = stringsOf();
    QVariantList rows;
    for (qsizetype i = 0; i < m_properties.size() && i < LatestRows; ++i) {
        const PropertyInspectionRecord& record = m_properties[i];
        const QString title =
            record.propertyName.isEmpty() ? strings.hubPropertyTitle() : record.propertyName;
        rows.append(row(title, strings.hubRowSubtitle().arg(mediumEasternDate(record.inspectedAt, strings),
                                                            record.inspector)));
    }
    return rows;
}

QString InspectionsPageState::sharingProblem() const
{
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
    // Tasks start at once: the three reads run side by side.
    QCoro::Task<void> apartments = readApartments(++m_apartmentGeneration);
    QCoro::Task<void> properties = readProperties(++m_propertyGeneration);
    QCoro::Task<void> schedule = readSchedule(++m_scheduleGeneration);
    co_await apartments;
    co_await properties;
    co_await schedule;
}

QCoro::Task<void> InspectionsPageState::readApartments(int generation)
{
    QPointer<InspectionsPageState> self(this);
    m_pendingReads += 1;
    emit refreshingChanged();
    InspectionDatabaseService::Listing listed;
    try {
        listed = co_await SavedInspectionStore::current().all();
    } catch (...) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Reading inspections failed: ") + currentErrorText();
        listed = {};
    }
    if (!self)
        co_return;
    if (generation == m_apartmentGeneration) {
        m_apartments = std::move(listed.records);
        m_apartmentProblem =
            SavedInspectionPresentation::sharingProblem(m_apartments, listed.parked, stringsOf());
        emit apartmentsChanged();
        emit sharingProblemChanged();
    }
    readEnded();
}

QCoro::Task<void> InspectionsPageState::readProperties(int generation)
{
    QPointer<InspectionsPageState> self(this);
    m_pendingReads += 1;
    emit refreshingChanged();
    PropertyInspectionService::Listing listed;
    try {
        listed = co_await PropertyInspectionService::instance().listing();
    } catch (...) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Reading common-area inspections failed: ") + currentErrorText();
        listed = {};
    }
    if (!self)
        co_return;
    if (generation == m_propertyGeneration) {
        m_properties = std::move(listed.records);
        m_propertyProblem = PropertyInspectionHistoryState::sharingProblemOf(m_properties, listed.parked);
        emit propertiesChanged();
        emit sharingProblemChanged();
    }
    readEnded();
}

QCoro::Task<void> InspectionsPageState::readSchedule(int generation)
{
    QPointer<InspectionsPageState> self(this);
    m_pendingReads += 1;
    emit refreshingChanged();
    PropertyInspectionSchedule schedule;
    try {
        schedule = co_await PropertyInspectionScheduleService::instance().load();
    } catch (...) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Reading the inspection schedule failed: ") + currentErrorText();
        schedule = PropertyInspectionSchedule();
    }
    if (!self)
        co_return;
    if (generation == m_scheduleGeneration)
        setSchedule(schedule);
    readEnded();
}

void InspectionsPageState::readEnded()
{
    m_pendingReads -= 1;
    emit refreshingChanged();
}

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
    QPointer<InspectionsPageState> self(this);
    QList<Resident> residents;
    std::optional<QStringList> apartments;
    try {
        residents = co_await ResidentDirectoryService().loadSaved();
    } catch (...) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Reading residents failed: ") + currentErrorText();
    }
    if (SaasRuntime::cloudReady()) {
        try {
            DirectorySyncService sync;
            const std::optional<CloudDirectorySnapshot> snapshot = co_await sync.pull();
            if (snapshot) {
                residents = snapshot->residents;
                apartments = snapshot->apartments;
                // Residents saved here whose push is pending stay in the local list.
                try {
                    QList<Resident> pulled = residents;
                    co_await sync.replaceLocalResidents(snapshot->organizationId, pulled);
                } catch (...) {
                    qCWarning(lcInspectionsHub).noquote()
                        << QStringLiteral("Keeping pulled residents failed: ") + currentErrorText();
                }
            }
        } catch (...) {
            qCWarning(lcInspectionsHub).noquote()
                << QStringLiteral("Directory pull failed: ") + currentErrorText();
        }
    }
    if (!apartments) {
        try {
            QList<Resident> known = residents;
            apartments = co_await BuildingService().allApartmentNumbers(known);
        } catch (...) {
            qCWarning(lcInspectionsHub).noquote()
                << QStringLiteral("Reading apartments failed: ") + currentErrorText();
            apartments = QStringList();
        }
    }
    if (!self)
        co_return;
    m_residents = residents;
    if (apartments->isEmpty()) {
        emit notice(stringsOf().hubNoApartments(), NoticeMs);
        co_return;
    }
    emit apartmentsOffered(*apartments);
}

QString InspectionsPageState::residentNameFor(const QString& apartment) const
{
    return occupiedResidentOf(m_residents, apartment);
}

QString InspectionsPageState::occupiedResidentOf(const QList<Resident>& residents, const QString& apartment)
{
    for (const Resident& resident : residents) {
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
    QPointer<InspectionsPageState> self(this);
    PropertyInspectionSchedule schedule;
    schedule.enabled = enabled;
    schedule.dayOfMonth = PropertyInspectionSchedule::clampDay(day);
    schedule.reminderDaysBefore = PropertyInspectionSchedule::clampReminder(reminderDays);
    schedule.lastCompletedAt = m_schedule.lastCompletedAt;
    try {
        co_await PropertyInspectionScheduleService::instance().save(schedule);
    } catch (...) {
        qCWarning(lcInspectionsHub).noquote()
            << QStringLiteral("Saving the inspection schedule failed: ") + currentErrorText();
        co_return false;
    }
    if (!self)
        co_return true;
    emit scheduleSaved();
    co_await runReload();
    co_return true;
}

int InspectionsPageState::reminderChoiceIndex(int days) const
{
    return int(ReminderChoices.indexOf(days));
}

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

int InspectionsPageState::reminderChoiceValue(int index) const
{
    return index >= 0 && index < ReminderChoices.size() ? ReminderChoices[index] : -1;
}
