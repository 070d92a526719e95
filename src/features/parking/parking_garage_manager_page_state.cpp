/*
 * Runs the garage page for one building at a time. The rows of that building sit in one snapshot,
 * and the cards, counts and resident choices are worked out from it when asked for. A load or a
 * change reads a fresh snapshot into a local; only after work() reports success does showGarage()
 * swap it in and emit listsChanged. Writes to spaces and assignments go through changeGarage(),
 * which needs scope(), so they start only once the building shown has been read. The coroutines
 * take their arguments by value, as the caller's strings may be gone when they resume.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/directory/property_settings_service.h"
#include "core/localization/app_strings.h"
#include "core/parking/parking_report_pdf.h"
#include "core/parking/parking_rules.h"
#include "core/parking/supabase_parking_repository.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/json_text.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QPointer>
#include <QStringList>

namespace {

// Ids are held and compared as text, so a row's id goes through here before it is matched with a
// chosen building.
QString parkingId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

// Keeps the order of the rows, which load() relies on when it takes the first as the default
// building. Anything that is not an object is dropped, since toObject() would turn it into an
// empty row.
QJsonArray parkingObjects(const QJsonArray& rows)
{
    QJsonArray objects;
    for (const QJsonValue& v : rows) {
        if (v.isObject())
            objects.append(v);
    }
    return objects;
}

// The keys of ParkingGarageManagerPageState::spaceCard(); an available space's card has the first
// seven.
const QByteArrayList SpaceCardRoles{
    "id",          "label",        "accessible",   "nearEntrance",  "assigned",    "status",
    "statusColor", "assignmentId", "residentLine", "vehicleSwatch", "vehicleLine", "vehicleEntered",
    "plateLine",   "requestLine",  "mismatch",     "accessNote",    "documents"};

} // namespace

// The panels are members and also have the page as their QObject parent. Members are destroyed
// before the QObject base, and each takes itself off the parent's list of children as it goes, so
// the page does not delete them a second time.
ParkingGarageManagerPageState::ParkingGarageManagerPageState(QObject* parent)
    : PageState(parent), m_documents(*this), m_plan(*this)
{
    const auto lists = &ParkingGarageManagerPageState::listsChanged;
    // The rows come from functions and the signal says when they are out of date, so code that
    // alters m_buildings or m_garage must emit listsChanged for these lists to follow.
    m_buildingModel =
        RowListModel::following(this, lists, {"value", "label"}, [this] { return buildingChoices(); });
    m_spaceCardModel = RowListModel::following(this, lists, SpaceCardRoles, [this] { return spaceCards(); });
    m_residentChoiceModel =
        RowListModel::following(this, lists, {"value", "label"}, [this] { return residentChoices(); });
    // The colours depend on no row read, so this model is not tied to listsChanged.
    m_vehicleColorModel = new RowListModel(
        {"value", "label", "swatch"}, [this] { return vehicleColors(); }, this);
    // The panels' work is the page's: one busy holds every control, one error line tells the
    // latest failure, one notice bar shows their notices.
    for (PageState* panel : {static_cast<PageState*>(&m_documents), static_cast<PageState*>(&m_plan)}) {
        // Either panel's signal looks at both panels: if the documents finish while the plan is
        // still working, the page stays held.
        connect(panel, &PageState::busyChanged, this, [this] {
            if (m_documents.busy() || m_plan.busy())
                holdBusy();
            else
                releaseBusy();
        });
        // The error is copied as it stands, so a panel whose error becomes empty passes that on
        // too.
        connect(panel, &PageState::errorChanged, this, [this, panel] { setError(panel->error()); });
        connect(panel, &PageState::notice, this, &PageState::notice);
    }
}

ParkingGarageManagerPageState::~ParkingGarageManagerPageState() = default;

void ParkingGarageManagerPageState::setCanManage(bool value)
{
    if (m_canManage == value)
        return;
    m_canManage = value;
    emit canManageChanged();
}

void ParkingGarageManagerPageState::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
}

// The instant is turned into local time before the date is taken, as the two dates can differ:
// 23:30 UTC is already the next day at UTC+2.
QDate ParkingGarageManagerPageState::today() const
{
    return Environment::current().clock().now().toLocalTime().date();
}

std::optional<GarageScope> ParkingGarageManagerPageState::scope() const
{
    // Until the building shown is read, what the page holds is another building's.
    if (!shownHolds())
        return std::nullopt;
    return buildingScope();
}

// The scope holds its own copies, so a change keeps its target when another building is chosen
// meanwhile. m_organizationId is set by load() alone; until a load has found an organization there
// is no scope.
std::optional<GarageScope> ParkingGarageManagerPageState::buildingScope() const
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        return std::nullopt;
    return GarageScope{*cloud, *m_organizationId, *m_selectedBuildingId};
}

QVariantList ParkingGarageManagerPageState::buildingChoices() const
{
    QVariantList choices;
    for (const QJsonValue& v : m_buildings) {
        const QJsonObject b = v.toObject();
        choices.append(QVariantMap{{QStringLiteral("value"), parkingId(b)},
                                   {QStringLiteral("label"), jsonText(b.value(QStringLiteral("name")))}});
    }
    return choices;
}

QString ParkingGarageManagerPageState::spacesLine() const
{
    return stringsOf().parkSpacesCount().arg(m_garage.spaces().size());
}

QString ParkingGarageManagerPageState::availableLine() const
{
    return stringsOf().parkAvailableCount().arg(availableCount());
}

QString ParkingGarageManagerPageState::assignedLine() const
{
    // Every active assignment read, also one whose space is no longer active.
    return stringsOf().parkAssignedCount().arg(m_garage.assignments().size());
}

QVariantList ParkingGarageManagerPageState::spaceCards() const
{
    QVariantList cards;
    for (const QJsonValue& v : m_garage.spaces())
        cards.append(spaceCard(v.toObject()));
    return cards;
}

// The status speaks of the documents only; a request the space does not meet shows in mismatch and
// leaves the status as it is. A key added here needs its name in SpaceCardRoles too.
QVariantMap ParkingGarageManagerPageState::spaceCard(const QJsonObject& space) const
{
    using namespace ParkingRules;
    const AppStrings s = stringsOf();
    const QString spaceId = parkingId(space);
    const bool accessible = isTrue(space, QStringLiteral("is_accessible"));
    const bool nearEntrance = isTrue(space, QStringLiteral("near_entrance"));
    QVariantMap card{{QStringLiteral("id"), spaceId},
                     {QStringLiteral("label"), jsonText(space.value(QStringLiteral("label")))},
                     {QStringLiteral("accessible"), accessible},
                     {QStringLiteral("nearEntrance"), nearEntrance}};
    const std::optional<QJsonObject> assignment = m_garage.assignmentOf(spaceId);
    card.insert(QStringLiteral("assigned"), assignment.has_value());
    if (!assignment) {
        card.insert(QStringLiteral("status"), s.parkStatusAvailable());
        card.insert(QStringLiteral("statusColor"), AvailableColor);
        return card;
    }
    const QJsonObject& a = *assignment;
    const QString assignmentId = parkingId(a);
    // Taken once for the card, so that its documents are judged against the same day even when
    // midnight passes in between.
    const QDate day = today();
    QVariantList documents;
    bool allCurrent = true;
    for (const DocumentType& type : documentTypes()) {
        const std::optional<QJsonObject> doc = m_garage.latestDocument(assignmentId, type.key);
        const DocStatus status = docStatus(doc, day);
        // One type that is not current settles the flag for the card: current, not current,
        // current gives true, false, false.
        allCurrent = allCurrent && status == DocStatus::Current;
        // The type holds a pointer to a member function of AppStrings, called here on s, so the
        // label comes from the strings in use now.
        const QString label = (s.*type.label)();
        const QString expires = doc ? jsonText(doc->value(QStringLiteral("expires_on"))) : QString();
        // A type without a document still gets its entry, with documentId and expiry empty and the
        // tips filled in as usual.
        documents.append(QVariantMap{
            {QStringLiteral("type"), type.key},
            {QStringLiteral("label"), label},
            {QStringLiteral("status"), statusLabel(status)},
            {QStringLiteral("statusColor"), statusColor(status)},
            {QStringLiteral("documentId"), doc ? parkingId(*doc) : QString()},
            {QStringLiteral("expiry"), expires.isEmpty() ? QString() : s.parkExpiry().arg(expires)},
            {QStringLiteral("downloadTip"), s.parkDownloadTip().arg(label)},
            {QStringLiteral("uploadTip"), s.parkUploadTip().arg(label)},
            {QStringLiteral("photoTip"), s.parkPhotoTip().arg(label)},
        });
    }
    card.insert(QStringLiteral("status"), allCurrent ? s.parkStatusCurrent() : s.parkStatusAttention());
    card.insert(QStringLiteral("statusColor"), allCurrent ? CurrentColor : AttentionColor);
    card.insert(QStringLiteral("assignmentId"), assignmentId);

    const std::optional<QJsonObject> resident =
        m_garage.resident(jsonText(a.value(QStringLiteral("resident_id"))));
    // A resident who is not among the rows read, or whose name is empty, is shown under the
    // general resident label.
    QString who = resident ? jsonText(resident->value(QStringLiteral("name"))) : QString();
    if (who.isEmpty())
        who = s.amResidentLabel();
    const QString apartment = m_garage.apartmentNumber(a.value(QStringLiteral("apartment_id")));
    // Both texts go into one arg() call, which fills the places in a single pass. With chained
    // calls a name containing %1 would itself be taken for a place to fill.
    card.insert(QStringLiteral("residentLine"),
                apartment.isEmpty() ? who : s.parkWithApartment().arg(who, apartment));

    const QString color = jsonText(a.value(QStringLiteral("vehicle_color")));
    const QString model = jsonText(a.value(QStringLiteral("vehicle_model"))).trimmed();
    const QString plate = jsonText(a.value(QStringLiteral("vehicle_plate"))).trimmed();
    card.insert(QStringLiteral("vehicleSwatch"), swatchOf(color));
    card.insert(QStringLiteral("vehicleLine"), model.isEmpty() ? s.parkNoVehicle() : model);
    // The model alone decides whether a vehicle counts as entered. With a plate on record but a
    // blank model this is false, while the plate line still shows the plate.
    card.insert(QStringLiteral("vehicleEntered"), !model.isEmpty());
    card.insert(QStringLiteral("plateLine"),
                s.parkPlateLine().arg(plate.isEmpty() ? s.parkNotEntered() : plate,
                                      color.isEmpty() ? s.parkNotEntered() : vehicleColorShown(color, s)));

    const bool needsAccessible = isTrue(a, QStringLiteral("needs_accessible_space"));
    const bool needsNear = isTrue(a, QStringLiteral("needs_near_entrance"));
    QStringList requests;
    if (needsAccessible)
        requests.append(s.parkAccessibleRequested());
    if (needsNear)
        requests.append(s.parkNearRequested());
    // Two requests are joined by the dot, one stands alone, and none gives an empty line.
    card.insert(QStringLiteral("requestLine"), requests.join(QStringLiteral(" · ")));
    // Each request is held against its own feature: a resident who needs an accessible space and
    // has one that is only near the entrance is a mismatch. A feature nobody asked for does not
    // count.
    card.insert(QStringLiteral("mismatch"), (needsAccessible && !accessible) || (needsNear && !nearEntrance));
    const QString note = jsonText(a.value(QStringLiteral("accommodation_notes"))).trimmed();
    card.insert(QStringLiteral("accessNote"), note.isEmpty() ? QString() : s.parkAccessNote().arg(note));
    card.insert(QStringLiteral("documents"), documents);
    return card;
}

// Nothing is filtered here: a resident in the snapshot is offered whether or not an assignment
// already names them. The value is the id that assignSpace() expects back as residentId.
QVariantList ParkingGarageManagerPageState::residentChoices() const
{
    QVariantList choices;
    for (const QJsonValue& v : m_garage.residents()) {
        const QJsonObject r = v.toObject();
        const QString name = jsonText(r.value(QStringLiteral("name")));
        const QString apartment = m_garage.apartmentNumber(r.value(QStringLiteral("apartment_id")));
        choices.append(
            QVariantMap{{QStringLiteral("value"), parkingId(r)},
                        {QStringLiteral("label"),
                         apartment.isEmpty() ? name : stringsOf().parkWithApartment().arg(name, apartment)}});
    }
    return choices;
}

// The value is the colour's own name, which the dialogs hand back for saving; the label is only
// what the user reads.
QVariantList ParkingGarageManagerPageState::vehicleColors() const
{
    const AppStrings s = stringsOf();
    QVariantList colors;
    for (const ParkingRules::VehicleColor& c : ParkingRules::vehicleColors())
        colors.append(QVariantMap{{QStringLiteral("value"), c.name},
                                  {QStringLiteral("label"), (s.*c.label)()},
                                  {QStringLiteral("swatch"), c.swatch}});
    return colors;
}

void ParkingGarageManagerPageState::savePdf()
{
    // A click while other work is under way is dropped, not queued.
    if (!busy())
        runSavePdf();
}

QCoro::Task<void> ParkingGarageManagerPageState::runSavePdf()
{
    // While the chosen building is still being read there are no rows of it to report.
    if (!shownHolds())
        co_return;
    const AppStrings s = stringsOf();
    // Gathered before the first co_await, together with the time of the report, so the report is
    // of the building selected at the click.
    ParkingReportInput input{m_buildings,
                             m_selectedBuildingId,
                             m_garage.spaces(),
                             m_garage.assignments(),
                             m_garage.apartments(),
                             m_garage.residents(),
                             m_garage.documents(),
                             m_garage.planBytes(),
                             m_garage.planAspectRatio(),
                             Environment::current().clock().now().toLocalTime()};
    const PdfSave words{.title = s.parkReportSaveTitle(),
                        .suggestedName = ParkingReportPdf::FileName,
                        .failed = s.parkReportFailed()};
    // The lambda refers to input and moves out of it, so it can run only once and only while this
    // coroutine is alive. Awaiting saveDocument() right here keeps it so.
    const auto building = [&]() -> QCoro::Task<QByteArray> {
        co_return co_await ParkingReportPdf::build(std::move(input));
    };
    const std::optional<QString> written = co_await saveDocument(words, building);
    // A value means the page is still there; none was written when the dialog was cancelled.
    if (written)
        showNotice(s.parkReportSaved());
}

// The task load() returns is dropped on purpose-free terms: a QCoro task starts at the call and
// runs on without its Task object.
void ParkingGarageManagerPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

void ParkingGarageManagerPageState::refresh()
{
    // Reads run with busy off, so busy alone would let a second refresh through during a load.
    if (busy() || m_loading)
        return;
    load();
}

// The snapshot is replaced before the panel and the lists are told; told earlier, the lists would
// be filled from the old rows again.
void ParkingGarageManagerPageState::showGarage(GarageSnapshot garage)
{
    m_garage = std::move(garage);
    m_plan.garageShown();
    emit listsChanged();
}

// An empty snapshot takes the same way as one that was read, so the plan panel and the lists hear
// of it too.
void ParkingGarageManagerPageState::clearBuilding()
{
    showGarage(GarageSnapshot());
}

void ParkingGarageManagerPageState::dropShown()
{
    clearBuilding();
}

// The page and both panels each keep track of their own work, so all three must be told. A panel
// left out could still hand the page the rows of the building before.
void ParkingGarageManagerPageState::buildingChosen()
{
    choiceChanged();
    m_documents.buildingChanged();
    m_plan.buildingChanged();
}

// Reads the building list and then one building, both into locals. The members holding the rows
// are set only after work() has succeeded, so a failed read does not leave a new list beside an
// old garage.
QCoro::Task<void> ParkingGarageManagerPageState::load()
{
    // The wait for the organization happens outside work(), and the page may be destroyed during
    // it. The pointer is then null and no member may be touched.
    QPointer<ParkingGarageManagerPageState> self(this);
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    if (!self)
        co_return;
    if (!cloud || !organization || organization->isEmpty()) {
        // m_loading starts out true, so without this a first load that finds no cloud would leave
        // the page loading for good.
        setLoading(false);
        setError(stringsOf().parkNoCloud());
        co_return;
    }
    setLoading(true);
    clearError();
    m_organizationId = *organization;
    // The step uses this copy, so the building list and the garage are read for the same
    // organization even if the member changes in between.
    const QString org = *organization;
    const std::optional<QString> kept = m_selectedBuildingId;
    QJsonArray buildings;
    std::optional<QString> selected;
    GarageSnapshot garage;
    const auto step = [&]() -> QCoro::Task<void> {
        buildings = parkingObjects(co_await cloud->buildings(org));
        // The building already chosen is kept while the list still has it. With b2 chosen, the
        // list b3, b2, b1 keeps b2; the list b3, b1 falls back to b3. An empty list leaves
        // selected unset and no garage is read.
        for (const QJsonValue& v : buildings) {
            if (kept && parkingId(v.toObject()) == *kept)
                selected = kept;
        }
        if (!selected && !buildings.isEmpty())
            selected = parkingId(buildings.first().toObject());
        if (selected)
            garage = co_await GarageSnapshot::read(*cloud, org, *selected);
    };
    // Loading is the flag of a read, so busy stays off. The ended callback takes loading back
    // whatever the outcome it is passed.
    const PageWork how{.busy = false,
                       .failure = stringsOf().parkLoadFailed(),
                       .ended = [this](bool) { setLoading(false); },
                       .newest = true};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    m_buildings = buildings;
    // Compared with the member, not with kept, as the member may have changed during the reads.
    // Going from no building to the first one counts as a choice; a refresh that stays on the same
    // building does not disturb the panels.
    if (m_selectedBuildingId != selected)
        buildingChosen();
    m_selectedBuildingId = selected;
    // The read was of the building now chosen, whichever was chosen before it.
    readShown();
    // Both ways end in showGarage(), whose listsChanged also brings out the new building list and
    // selection.
    if (selected)
        showGarage(std::move(garage));
    else
        clearBuilding();
}

void ParkingGarageManagerPageState::chooseBuilding(const QString& buildingId)
{
    // A change under way re-reads its own building: the list waits for it.
    if (buildingId.isEmpty() || m_selectedBuildingId == buildingId || busy())
        return;
    loadSelected(buildingId);
}

// Unlike load(), this moves the selection first and reads afterwards, so the page names the new
// building while its rows are still on their way.
QCoro::Task<void> ParkingGarageManagerPageState::loadSelected(QString buildingId)
{
    m_selectedBuildingId = buildingId;
    buildingChosen();
    setLoading(true);
    // Shows the new selection at once; the rows follow with the signal from showGarage().
    emit listsChanged();
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId) {
        setLoading(false);
        co_return;
    }
    const QString org = *m_organizationId;
    GarageSnapshot garage;
    const auto step = [&]() -> QCoro::Task<void> {
        garage = co_await GarageSnapshot::read(*cloud, org, buildingId);
    };
    // The error line stays: choosing a building does not clear it.
    const PageWork how{.busy = false,
                       .failure = stringsOf().parkLoadFailed(),
                       .keepError = true,
                       .ended = [this](bool) { setLoading(false); },
                       .newest = true};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    showGarage(std::move(garage));
}

// Refers to fn for as long as the work runs, so a caller must await this while its lambda lives.
// No busy flag is named here, in contrast to the reads, which turn it off.
template <typename Fn> QCoro::Task<bool> ParkingGarageManagerPageState::change(const Fn& fn, bool forBuilding)
{
    const PageWork how{.failure = stringsOf().parkUpdateFailed(), .forChoice = forBuilding};
    co_return co_await work(fn, how);
}

// Shows what the cloud holds after the write, not what was sent. False means nothing new was
// shown: either there was no scope and the write was not called, or change() gave false, which can
// also happen after the write went through, when the read that follows it fails.
template <typename Fn> QCoro::Task<bool> ParkingGarageManagerPageState::changeGarage(const Fn& write)
{
    // Taken once for the write and the read, so both go to the same building even if the choice
    // changes between them.
    const std::optional<GarageScope> where = scope();
    if (!where)
        co_return false;
    GarageSnapshot garage;
    const auto step = writeThenRead(write, *where, garage);
    if (!co_await change(step))
        co_return false;
    showGarage(std::move(garage));
    co_return true;
}

void ParkingGarageManagerPageState::addSpace(const QString& label, bool accessible, bool nearEntrance)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return;
    runAddSpace(trimmed, accessible, nearEntrance);
}

// The order is counted from the snapshot before the write: 12 spaces shown give 13. If the
// building is not read yet, changeGarage() turns the call away, so a count from an empty snapshot
// is not written.
QCoro::Task<void> ParkingGarageManagerPageState::runAddSpace(QString label, bool accessible,
                                                             bool nearEntrance)
{
    // One above the spaces shown: with spaces numbered 1 to N the new one is listed first.
    const int order = int(m_garage.spaces().size()) + 1;
    // Captures by reference, which holds because label, the flags and order live in this coroutine
    // until changeGarage() is done. The other writes below rely on the same.
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        co_await cloud.addSpace(org, building, label, accessible, nearEntrance, order);
    };
    co_await changeGarage(write);
}

// Looked up in the rows at each call, so it gives the new name after a rename. An id that is not
// in the list gives an empty string.
QString ParkingGarageManagerPageState::selectedBuildingName() const
{
    if (!m_selectedBuildingId)
        return {};
    const auto row = ParkingRules::rowById(m_buildings, *m_selectedBuildingId);
    return row ? jsonText(row->value(QStringLiteral("name"))) : QString();
}

void ParkingGarageManagerPageState::renameBuilding(const QString& name)
{
    runRename(name.trimmed());
}

// Works on m_buildings instead of the snapshot: after the write the new name is put into the list
// held here.
QCoro::Task<void> ParkingGarageManagerPageState::runRename(QString name)
{
    // The building's own name, not what a read of it brought: no read of it needed.
    const std::optional<GarageScope> where = buildingScope();
    if (!where)
        co_return;
    const QString building = where->buildingId;
    const auto row = ParkingRules::rowById(m_buildings, building);
    // An unknown building, an empty name or an unchanged one ends here without a write or a
    // message. The call to first() below depends on this check, since a row found means the list
    // is not empty.
    if (!row || name.isEmpty() || name == jsonText(row->value(QStringLiteral("name"))))
        co_return;
    // The newest building is the one the property settings describe.
    const bool newest = parkingId(m_buildings.first().toObject()) == building;
    const QString refused = stringsOf().parkBuildingRefused();
    const auto step = [&]() -> QCoro::Task<void> {
        co_await where->cloud.renameBuilding(where->organizationId, building, name, refused);
        // Comes after the building's own row, so an error thrown by that write leaves the settings
        // untouched. They are loaded afresh so that the save starts from what is stored now.
        if (newest) {
            PropertySettingsService settings;
            const PropertySettings current = co_await settings.load();
            co_await settings.save(current.copyWith(name));
        }
    };
    // The new name goes to the building's own row, whichever building is shown by then.
    if (!co_await change(step, false))
        co_return;
    // Searched again by id because a load may have replaced the list during the write; if the
    // building is gone, nothing changes. at() gives a copy, so the altered row has to be put back
    // with replace().
    for (qsizetype i = 0; i < m_buildings.size(); ++i) {
        QJsonObject b = m_buildings.at(i).toObject();
        if (parkingId(b) == building) {
            b.insert(QStringLiteral("name"), name);
            m_buildings.replace(i, b);
        }
    }
    // Emitted by hand, as a rename does not pass through showGarage().
    emit listsChanged();
    showNotice(stringsOf().parkBuildingRenamed());
}

void ParkingGarageManagerPageState::assignSpace(const QString& spaceId, const QVariantMap& draft)
{
    if (draft.value(QStringLiteral("residentId")).toString().isEmpty())
        return;
    runAssign(spaceId, draft);
}

// The resident is looked up among the rows read, so an id that is not there assigns nothing, and
// the apartment comes from the resident's row, not from the draft.
QCoro::Task<void> ParkingGarageManagerPageState::runAssign(QString spaceId, QVariantMap draft)
{
    // Asked here as well as in changeGarage(), so that the resident is not looked up before the
    // building shown is read.
    if (!scope())
        co_return;
    const auto resident = m_garage.resident(draft.value(QStringLiteral("residentId")).toString());
    if (!resident)
        co_return;
    NewParkingAssignment assignment;
    assignment.spaceId = spaceId;
    assignment.residentId = parkingId(*resident);
    assignment.apartmentId = resident->value(QStringLiteral("apartment_id"));
    assignment.needsAccessibleSpace = draft.value(QStringLiteral("needsAccessible")).toBool();
    assignment.needsNearEntrance = draft.value(QStringLiteral("needsNearEntrance")).toBool();
    assignment.accommodationNotes = draft.value(QStringLiteral("note")).toString().trimmed();
    assignment.vehicleModel = draft.value(QStringLiteral("model")).toString().trimmed();
    // Plates are sent in one form: " ab 123 " becomes "AB 123", with the inner space kept.
    assignment.vehiclePlate = draft.value(QStringLiteral("plate")).toString().trimmed().toUpper();
    const QString color = draft.value(QStringLiteral("color")).toString();
    // An unknown colour is sent as an empty string and does not stop the assignment.
    assignment.vehicleColor = ParkingRules::isVehicleColor(color) ? color : QString();
    const QJsonValue by = ParkingPanelState::signedInUserId();
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        co_await cloud.assign(org, building, assignment, by);
    };
    co_await changeGarage(write);
}

// An id without an assignment gives three empty fields. A stored colour outside the list comes
// back empty, so saving the dialog unchanged sends an empty colour.
QVariantMap ParkingGarageManagerPageState::vehicleFields(const QString& assignmentId) const
{
    const auto a = m_garage.assignment(assignmentId);
    const QString color = a ? jsonText(a->value(QStringLiteral("vehicle_color"))) : QString();
    return {{QStringLiteral("model"), a ? jsonText(a->value(QStringLiteral("vehicle_model"))) : QString()},
            {QStringLiteral("plate"), a ? jsonText(a->value(QStringLiteral("vehicle_plate"))) : QString()},
            {QStringLiteral("color"), ParkingRules::isVehicleColor(color) ? color : QString()}};
}

// Brings the fields into the same form as runAssign() does. An empty model is let through; a card
// counts that as no vehicle entered.
void ParkingGarageManagerPageState::saveVehicle(const QString& assignmentId, const QString& model,
                                                const QString& plate, const QString& color)
{
    runSaveVehicle(assignmentId, model.trimmed(), plate.trimmed().toUpper(),
                   ParkingRules::isVehicleColor(color) ? color : QString());
}

QCoro::Task<void> ParkingGarageManagerPageState::runSaveVehicle(QString assignmentId, QString model,
                                                                QString plate, QString color)
{
    const QString refused = stringsOf().parkVehicleRefused();
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        co_await cloud.updateVehicle(org, building, assignmentId, model, plate, color, refused);
    };
    co_await changeGarage(write);
}

void ParkingGarageManagerPageState::endAssignment(const QString& assignmentId)
{
    runEndAssignment(assignmentId);
}

QCoro::Task<void> ParkingGarageManagerPageState::runEndAssignment(QString assignmentId)
{
    // Fixed before the write begins and given in UTC, so it does not depend on the time zone of
    // the computer.
    const QString endedAt = Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
    // Only the assignment's id is needed, but the two unnamed parameters must stay:
    // writeThenRead() calls every write with all three arguments.
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.endAssignment(assignmentId, endedAt);
    };
    co_await changeGarage(write);
}
