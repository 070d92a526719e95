/*
 * Loads the building's directory, derives occupancy and floor cards from it, and writes apartment
 * edits back. A load that holds ends in apply, which replaces m_directory, counts occupants and
 * calls rebuildFloors to refill the floor model. A search change loads nothing and only regroups
 * the directory already held. Saves write a ready cloud before the local stores, and the page
 * shows their result through the load that follows. Loads and saves work on copies of m_cloud, so
 * their reads and writes do not need the page to stay open.
 */
#include "buildings_page_state.h"

#include "apartment_presentation.h"

#include "core/directory/apartment_order.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/inspections/inspection_terms.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "platform/app_error.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBuildingsPage, "korvalinde.buildings")

namespace {

// The local stores, read as the page shows them.
QCoro::Task<BuildingDirectory> localDirectory()
{
    BuildingDirectory directory;
    // Residents come first because the apartment list is built with them.
    directory.residents = co_await ResidentDirectoryService().loadSaved();
    directory.apartments = co_await BuildingService().allApartmentNumbers(directory.residents);
    ApartmentTypeService types;
    directory.unitTypes = co_await types.load();
    directory.squareFootages = co_await types.loadSquareFootages();
    co_return directory;
}

// The cloud's building written over the local stores of the organization it was read for: the
// residents replace the local list (an empty one too, but residents still waiting for their push
// stay); types and footages are written entry by entry over the local maps.
QCoro::Task<void> keepLocally(const BuildingDirectory& cloud)
{
    // The reference stays valid across both awaits because fetchDirectory holds the directory in
    // its own frame until this ends.
    co_await DirectorySyncService().replaceLocalResidents(cloud.organizationId, cloud.residents);
    co_await ApartmentTypeService().overlayCloudMetadata(cloud.organizationId, cloud.unitTypes,
                                                         cloud.squareFootages);
}

// Taken by value: the page may close while this runs.
QCoro::Task<BuildingDirectory> fetchDirectory(BuildingsCloud cloud)
{
    // Three ways lead to the local stores: a cloud that is not ready, a pull that returns none (no
    // warning), and an exception (logged). The try also covers keepLocally, so a failed local
    // write discards the pulled directory for this load too.
    if (SaasRuntime::cloudReady() && cloud.pull) {
        try {
            std::optional<BuildingDirectory> pulled = co_await cloud.pull();
            if (pulled) {
                co_await keepLocally(*pulled);
                // The pulled directory is returned as it is, not read back from the stores just
                // written.
                co_return *pulled;
            }
        } catch (...) {
            qCWarning(lcBuildingsPage).noquote()
                << QStringLiteral("Cloud directory unavailable, showing the local one: ") +
                       currentErrorText();
        }
    }
    // Stands after the handler because C++ allows no co_await inside a catch block.
    co_return co_await localDirectory();
}

// A throw from the cloud call ends this before the local write, so the local stores do not get
// ahead of the cloud. Mind the argument order: the cloud call takes type then footage, setMetadata
// footage then type.
QCoro::Task<void> writeDetails(BuildingsCloud cloud, QString number, QString type,
                               std::optional<qint64> footage)
{
    if (SaasRuntime::cloudReady() && cloud.updateApartmentMetadata)
        co_await cloud.updateApartmentMetadata(number, type, footage);
    co_await ApartmentTypeService().setMetadata(number, footage, type);
}

} // namespace

// ---- floors ---------------------------------------------------------------------------------

int BuildingFloorModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the root has rows, as Qt expects of a list model.
    return parent.isValid() ? 0 : int(m_floors.size());
}

