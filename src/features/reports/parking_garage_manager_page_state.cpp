/*
 * Runs a parking page for one building at a time. A read collects its rows, drawing and documents
 * in a BuildingContent through readBuilding(), and showBuilding() then puts them in place together
 * under one signal, so the lists belong to the same read. A typical write checks the organization
 * and building, copies their ids, writes, reads the building again inside the same change() and
 * shows the result. Camera and expiry questions are signals to the view, and the coroutine sleeps
 * until the matching answer signal. load() has to set the organization and the building before
 * those writes do anything.
 */
#include "features/reports/parking_garage_manager_page_state.h"

#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_strings.h"
#include "core/parking/parking_rules.h"
#include "core/parking/supabase_parking_repository.h"
#include "core/pdf/document_file_writer.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "platform/camera/camera_service.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QVideoSink>

#include <qcoro/qcorosignal.h>

namespace {

// A vehicle document is a scan or a phone photo; anything larger is no document.
constexpr qint64 MaxParkingDocumentBytes = 50LL * 1024 * 1024;

QString parkingId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

// Gives JSON null when nobody is signed in or the id is empty, so that the writes carry null and
// not an empty text as the user.
QJsonValue signedInUserId()
{
    const auto session = SaasAuthService().currentSession();
    if (!session || session->user.id.isEmpty())
        return QJsonValue();
    return session->user.id;
}

// Months run from 1 to 12 as in QDate, not from 0 to 11 as in a JavaScript Date. answerExpiry()
// expects the same counting back.
QVariantMap parkingDateMap(const QDate& d)
{
    return {{QStringLiteral("year"), d.year()},
            {QStringLiteral("month"), d.month()},
            {QStringLiteral("day"), d.day()}};
}

// Entries that are not objects would turn into empty rows at the later toObject() calls and be
// counted by the size-based lines such as spacesLine().
QJsonArray parkingObjects(const QJsonArray& rows)
{
    QJsonArray objects;
    for (const QJsonValue& v : rows) {
        if (v.isObject())
            objects.append(v);
    }
    return objects;
}

} // namespace

// Gathers one read apart from the page's members, so that a read failing halfway leaves the lists
// on screen as they were. The plan bytes and their ratio are either both set or both empty.
struct ParkingGarageManagerPageState::BuildingContent {
    ParkingBuildingRows rows;
    QJsonArray documents;
    QByteArray planBytes;
    std::optional<double> planAspectRatio;
};

ParkingGarageManagerPageState::ParkingGarageManagerPageState(QObject* parent) : PageState(parent) {}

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

// Expiry dates are calendar days, so the local date counts. At 23:30 in a zone five hours behind
// UTC, the UTC date would already be tomorrow's.
QDate ParkingGarageManagerPageState::today() const
{
    return Environment::current().clock().now().toLocalTime().date();
}

// The row returned is a copy: a change to it reaches the list only if it is written back, as
// runRename() does.
std::optional<QJsonObject> ParkingGarageManagerPageState::rowById(const QJsonArray& rows,
                                                                  const QString& id) const
{
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        if (parkingId(row) == id)
            return row;
    }
    return std::nullopt;
}

std::optional<QJsonObject> ParkingGarageManagerPageState::assignmentOf(const QString& spaceId) const
{
    for (const QJsonValue& v : m_assignments) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(QStringLiteral("parking_space_id"))) == spaceId)
            return row;
    }
    return std::nullopt;
}

// Takes the first match without comparing dates. Which document counts as the latest therefore
// rests on the order in which m_documents was read, and sorting that list otherwise would change
// the statuses shown.
std::optional<QJsonObject> ParkingGarageManagerPageState::latestDoc(const QString& assignmentId,
                                                                    const QString& typeKey) const
{
    for (const QJsonValue& v : m_documents) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(QStringLiteral("assignment_id"))) == assignmentId &&
            jsonText(row.value(QStringLiteral("document_type"))) == typeKey)
            return row;
    }
    return std::nullopt;
}

