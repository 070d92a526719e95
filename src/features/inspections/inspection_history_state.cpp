/*
 * Reads saved inspections and turns them into cards, for one apartment or for all. The page states
 * never call the database service themselves: they take a function from the SavedInspectionStore
 * kept on the application's home, which a test can replace. A reload copies that function, awaits
 * it and then sets cards and sharing problem together before changed(). The apartment's history
 * also watches for changes from the cloud and deletes records; the list of all apartments reloads
 * only when completed or asked.
 */
#include "inspection_history_state.h"

#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "saved_inspection_presentation.h"

namespace {

QVariantList cardsOf(const QList<InspectionRecord>& records)
{
    const AppStrings strings = stringsOf();
    QVariantList cards;
    for (const InspectionRecord& record : records)
        cards.append(SavedInspectionPresentation::card(record, strings));
    return cards;
}

// The store kept on the application's home, so that each test's fresh home starts with the
// inspection store.
class SavedInspectionStoreHome : public QObject {
public:
    // Filled when the home object is made, so current() hands out the same store until the
    // application's home is replaced.
    SavedInspectionStore store = SavedInspectionStore::ofTheApplication();
};

} // namespace

SavedInspectionStore& SavedInspectionStore::current()
{
    return AppContext::current().attached<SavedInspectionStoreHome>().store;
}

SavedInspectionStore SavedInspectionStore::ofTheApplication()
{
    SavedInspectionStore store;
    // The service is looked up inside each function, at the time of the call, not when the store
    // is made. The arguments are taken by value, so each coroutine holds its own while it waits.
    store.forApartment = [](QString apartment) -> QCoro::Task<InspectionDatabaseService::Listing> {
        // A set optional means this one apartment, even when the text is empty; the unset one in
        // the next function asks for every apartment.
        const std::optional<QString> one = apartment;
        co_return co_await InspectionDatabaseService::shared().listing(one);
    };
    store.all = []() -> QCoro::Task<InspectionDatabaseService::Listing> {
        const std::optional<QString> everyApartment;
        co_return co_await InspectionDatabaseService::shared().listing(everyApartment);
    };
    store.summary = [](int newest) -> QCoro::Task<InspectionDatabaseService::Summary> {
        co_return co_await InspectionDatabaseService::shared().summary(newest);
    };
    store.remove = [](QString id) -> QCoro::Task<void> {
        co_await InspectionDatabaseService::shared().deleteInspection(id);
    };
    store.whole = [](QString id) -> QCoro::Task<std::optional<InspectionRecord>> {
        co_return co_await InspectionDatabaseService::shared().inspection(id);
    };
    return store;
}

InspectionHistoryPageState::InspectionHistoryPageState(QObject* parent) : PageState(parent) {}

// Defined here, where OrganizationRealtimeWatch is a complete type: the header only declares it,
// and unique_ptr needs the full type to delete it.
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
    return stringsOf().inspectionHistoryTitle().arg(m_apartment);
}

void InspectionHistoryPageState::componentComplete()
{
    // QML calls this once the initial properties are set, so the first read already knows its
    // apartment. The watch starts before that read, so that a change arriving during it is not
    // missed.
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
    const QString apartment = m_apartment;
    // A copy: the store's function outlives a page closed during the read.
    const auto read = SavedInspectionStore::current().forApartment;
    InspectionDatabaseService::Listing listed;
    const auto readListing = [&]() -> QCoro::Task<void> { listed = co_await read(apartment); };
    const PageWork how{
        .failure = stringsOf().savedInspectionLoadFailed(),
        .ended = [&](bool done) { show(done ? listed : InspectionDatabaseService::Listing{}); },
        .newest = true};
    co_await work(readListing, how);
}

void InspectionHistoryPageState::show(const InspectionDatabaseService::Listing& listed)
{
    m_records = listed.records;
    m_cards = cardsOf(m_records);
    m_sharingProblem = SavedInspectionPresentation::sharingProblem(m_records, listed.parked, stringsOf());
    emit changed();
}

void InspectionHistoryPageState::deleteInspection(const QString& id)
{
    runDelete(id);
}

// The id is taken by value: the caller's string may be gone once the coroutine has been suspended.
QCoro::Task<void> InspectionHistoryPageState::runDelete(QString id)
{
    const auto remove = SavedInspectionStore::current().remove;
    const auto removeOne = [&]() -> QCoro::Task<void> { co_await remove(id); };
    // The list is read again whether or not the deletion worked: part of it may have.
    const PageWork how{.busy = false,
                       .asNotice = true,
                       .failure = stringsOf().savedInspectionDeleteFailed(),
                       .ended = [this](bool done) {
                           // Covers the failed deletion only; after a successful one the reload is
                           // awaited below, so the task ends with the new list shown.
                           if (!done)
                               reload();
                       }};
    if (co_await work(removeOne, how))
        co_await runReload();
}

CompletedInspectionsState::CompletedInspectionsState(QObject* parent) : PageState(parent) {}

void CompletedInspectionsState::reload()
{
    runReload();
}

QCoro::Task<void> CompletedInspectionsState::runReload()
{
    const auto read = SavedInspectionStore::current().all;
    InspectionDatabaseService::Listing listed;
    const auto readListing = [&]() -> QCoro::Task<void> { listed = co_await read(); };
    const PageWork how{.ended =
                           [&](bool done) {
                               // A read may have failed after the earlier cards were set; emptying
                               // the listing clears both the cards and the sentence made from it.
                               if (!done)
                                   listed = {};
                               m_cards = cardsOf(listed.records);
                               m_sharingProblem = SavedInspectionPresentation::sharingProblem(
                                   listed.records, listed.parked, stringsOf());
                               emit changed();
                           },
                       .newest = true};
    co_await work(readListing, how);
}