QVariant BuildingFloorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_floors.size())
        return {};
    const Floor& floor = m_floors[index.row()];
    const AppStrings strings = stringsOf();
    switch (role) {
    case TitleRole:
        return ApartmentPresentation::floorTitle(floor.label, strings);
    case LabelRole:
        return floor.label;
    case SubtitleRole:
        // Counts the apartments listed on the card, so during a search it is the number of matches
        // on that floor.
        return strings.buildingsFloorApartments().arg(floor.apartments.size());
    case ApartmentsRole:
        return floor.apartments;
    case ExpandedRole:
        return !m_collapsed.contains(floor.label);
    case FootageRole:
        return floor.anyFootage;
    default:
        return {};
    }
}

// The names QML delegates bind to; a new role needs an entry here as well as a case in data().
QHash<int, QByteArray> BuildingFloorModel::roleNames() const
{
    return {{TitleRole, "title"},           {LabelRole, "label"},       {SubtitleRole, "subtitle"},
            {ApartmentsRole, "apartments"}, {ExpandedRole, "expanded"}, {FootageRole, "anyFootage"}};
}

// Replaces every card at once. m_collapsed is left alone and is keyed by label, not row, so a
// floor that moves or returns after a search keeps its state.
void BuildingFloorModel::reset(QList<Floor> floors)
{
    beginResetModel();
    m_floors = std::move(floors);
    endResetModel();
}

void BuildingFloorModel::toggle(int row)
{
    if (row < 0 || row >= m_floors.size())
        return;
    const QString& label = m_floors[row].label;
    // remove returns true when the label was in the set, so one call both tests for a collapsed
    // card and expands it; otherwise the insert collapses it.
    if (!m_collapsed.remove(label))
        m_collapsed.insert(label);
    emit dataChanged(index(row), index(row), {ExpandedRole});
}

// ---- page -----------------------------------------------------------------------------------

BuildingsPageState::BuildingsPageState(QObject* parent)
    : PageState(parent), m_cloud(BuildingsCloud::workspace()), m_floors(this)
{
}

// Defined here, where OrganizationRealtimeWatch is a complete type; the header only declares it,
// and the unique_ptr needs the full type to delete it.
BuildingsPageState::~BuildingsPageState() = default;

void BuildingsPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The watch calls load directly, and it starts before the first load so that a change arriving
    // during that load can already bring another. Its timers are handed over here, so setting them
    // later has no effect on it.
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        WatchedTables, OrganizationRealtimeWatch::reloadOf(this, &BuildingsPageState::load), m_watchTimers);
    m_watch->start();
    reload();
}

void BuildingsPageState::setSearch(const QString& search)
{
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    // Filters the directory in memory; typing starts no load.
    rebuildFloors();
}

QString BuildingsPageState::summary() const
{
    return stringsOf()
        .buildingsSummary()
        .arg(m_directory.apartments.size())
        .arg(m_directory.residents.size());
}

QVariantList BuildingsPageState::unitTypes() const
{
    return ApartmentPresentation::unitTypeChoices(stringsOf());
}

// Starts a load and drops its task, for callers such as QML that do not wait for the end.
void BuildingsPageState::reload()
{
    load();
}

QCoro::Task<void> BuildingsPageState::load()
{
    // The lambda below uses these locals only, never the page's members. They live in this
    // coroutine's frame, so they last as long as the awaited work.
    const Source source = m_source;
    const BuildingsCloud cloud = m_cloud;
    BuildingDirectory directory;
    // Failing, the local stores themselves could not be read: the page keeps what it shows.
    const PageWork how{.busy = !m_applied, .asNotice = true, .newest = true};
    // The result lands in the local directory first, so the page's data changes only in apply,
    // after work has returned true.
    const bool loaded = co_await work(
        [&]() -> QCoro::Task<void> {
            // Not a conditional expression: g++ 12 evaluates both of its sides inside a coroutine.
            if (source)
                directory = co_await source();
            else
                directory = co_await fetchDirectory(cloud);
        },
        how);
    if (!loaded)
        co_return; // gone, failed, or a later load owns the screen; this one's local writes stay
    apply(std::move(directory));
}