// Empty both for a row without an apartment and for an apartment not in the list; callers then
// leave the apartment out of their text.
QString ParkingGarageManagerPageState::apartmentNumber(const QJsonValue& apartmentId) const
{
    const QString id = jsonText(apartmentId);
    if (id.isEmpty())
        return {};
    const auto row = rowById(m_apartments, id);
    return row ? jsonText(row->value(QStringLiteral("apartment_number"))) : QString();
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

// Counts spaces without an assignment instead of subtracting the two sizes, because an assignment
// may belong to a space that is not listed. With 10 spaces and 4 assignments, one of them for an
// unlisted space, 7 are available and not 6.
int ParkingGarageManagerPageState::availableCount() const
{
    int available = 0;
    for (const QJsonValue& v : m_spaces) {
        if (!assignmentOf(parkingId(v.toObject())))
            ++available;
    }
    return available;
}

QString ParkingGarageManagerPageState::spacesLine() const
{
    return stringsOf().parkSpacesCount().arg(m_spaces.size());
}

QString ParkingGarageManagerPageState::availableLine() const
{
    return stringsOf().parkAvailableCount().arg(availableCount());
}

QString ParkingGarageManagerPageState::assignedLine() const
{
    // Every active assignment read, also one whose space is no longer active.
    return stringsOf().parkAssignedCount().arg(m_assignments.size());
}

QVariantList ParkingGarageManagerPageState::spaceCards() const
{
    QVariantList cards;
    for (const QJsonValue& v : m_spaces)
        cards.append(spaceCard(v.toObject()));
    return cards;
}

// A free space returns early with only its basic keys, "assigned" and the status. The resident,
// vehicle and document keys exist only when "assigned" is true, so a reader of the card has to
// look at that first.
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
    const std::optional<QJsonObject> assignment = assignmentOf(spaceId);
    card.insert(QStringLiteral("assigned"), assignment.has_value());
    if (!assignment) {
        card.insert(QStringLiteral("status"), s.parkStatusAvailable());
        card.insert(QStringLiteral("statusColor"), AvailableColor);
        return card;
    }
    const QJsonObject& a = *assignment;
    const QString assignmentId = parkingId(a);
    // Read once, so that the document types of a card are judged for the same day even if midnight
    // passes meanwhile.
    const QDate day = today();
    QVariantList documents;
    // One document type that is not current turns the whole card to attention: two current ones
    // and one expired give attention.
    bool allCurrent = true;
    for (const DocumentType& type : documentTypes()) {
        const std::optional<QJsonObject> doc = latestDoc(assignmentId, type.key);
        const DocStatus status = docStatus(doc, day);
        allCurrent = allCurrent && status == DocStatus::Current;
        // The label is a pointer to a member function of AppStrings, called on s, so the table of
        // types holds no text in a fixed language.
        const QString label = (s.*type.label)();
        const QString expires = doc ? jsonText(doc->value(QStringLiteral("expires_on"))) : QString();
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
        rowById(m_residents, jsonText(a.value(QStringLiteral("resident_id"))));
    // A resident missing from the list, or one without a name, is shown by the general word, so
    // the line is not left blank.
    QString who = resident ? jsonText(resident->value(QStringLiteral("name"))) : QString();
    if (who.isEmpty())
        who = s.amResidentLabel();
    const QString apartment = apartmentNumber(a.value(QStringLiteral("apartment_id")));
    card.insert(QStringLiteral("residentLine"),
                apartment.isEmpty() ? who : s.parkWithApartment().arg(who, apartment));

    // The stored colour name picks the swatch, while the plate line below shows its wording from
    // the string table.
    const QString color = jsonText(a.value(QStringLiteral("vehicle_color")));
    const QString model = jsonText(a.value(QStringLiteral("vehicle_model"))).trimmed();
    const QString plate = jsonText(a.value(QStringLiteral("vehicle_plate"))).trimmed();
    card.insert(QStringLiteral("vehicleSwatch"), swatchOf(color));
    card.insert(QStringLiteral("vehicleLine"), model.isEmpty() ? s.parkNoVehicle() : model);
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
    card.insert(QStringLiteral("requestLine"), requests.join(QStringLiteral(" · ")));
    // Only an unmet need is a mismatch. A resident who asked for an accessible space and got an
    // ordinary one is flagged; an accessible space given to someone who did not ask for it is not.
    card.insert(QStringLiteral("mismatch"), (needsAccessible && !accessible) || (needsNear && !nearEntrance));
    const QString note = jsonText(a.value(QStringLiteral("accommodation_notes"))).trimmed();
    card.insert(QStringLiteral("accessNote"), note.isEmpty() ? QString() : s.parkAccessNote().arg(note));
    card.insert(QStringLiteral("documents"), documents);
    return card;
}

// The value is the resident's id and the apartment appears in the label alone, so two residents of
// the same name can still be told apart.
QVariantList ParkingGarageManagerPageState::residentChoices() const
{
    QVariantList choices;
    for (const QJsonValue& v : m_residents) {
        const QJsonObject r = v.toObject();
        const QString name = jsonText(r.value(QStringLiteral("name")));
        const QString apartment = apartmentNumber(r.value(QStringLiteral("apartment_id")));
        choices.append(
            QVariantMap{{QStringLiteral("value"), parkingId(r)},
                        {QStringLiteral("label"),
                         apartment.isEmpty() ? name : stringsOf().parkWithApartment().arg(name, apartment)}});
    }
    return choices;
}

// The value is the fixed colour name that gets stored, and only the label depends on the strings
// in use. isVehicleColor() is asked about the value, so the label must not be sent back in its
// place.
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

// Loads once however often it is called. The flag stays set after a failed load, so a new attempt
// goes through refresh().
void ParkingGarageManagerPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

// The guard is here and not in load(): a refresh during a change or another load would have two
// answers competing to fill the same lists.
void ParkingGarageManagerPageState::refresh()
{
    if (busy() || m_loading)
        return;
    load();
}

// The parameters are taken by value because they must live in this coroutine's own frame across
// its waits. An exception from the rows or the documents passes to the caller's work(); only one
// from the drawing is caught here.
QCoro::Task<ParkingGarageManagerPageState::BuildingContent>
ParkingGarageManagerPageState::readBuilding(SupabaseParkingRepository cloud, QString organizationId,
                                            QString buildingId)
{
    BuildingContent content;
    content.rows = co_await cloud.buildingRows(organizationId, buildingId);
    if (content.rows.layoutPath) {
        // A drawing that cannot be read is simply not shown.
        try {
            const QByteArray bytes = co_await cloud.download(*content.rows.layoutPath);
            // Decoded only to prove that it is an image and to measure it; the original bytes are
            // what is kept. The casts avoid integer division: 1600 by 900 gives about 1.78 and not
            // 1.
            const QImage image = QImage::fromData(bytes);
            if (!image.isNull() && image.height() > 0) {
                content.planBytes = bytes;
                content.planAspectRatio = double(image.width()) / double(image.height());
            }
        } catch (const std::exception&) {
            content.planBytes.clear();
        }
    }
    // Documents are requested for the assignments just read, which is why the rows come first.
    // Without an assignment there is nothing to ask for and the list stays empty.
    QStringList active;
    for (const QJsonValue& v : content.rows.assignments)
        active.append(parkingId(v.toObject()));
    if (!active.isEmpty())
        content.documents = co_await cloud.documents(organizationId, buildingId, active);
    co_return content;
}

// The members are filled without a wait between them and the signal comes last, so a binding
// cannot see the spaces of one building with the assignments of another.
void ParkingGarageManagerPageState::showBuilding(BuildingContent content)
{
    m_apartments = parkingObjects(content.rows.apartments);
    m_residents = parkingObjects(content.rows.residents);
    m_spaces = parkingObjects(content.rows.spaces);
    m_assignments = parkingObjects(content.rows.assignments);
    m_documents = parkingObjects(content.documents);
    m_planBytes = content.planBytes;
    m_planAspectRatio = content.planAspectRatio;
    emit listsChanged();
}

// Used when there is no building to show. It has to reset whatever showBuilding() sets, so a
// member added there needs a line here too.
void ParkingGarageManagerPageState::clearBuilding()
{
    m_apartments = {};
    m_residents = {};
    m_spaces = {};
    m_assignments = {};
    m_documents = {};
    m_planBytes.clear();
    m_planAspectRatio.reset();
    emit listsChanged();
}

QCoro::Task<void> ParkingGarageManagerPageState::load()
{
    // The page can be destroyed while the organization is being looked up, so this pointer is
    // tested before a member is touched again.
    QPointer<ParkingGarageManagerPageState> self(this);
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    const std::optional<QString> organization =
        co_await AppContext::current().tenantSession().activeOrganizationId();
    if (!self)
        co_return;
    if (!cloud || !organization || organization->isEmpty()) {
        setLoading(false);
        setError(stringsOf().parkNoCloud());
        co_return;
    }
    setLoading(true);
    clearError();
    // The building and change coroutines take the organization from this member and end quietly
    // while it is unset.
    m_organizationId = *organization;
    const QString org = *organization;
    // Remembered so that a refresh stays on the building being viewed and does not jump back to
    // the first.
    const std::optional<QString> kept = m_selectedBuildingId;
    QJsonArray buildings;
    std::optional<QString> selected;
    BuildingContent content;
    // The step writes into locals of this coroutine, which stay alive because work() is awaited
    // below. The page's members are left alone until it has succeeded.
    const auto step = [&]() -> QCoro::Task<void> {
        buildings = parkingObjects(co_await cloud->buildings(org));
        // The kept building is chosen again only if it is still in the list. If B was shown and
        // the new list is A and C, the code below selects A; an empty list selects none.
        for (const QJsonValue& v : buildings) {
            if (kept && parkingId(v.toObject()) == *kept)
                selected = kept;
        }
        if (!selected && !buildings.isEmpty())
            selected = parkingId(buildings.first().toObject());
        if (selected)
            content = co_await readBuilding(*cloud, org, *selected);
    };
    // The callback ignores whether the step succeeded, so the loading sign goes off after a
    // failure too.
    const PageWork how{
        .busy = false, .failure = stringsOf().parkLoadFailed(), .ended = [this](bool) { setLoading(false); }};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    // Reached only after success, so a failed refresh keeps the previous buildings and rows on
    // screen.
    m_buildings = buildings;
    m_selectedBuildingId = selected;
    if (selected)
        showBuilding(std::move(content));
    else
        clearBuilding();
}

// A drop-down may report the value it already has; that must not start another read.
void ParkingGarageManagerPageState::chooseBuilding(const QString& buildingId)
{
    if (buildingId.isEmpty() || m_selectedBuildingId == buildingId)
        return;
    loadSelected(buildingId);
}

// The selection is stored and announced before the read, so the drop-down shows the new choice at
// once. It is also what the check after the wait compares with.
QCoro::Task<void> ParkingGarageManagerPageState::loadSelected(QString buildingId)
{
    m_selectedBuildingId = buildingId;
    setLoading(true);
    emit listsChanged();
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId) {
        setLoading(false);
        co_return;
    }
    const QString org = *m_organizationId;
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        content = co_await readBuilding(*cloud, org, buildingId);
    };
    // The error line stays: choosing a building does not clear it.
    const PageWork how{.busy = false,
                       .failure = stringsOf().parkLoadFailed(),
                       .keepError = true,
                       .ended = [this](bool) { setLoading(false); }};
    const bool done = co_await work(step, how);
    // Another building may have been chosen during the wait. If A is chosen and then B, a late
    // answer for A finds B selected and is dropped, so B's rows are not overwritten.
    if (!done || m_selectedBuildingId != buildingId)
        co_return;
    showBuilding(std::move(content));
}

