#include "inspection_history_state.h"

#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "platform/app_error.h"
#include "saved_inspection_presentation.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSavedInspections, "korvalinde.inspections.saved")

namespace {

SavedInspectionStore storeOfTheApplication()
{
    SavedInspectionStore store;
    store.forApartment = [](QString apartment) -> QCoro::Task<InspectionDatabaseService::Listing> {
        const std::optional<QString> one = apartment;
        co_return co_await InspectionDatabaseService::shared().listing(one);
    };
    store.all = []() -> QCoro::Task<InspectionDatabaseService::Listing> {
        const std::optional<QString> everyApartment;
        co_return co_await InspectionDatabaseService::shared().listing(everyApartment);
    };
    store.remove = [](QString id) -> QCoro::Task<void> {
        co_await InspectionDatabaseService::shared().deleteInspection(id);
    };
    return store;
}

QVariantList cardsOf(const QList<InspectionRecord>& records)
{
    const AppStrings strings = stringsOf();
    QVariantList cards;
    for (const InspectionRecord& record : records)
        cards.append(SavedInspectionPresentation::card(record, strings));
    return cards;
}

} // namespace

SavedInspectionStore& SavedInspectionStore::current()
{
    static SavedInspectionStore store = storeOfTheApplication();
    return store;
}

void SavedInspectionStore::reset()
{
    current() = storeOfTheApplication();
}

InspectionHistoryPageState::InspectionHistoryPageState(QObject* parent) : QObject(parent) {}

InspectionHistoryPageState::~InspectionHistoryPageState() = default;

void InspectionHistoryPageState::setApartmentNumber(const QString& apartment)
{
    if (m_apartment == apartment)
        return;
    m_apartment = apartment;
    emit apartmentChanged();
}

QString InspectionHistoryPageState::title() const
{
    return stringsOf().savedInspectionHistoryTitle().arg(m_apartment);
}

void InspectionHistoryPageState::componentComplete()
{
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{QStringLiteral("inspections")},
        OrganizationRealtimeWatch::reloadOf(this, &InspectionHistoryPageState::runReload));
    m_watch->start();
    reload();
}

void InspectionHistoryPageState::reload()
{
    runReload();
}

QCoro::Task<void> InspectionHistoryPageState::runReload()
{
    QPointer<InspectionHistoryPageState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    emit changed();
    const QString apartment = m_apartment;
    InspectionDatabaseService::Listing listed;
    QString failure;
    try {
        listed = co_await SavedInspectionStore::current().forApartment(apartment);
    } catch (...) {
        failure = currentErrorText();
        listed = {};
    }
    // A later read, or a closed page, wins.
    if (!self || generation != m_generation)
        co_return;
    const AppStrings strings = stringsOf();
    m_loading = false;
    m_records = std::move(listed.records);
    m_failure = failure.isEmpty() ? QString() : strings.savedInspectionLoadFailed().arg(failure);
    m_cards = cardsOf(m_records);
    m_sharingProblem = SavedInspectionPresentation::sharingProblem(m_records, listed.parked, strings);
    emit changed();
}

void InspectionHistoryPageState::deleteInspection(const QString& id)
{
    runDelete(id);
}

QCoro::Task<void> InspectionHistoryPageState::runDelete(QString id)
{
    QPointer<InspectionHistoryPageState> self(this);
    QString failure;
    try {
        co_await SavedInspectionStore::current().remove(id);
    } catch (...) {
        failure = currentErrorText();
        qCWarning(lcSavedInspections).noquote()
            << QStringLiteral("Deleting inspection %1 failed: %2").arg(id, failure);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        emit notice(stringsOf().savedInspectionDeleteFailed().arg(failure));
    co_await runReload();
}

CompletedInspectionsState::CompletedInspectionsState(QObject* parent) : QObject(parent) {}

void CompletedInspectionsState::reload()
{
    runReload();
}

QCoro::Task<void> CompletedInspectionsState::runReload()
{
    QPointer<CompletedInspectionsState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    emit changed();
    InspectionDatabaseService::Listing listed;
    try {
        listed = co_await SavedInspectionStore::current().all();
    } catch (...) {
        qCWarning(lcSavedInspections).noquote()
            << QStringLiteral("Reading inspections failed: ") + currentErrorText();
        listed = {};
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_cards = cardsOf(listed.records);
    m_sharingProblem =
        SavedInspectionPresentation::sharingProblem(listed.records, listed.parked, stringsOf());
    emit changed();
}