// The order matters: rebuildFloors reads m_directory and m_occupants, so both are filled before
// it. directoryChanged comes last, when totals and cards already agree.
void BuildingsPageState::apply(BuildingDirectory directory)
{
    m_directory = std::move(directory);
    // Counts only: a building's residents are thousands, and the page shows how many live where.
    m_occupants.clear();
    // Only occupied residents create an entry, so a key's presence means at least one. Two
    // occupied residents in 1205 give 1205 → 2; any other status adds nothing.
    for (const Resident& resident : std::as_const(m_directory.residents)) {
        if (resident.status == Resident::Occupied)
            ++m_occupants[resident.apartmentNumber];
    }
    // Counts apartments, not people, and only listed ones, so vacantCount cannot fall below zero.
    // With 0301, 0402 and 1205 listed and occupied residents in 1205, 1205 and 0301, two are
    // occupied and one is vacant.
    m_occupiedCount = int(std::count_if(m_directory.apartments.begin(), m_directory.apartments.end(),
                                        [&](const QString& number) { return m_occupants.contains(number); }));
    m_applied = true;
    rebuildFloors();
    emit directoryChanged();
}

// Groups the matching apartments by floor label in one pass, then sorts the floors. Apartments
// keep the directory's order within their floor, and a floor without a match gets no card.
void BuildingsPageState::rebuildFloors()
{
    const AppStrings strings = stringsOf();
    const QString query = m_search.toLower();
    QMap<QString, int> floorIndex; // label → position in floors, before sorting
    QList<BuildingFloorModel::Floor> floors;
    int matches = 0;
    for (const QString& number : std::as_const(m_directory.apartments)) {
        // Matches anywhere in the number, ignoring case: "12" finds both 1205 and 0312. An empty
        // search lets everything through.
        if (!query.isEmpty() && !number.toLower().contains(query))
            continue;
        ++matches;
        const QString label = apartmentFloor(number);
        auto found = floorIndex.find(label);
        if (found == floorIndex.end()) {
            // The size before the append is the new floor's position: the first floor met gets 0,
            // the second 1.
            found = floorIndex.insert(label, int(floors.size()));
            floors.append({label, {}});
        }
        const int residents = m_occupants.value(number);
        const QString type = m_directory.unitTypes.value(number, QStringLiteral("Studio"));
        const auto& style = ApartmentPresentation::styleOf(type);
        // Looked up with constFind so that a missing footage stays distinct from a stored zero.
        const auto footage = m_directory.squareFootages.constFind(number);
        const bool hasFootage = footage != m_directory.squareFootages.constEnd();
        // Taken after the append above, which may move the list's elements and would leave an
        // earlier reference dangling.
        BuildingFloorModel::Floor& floor = floors[*found];
        floor.anyFootage = floor.anyFootage || hasFootage;
        floor.apartments.append(QVariantMap{
            {QStringLiteral("number"), number},
            {QStringLiteral("title"), strings.apartmentNumbered().arg(number)},
            {QStringLiteral("occupied"), residents > 0},
            {QStringLiteral("occupancy"),
             residents > 0 ? ApartmentPresentation::residentCount(residents, strings) : strings.vacant()},
            {QStringLiteral("typeColor"), style.color},
            {QStringLiteral("shortType"), style.shortLabel},
            {QStringLiteral("squareFootage"),
             hasFootage ? ApartmentPresentation::squareFeetText(*footage, strings) : QString()},
        });
    }
    // Positions in floorIndex no longer fit after this, so it must follow the grouping loop.
    std::stable_sort(floors.begin(), floors.end(), [](const auto& a, const auto& b) {
        return compareApartmentFloors(a.label, b.label) < 0;
    });
    // Resetting the model sends its own signals before m_matchCount is updated; readers of the
    // count should go by floorsChanged.
    m_floors.reset(std::move(floors));
    m_matchCount = matches;
    emit floorsChanged();
}