// Unlike the reads, this does not turn the busy mark off in its PageWork. The function is held by
// reference, so callers await the result while their lambda and its captures are alive. Being a
// template defined in this source file, it can be used only by code compiled here.
template <typename Fn> QCoro::Task<bool> ParkingGarageManagerPageState::change(const Fn& fn)
{
    const PageWork how{.failure = stringsOf().parkUpdateFailed()};
    co_return co_await work(fn, how);
}

// Labels are stored without outer blanks, and a label of blanks alone is ignored without a
// message.
void ParkingGarageManagerPageState::addSpace(const QString& label, bool accessible, bool nearEntrance)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return;
    runAddSpace(trimmed, accessible, nearEntrance);
}

QCoro::Task<void> ParkingGarageManagerPageState::runAddSpace(QString label, bool accessible,
                                                             bool nearEntrance)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    // Copied before the first wait, so the write and the read after it concern the same building
    // even if the members change meanwhile.
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    // One above the spaces shown: with spaces numbered 1 to N the new one is listed first.
    const int order = int(m_spaces.size()) + 1;
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        // The read belongs to the same step as the write. The list then shows what the cloud
        // holds, and a failure of either part reports the one message and leaves the old list in
        // place.
        co_await cloud->addSpace(org, building, label, accessible, nearEntrance, order);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

QString ParkingGarageManagerPageState::selectedBuildingName() const
{
    if (!m_selectedBuildingId)
        return {};
    const auto row = rowById(m_buildings, *m_selectedBuildingId);
    return row ? jsonText(row->value(QStringLiteral("name"))) : QString();
}

void ParkingGarageManagerPageState::renameBuilding(const QString& name)
{
    runRename(name.trimmed());
}

QCoro::Task<void> ParkingGarageManagerPageState::runRename(QString name)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    const QString building = *m_selectedBuildingId;
    // A blank or unchanged name ends here without a write. Finding the row also proves that
    // m_buildings is not empty, which the call of first() below needs.
    const auto row = rowById(m_buildings, building);
    if (!row || name.isEmpty() || name == jsonText(row->value(QStringLiteral("name"))))
        co_return;
    const QString org = *m_organizationId;
    // The newest building is the one the property settings describe.
    const bool newest = parkingId(m_buildings.first().toObject()) == building;
    const QString refused = stringsOf().parkBuildingRefused();
    const auto step = [&]() -> QCoro::Task<void> {
        co_await cloud->renameBuilding(org, building, name, refused);
        // The settings follow only after the cloud has taken the new name, so a rename that throws
        // leaves them untouched. They are loaded first so that the other settings are written back
        // along with the new name.
        if (newest) {
            PropertySettingsService settings;
            const PropertySettings current = co_await settings.load();
            co_await settings.save(current.copyWith(name));
        }
    };
    if (!co_await change(step))
        co_return;
    // Only the name has changed, so the list is patched and not read again. at() gives a copy of
    // the entry, which is why it has to be put back with replace().
    for (qsizetype i = 0; i < m_buildings.size(); ++i) {
        QJsonObject b = m_buildings.at(i).toObject();
        if (parkingId(b) == building) {
            b.insert(QStringLiteral("name"), name);
            m_buildings.replace(i, b);
        }
    }
    emit listsChanged();
    showNotice(stringsOf().parkBuildingRenamed());
}