QList<Resident> BuildingsPageState::residentsFor(const QString& number) const
{
    QList<Resident> occupants;
    for (const Resident& resident : std::as_const(m_directory.residents)) {
        // The same status test as in apply, so the list's length equals the occupant count shown
        // on the apartment's card.
        if (resident.apartmentNumber == number && resident.status == Resident::Occupied)
            occupants.append(resident);
    }
    return occupants;
}

QVariantList BuildingsPageState::residentsOf(const QString& number) const
{
    QVariantList list;
    for (const Resident& resident : residentsFor(number))
        list.append(resident.toJson().toVariantMap());
    return list;
}

QString BuildingsPageState::shownInspectionType(const QString& stored)
{
    return InspectionTerms::shown(stored);
}

QVariant BuildingsPageState::detailsOf(const QString& number) const
{
    const auto footage = m_directory.squareFootages.constFind(number);
    // The footage is given as plain digits, 1250 as "1250", because saveDetails parses the field
    // again and refuses grouping commas.
    return QVariantMap{{QStringLiteral("type"), m_directory.unitTypes.value(number, QStringLiteral("Other"))},
                       {QStringLiteral("squareFootage"), footage == m_directory.squareFootages.constEnd()
                                                             ? QString()
                                                             : QString::number(*footage)}};
}

void BuildingsPageState::saveDetails(const QString& number, const QString& type, const QString& squareFootage)
{
    runSaveDetails(number, type, squareFootage);
}

// Parameters are taken by value, since the coroutine outlives the call that started it.
QCoro::Task<void> BuildingsPageState::runSaveDetails(QString number, QString type, QString squareFootage)
{
    const QString failed = stringsOf().apartmentDetailsFailed();
    const QString footageText = squareFootage.trimmed();
    // An empty field gives none and passes as a removal; "850" gives 850. "1,250" gives none from
    // a filled field, and "0" and "-5" are not positive, so these three end in the notice before
    // anything is written.
    const std::optional<qint64> footage = ApartmentPresentation::parseWholeNumber(footageText);
    // Only an empty field removes the footage: other text keeps the stored value.
    if ((!footageText.isEmpty() && !footage) || (footage && *footage <= 0)) {
        showNotice(failed);
        co_return;
    }
    const QString chosen = type.isEmpty() ? QStringLiteral("Other") : type;
    const BuildingsCloud cloud = m_cloud;
    const PageWork how{
        .busy = false, .asNotice = true, .describe = [&failed](const std::exception&) { return failed; }};
    // A false result means no load follows. The lambda and describe refer to locals of this frame,
    // which stays alive while work is awaited.
    if (!co_await work([&]() -> QCoro::Task<void> { co_await writeDetails(cloud, number, chosen, footage); },
                       how))
        co_return;
    // The save does not touch m_directory, so the cards and detailsOf show the new values only
    // after this load.
    co_await load();
}

QCoro::Task<void> BuildingsPageState::saveNewApartment(QString number, QString type,
                                                       std::optional<qint64> squareFootage)
{
    // Copied: the dialog's save may outlive the page.
    const BuildingsCloud cloud = m_cloud;
    // Does not go through work, so exceptions reach the awaiting caller and no notice is shown
    // here.
    if (SaasRuntime::cloudReady()) {
        // Unlike writeDetails, which skips a missing cloud function, this throws: going on would
        // leave an apartment that exists only in the local stores while the cloud is ready.
        if (!cloud.createApartment)
            throw AppError::state(QStringLiteral("Cloud workspace is not connected."));
        co_await cloud.createApartment(number, type, squareFootage);
    }
    co_await BuildingService().addApartment(number);
    co_await ApartmentTypeService().setMetadata(number, squareFootage, type);
}

void BuildingsPageState::apartmentAdded()
{
    // An old filter could hide the new apartment: with "03" still typed, 1205 would not appear.
    // Clearing it regroups the old directory at once, and the reload then brings in the new entry.
    setSearch(QString());
    reload();
}