// The draft is the form's map with the keys read in runAssign(). Without a resident there is
// nothing to assign, and the call does nothing.
void ParkingGarageManagerPageState::assignSpace(const QString& spaceId, const QVariantMap& draft)
{
    if (draft.value(QStringLiteral("residentId")).toString().isEmpty())
        return;
    runAssign(spaceId, draft);
}

QCoro::Task<void> ParkingGarageManagerPageState::runAssign(QString spaceId, QVariantMap draft)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    // The resident has to be in the list shown, and the apartment is then taken from that row and
    // not from the form. It stays a JSON value, so a null apartment is passed on as null.
    const auto resident = rowById(m_residents, draft.value(QStringLiteral("residentId")).toString());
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
    // Saved the same way as in saveVehicle(), so a plate reads alike however it was entered: " abc
    // 123 " becomes "ABC 123".
    assignment.vehiclePlate = draft.value(QStringLiteral("plate")).toString().trimmed().toUpper();
    const QString color = draft.value(QStringLiteral("color")).toString();
    // A colour outside the fixed list is stored as empty text, since no swatch or label in the
    // list belongs to it.
    assignment.vehicleColor = ParkingRules::isVehicleColor(color) ? color : QString();
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    const QJsonValue by = signedInUserId();
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        co_await cloud->assign(org, building, assignment, by);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

// Fills the edit form. An unknown assignment gives three empty fields, and a stored colour that is
// not in the list comes back empty because the colour choices have no entry for it.
QVariantMap ParkingGarageManagerPageState::vehicleFields(const QString& assignmentId) const
{
    const auto a = rowById(m_assignments, assignmentId);
    const QString color = a ? jsonText(a->value(QStringLiteral("vehicle_color"))) : QString();
    return {{QStringLiteral("model"), a ? jsonText(a->value(QStringLiteral("vehicle_model"))) : QString()},
            {QStringLiteral("plate"), a ? jsonText(a->value(QStringLiteral("vehicle_plate"))) : QString()},
            {QStringLiteral("color"), ParkingRules::isVehicleColor(color) ? color : QString()}};
}

// Blanks, capitals and the colour are settled here, so the coroutine writes its arguments just as
// it receives them.
void ParkingGarageManagerPageState::saveVehicle(const QString& assignmentId, const QString& model,
                                                const QString& plate, const QString& color)
{
    runSaveVehicle(assignmentId, model.trimmed(), plate.trimmed().toUpper(),
                   ParkingRules::isVehicleColor(color) ? color : QString());
}

QCoro::Task<void> ParkingGarageManagerPageState::runSaveVehicle(QString assignmentId, QString model,
                                                                QString plate, QString color)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    const QString refused = stringsOf().parkVehicleRefused();
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        co_await cloud->updateVehicle(org, building, assignmentId, model, plate, color, refused);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

void ParkingGarageManagerPageState::endAssignment(const QString& assignmentId)
{
    runEndAssignment(assignmentId);
}

QCoro::Task<void> ParkingGarageManagerPageState::runEndAssignment(QString assignmentId)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    // Taken in UTC, so the moment stored does not depend on the time zone of the computer in use.
    const QString endedAt = Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        co_await cloud->endAssignment(assignmentId, endedAt);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

void ParkingGarageManagerPageState::uploadDocument(const QString& assignmentId, const QString& typeKey,
                                                   bool capture)
{
    runUpload(assignmentId, typeKey, capture);
}

// Goes through four stages: the bytes from camera or file, the expiry date, the upload with its
// row, and the new read. Giving up at the camera, the file picker or the date ends it without a
// message, and nothing has been sent by then.
QCoro::Task<void> ParkingGarageManagerPageState::runUpload(QString assignmentId, QString typeKey,
                                                           bool capture)
{
    QPointer<ParkingGarageManagerPageState> self(this);
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    // The assignment shown supplies the space id for the document's row, so an id that is no
    // longer in the list ends the upload before the user is asked for anything.
    const auto assignment = rowById(m_assignments, assignmentId);
    if (!assignment)
        co_return;
    const QString spaceId = jsonText(assignment->value(QStringLiteral("parking_space_id")));
    const AppStrings s = stringsOf();
    QByteArray bytes;
    QString fileName;
    if (capture) {
        const std::optional<QByteArray> photo = co_await cameraPhoto();
        if (!self || !photo)
            co_return;
        bytes = *photo;
        // A photo brings no name of its own, so one is made from the document type and the time in
        // milliseconds.
        fileName = ParkingRules::photoName(typeKey, Environment::current().clock().now().toMSecsSinceEpoch());
    } else {
        OpenFileRequest request{s.parkPickDocumentTitle(), {s.parkPickDocumentFilter()}};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickOpenFile(request);
        if (!self || !path || path->isEmpty())
            co_return;
        fileName = QFileInfo(*path).fileName();
        const QString from = *path;
        // Only the reading runs inside work(), so an unreadable or too large file reports a
        // failure, while a closed picker has already ended the coroutine quietly.
        const auto reading = [&]() -> QCoro::Task<void> {
            bytes = co_await readFileInBackground(from, MaxParkingDocumentBytes);
        };
        const PageWork how{.busy = false, .failure = s.parkUpdateFailed()};
        if (!co_await work(reading, how))
            co_return;
    }
    if (bytes.isEmpty())
        co_return;

    // The dates on offer run from today to 3650 days ahead, about ten years, and start at 365
    // days, about one year.
    const QDate now = today();
    // The picker opens on the next turn of the event loop, once the wait for its answer is set.
    const QVariantMap range{{QStringLiteral("firstDate"), parkingDateMap(now)},
                            {QStringLiteral("lastDate"), parkingDateMap(now.addDays(3650))},
                            {QStringLiteral("initialDate"), parkingDateMap(now.addDays(365))}};
    QTimer::singleShot(0, this, [this, range] { emit expiryRequested(range); });
    // The coroutine sleeps here until answerExpiry() emits the signal, whose two arguments arrive
    // as the pair. The validity test also rejects a chosen day that does not exist, such as 31
    // February.
    const auto [chosen, day] = co_await qCoro(this, &ParkingGarageManagerPageState::expiryAnswered);
    if (!self || !chosen || !day.isValid())
        co_return;

    // A name without a usable extension falls back to jpg for a photo and pdf for a file. The
    // extension then decides both the storage path and the content type.
    const QString ext =
        ParkingRules::extension(fileName, capture ? QStringLiteral("jpg") : QStringLiteral("pdf"));
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    // The one id generator's clock: two uploads never share a path, which is never replaced.
    const qint64 ms = nextRecordMicros() / 1000;
    NewParkingDocument document{
        spaceId,  assignmentId,
        typeKey,  ParkingRules::documentPath(org, building, assignmentId, typeKey, ms, ext),
        fileName, ParkingRules::dateOnly(day)};
    const QString contentType = ParkingRules::documentContentType(ext);
    const QJsonValue by = signedInUserId();
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        // The file goes up before the row that names it, so an upload that throws leaves no row
        // pointing at nothing. The read comes last to bring the new document into the card.
        co_await cloud->upload(document.filePath, bytes, contentType);
        co_await cloud->addDocument(org, building, document, by);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

// A declined question must emit too, with a null date, because runUpload() would otherwise wait
// on.
void ParkingGarageManagerPageState::answerExpiry(bool chosen, int year, int month, int day)
{
    emit expiryAnswered(chosen, chosen ? QDate(year, month, day) : QDate());
}

void ParkingGarageManagerPageState::answerPhoto(bool take)
{
    emit photoAnswered(take);
}

// The view may supply its sink before or after the camera is opened. It is remembered for
// cameraPhoto() to hand over, and passed on at once when a session is already running. An object
// that is not a QVideoSink counts as none.
void ParkingGarageManagerPageState::setPreviewSink(QObject* sink)
{
    m_previewSink = sink;
    if (m_photoSession)
        m_photoSession->setPreviewSink(qobject_cast<QVideoSink*>(sink));
}

// Opens the camera, lets the view show the preview, waits for the answer and returns the picture's
// bytes. An empty result covers a missing camera, a failure, a refusal and a closed page, and the
// user has already been told where there is something to tell. Once opened, the session is
// released before returning on the paths below, so the device does not stay occupied.
QCoro::Task<std::optional<QByteArray>> ParkingGarageManagerPageState::cameraPhoto()
{
    QPointer<ParkingGarageManagerPageState> self(this);
    const AppStrings s = stringsOf();
    CameraService& cameras = Environment::current().camera();
    std::unique_ptr<CameraSession> session;
    // Errors are kept as text and dealt with after the try block, because C++ does not allow
    // co_await inside a catch handler and the release has to be awaited.
    std::optional<QString> failure;
    bool none = false;
    try {
        const QList<CameraInfo> found = co_await cameras.listCameras();
        if (found.isEmpty()) {
            none = true;
        } else {
            // The desktop camera layer tells no facing side: the system's first camera is used.
            session = co_await cameras.open(found.first(), CameraPreset::High);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // If the page was closed while the camera was opening, there is a session but nobody to show
    // it to: it is released and no notice is given. If opening failed, there is no session and
    // only the notice remains.
    if (failure || !self) {
        if (session)
            co_await session->release();
        if (self && failure)
            showNotice(s.piCameraFailed().arg(*failure));
        co_return std::nullopt;
    }
    if (none) {
        showNotice(s.parkNoCamera());
        co_return std::nullopt;
    }
    // A plain pointer for setPreviewSink() to reach the session; the unique_ptr in this coroutine
    // remains the owner. It therefore has to be set back to null before the session goes away.
    m_photoSession = session.get();
    session->setPreviewSink(qobject_cast<QVideoSink*>(m_previewSink.data()));
    // Emitted on the next turn of the event loop, after the wait below is in place. An answer
    // given straight from the signal's handler would otherwise be missed.
    QTimer::singleShot(0, this, [this] { emit photoRequested(); });
    const bool take = co_await qCoro(this, &ParkingGarageManagerPageState::photoAnswered);
    // With the page gone, its members must not be touched, so only the session, which this
    // coroutine owns, is released.
    if (!self) {
        co_await session->release();
        co_return std::nullopt;
    }
    m_photoSession = nullptr;
    std::optional<QByteArray> picture;
    // On a refusal the picture stays empty and the camera is closed in the same way as after a
    // shot.
    if (take) {
        try {
            const QString path = co_await session->takePicture();
            // The camera leaves the picture in a file. It is read under the same size limit as a
            // picked document and then deleted, since only the bytes are used from here on.
            picture = co_await readFileInBackground(path, MaxParkingDocumentBytes);
            QFile::remove(path);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
    // The sink belongs to the view, so it is detached before the session is shut down. The release
    // is awaited and the page may close meanwhile, hence the new test of self before a notice.
    session->setPreviewSink(nullptr);
    co_await session->release();
    if (!self)
        co_return std::nullopt;
    if (failure) {
        showNotice(s.piCameraFailed().arg(*failure));
        co_return std::nullopt;
    }
    co_return picture;
}

void ParkingGarageManagerPageState::downloadDocument(const QString& documentId)
{
    runDownload(documentId);
}

// Needs neither organization nor building: the document's own row holds the storage path.
QCoro::Task<void> ParkingGarageManagerPageState::runDownload(QString documentId)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud)
        co_return;
    const auto document = rowById(m_documents, documentId);
    if (!document)
        co_return;
    const QString path = jsonText(document->value(QStringLiteral("file_path")));
    // The suggested name comes from the stored file name, and its extension, or pdf, becomes the
    // type offered by the save dialog.
    const QString name = ParkingRules::suggestedName(jsonText(document->value(QStringLiteral("file_name"))));
    const SaveFileRequest request{
        stringsOf().parkSaveDocumentTitle(), name, {ParkingRules::extension(name, QStringLiteral("pdf"))}};
    // A closed dialog ends the step normally, so change() reports success for it as well. This
    // flag is what tells a written file from a cancelled one.
    bool saved = false;
    // The save dialog runs inside the change: the controls stay held until the file is written.
    const auto step = [&]() -> QCoro::Task<void> {
        // Downloaded before the user is asked for a place, so a document that cannot be fetched
        // fails without a dialog.
        const QByteArray bytes = co_await cloud->download(path);
        const std::optional<QString> target =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (!target || target->isEmpty())
            co_return;
        co_await writeDocumentFileInBackground(*target, bytes);
        saved = true;
    };
    // The order matters: saved is set while change() runs, so it is tested only after the wait. A
    // cancelled save gives no notice.
    if (co_await change(step) && saved)
        showNotice(stringsOf().parkDocumentSaved());
}
