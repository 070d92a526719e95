#include "features/parking/parking_garage_manager_page_state.h"

#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_strings.h"
#include "core/parking/parking_report_pdf.h"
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
#include <QFuture>
#include <QMimeDatabase>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QVideoSink>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A vehicle document is a scan or a phone photo; anything larger is no document.
constexpr qint64 MaxParkingDocumentBytes = 50LL * 1024 * 1024;
// A garage drawing is held in memory whole; a larger file is no drawing.
constexpr qint64 MaxGaragePlanBytes = 100LL * 1024 * 1024;
constexpr double MinPlanRatio = 0.2;
constexpr double MaxPlanRatio = 5.0;

double planUnit(double fraction)
{
    return std::clamp(fraction, 0.0, 1.0);
}

QString parkingId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

QJsonValue signedInUserId()
{
    const auto session = SaasAuthService().currentSession();
    if (!session || session->user.id.isEmpty())
        return QJsonValue();
    return session->user.id;
}

QVariantMap parkingDateMap(const QDate& d)
{
    return {{QStringLiteral("year"), d.year()},
            {QStringLiteral("month"), d.month()},
            {QStringLiteral("day"), d.day()}};
}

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

struct ParkingGarageManagerPageState::BuildingContent {
    ParkingBuildingRows rows;
    QJsonArray documents;
    QByteArray planBytes;
    std::optional<double> planAspectRatio;
};

ParkingGarageManagerPageState::ParkingGarageManagerPageState(QObject* parent) : PageState(parent)
{
    // The plan shows the spaces: every change of the lists is one of the plan's too.
    connect(this, &ParkingGarageManagerPageState::listsChanged, this,
            &ParkingGarageManagerPageState::planChanged);
    connect(this, &ParkingGarageManagerPageState::listsChanged, this,
            &ParkingGarageManagerPageState::labelPointsChanged);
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

QDate ParkingGarageManagerPageState::today() const
{
    return Environment::current().clock().now().toLocalTime().date();
}

std::optional<QJsonObject> ParkingGarageManagerPageState::rowById(const QJsonArray& rows,
                                                                  const QString& id) const
{
    return ParkingRules::rowById(rows, id);
}

std::optional<QJsonObject> ParkingGarageManagerPageState::assignmentOf(const QString& spaceId) const
{
    return ParkingRules::assignmentOf(m_assignments, spaceId);
}

std::optional<QJsonObject> ParkingGarageManagerPageState::latestDoc(const QString& assignmentId,
                                                                    const QString& typeKey) const
{
    return ParkingRules::latestDoc(m_documents, assignmentId, typeKey);
}

QString ParkingGarageManagerPageState::apartmentNumber(const QJsonValue& apartmentId) const
{
    return ParkingRules::apartmentNumber(m_apartments, apartmentId);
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
    const QDate day = today();
    QVariantList documents;
    bool allCurrent = true;
    for (const DocumentType& type : documentTypes()) {
        const std::optional<QJsonObject> doc = latestDoc(assignmentId, type.key);
        const DocStatus status = docStatus(doc, day);
        allCurrent = allCurrent && status == DocStatus::Current;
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
    QString who = resident ? jsonText(resident->value(QStringLiteral("name"))) : QString();
    if (who.isEmpty())
        who = s.amResidentLabel();
    const QString apartment = apartmentNumber(a.value(QStringLiteral("apartment_id")));
    card.insert(QStringLiteral("residentLine"),
                apartment.isEmpty() ? who : s.parkWithApartment().arg(who, apartment));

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
    card.insert(QStringLiteral("mismatch"), (needsAccessible && !accessible) || (needsNear && !nearEntrance));
    const QString note = jsonText(a.value(QStringLiteral("accommodation_notes"))).trimmed();
    card.insert(QStringLiteral("accessNote"), note.isEmpty() ? QString() : s.parkAccessNote().arg(note));
    card.insert(QStringLiteral("documents"), documents);
    return card;
}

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
    if (!busy())
        runSavePdf();
}

QCoro::Task<void> ParkingGarageManagerPageState::runSavePdf()
{
    const AppStrings s = stringsOf();
    ParkingReportInput input{m_buildings,       m_selectedBuildingId,
                             m_spaces,          m_assignments,
                             m_apartments,      m_residents,
                             m_documents,       m_planBytes,
                             m_planAspectRatio, Environment::current().clock().now().toLocalTime()};
    const PdfSave words{.title = s.parkReportSaveTitle(),
                        .suggestedName = ParkingReportPdf::FileName,
                        .failed = s.parkReportFailed()};
    const auto building = [&]() -> QCoro::Task<QByteArray> {
        co_return co_await ParkingReportPdf::build(std::move(input));
    };
    const std::optional<QString> written = co_await saveDocument(words, building);
    // A value means the page is still there; none was written when the dialog was cancelled.
    if (written)
        showNotice(s.parkReportSaved());
}

void ParkingGarageManagerPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

void ParkingGarageManagerPageState::refresh()
{
    if (busy() || m_loading)
        return;
    load();
}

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
            const std::optional<double> ratio = co_await readPlanAspectRatio(bytes);
            if (ratio) {
                content.planBytes = bytes;
                content.planAspectRatio = ratio;
            }
        } catch (const std::exception&) {
            content.planBytes.clear();
        }
    }
    QStringList active;
    for (const QJsonValue& v : content.rows.assignments)
        active.append(parkingId(v.toObject()));
    if (!active.isEmpty())
        content.documents = co_await cloud.documents(organizationId, buildingId, active);
    co_return content;
}

void ParkingGarageManagerPageState::showBuilding(BuildingContent content)
{
    m_apartments = parkingObjects(content.rows.apartments);
    m_residents = parkingObjects(content.rows.residents);
    m_spaces = parkingObjects(content.rows.spaces);
    m_assignments = parkingObjects(content.rows.assignments);
    m_documents = parkingObjects(content.documents);
    // The same drawing read again keeps its encoded form.
    if (content.planBytes.isEmpty())
        m_planSource.clear();
    else if (m_planSource.isEmpty() || content.planBytes != m_planBytes)
        m_planSource = QStringLiteral("data:%1;base64,%2")
                           .arg(QMimeDatabase().mimeTypeForData(content.planBytes).name(),
                                QString::fromLatin1(content.planBytes.toBase64()));
    m_planBytes = content.planBytes;
    m_planAspectRatio = content.planAspectRatio;
    m_pendingLabelPositions.clear();
    if (m_selectedSpaceId) {
        const auto selected = rowById(m_spaces, *m_selectedSpaceId);
        if (!selected || ParkingRules::isTrue(*selected, QStringLiteral("plan_label_locked")))
            m_selectedSpaceId.reset();
    }
    emit listsChanged();
}

void ParkingGarageManagerPageState::clearBuilding()
{
    m_apartments = {};
    m_residents = {};
    m_spaces = {};
    m_assignments = {};
    m_documents = {};
    m_planBytes.clear();
    m_planAspectRatio.reset();
    m_planSource.clear();
    m_pendingLabelPositions.clear();
    m_selectedSpaceId.reset();
    emit listsChanged();
}

QCoro::Task<void> ParkingGarageManagerPageState::load()
{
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
    m_organizationId = *organization;
    const QString org = *organization;
    const std::optional<QString> kept = m_selectedBuildingId;
    QJsonArray buildings;
    std::optional<QString> selected;
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        buildings = parkingObjects(co_await cloud->buildings(org));
        for (const QJsonValue& v : buildings) {
            if (kept && parkingId(v.toObject()) == *kept)
                selected = kept;
        }
        if (!selected && !buildings.isEmpty())
            selected = parkingId(buildings.first().toObject());
        if (selected)
            content = co_await readBuilding(*cloud, org, *selected);
    };
    const PageWork how{.busy = false,
                       .failure = stringsOf().parkLoadFailed(),
                       .ended = [this](bool) { setLoading(false); },
                       .forChoice = true};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    m_buildings = buildings;
    if (m_selectedBuildingId != selected)
        choiceChanged();
    m_selectedBuildingId = selected;
    if (selected)
        showBuilding(std::move(content));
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

QCoro::Task<void> ParkingGarageManagerPageState::loadSelected(QString buildingId)
{
    m_selectedBuildingId = buildingId;
    choiceChanged();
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
                       .ended = [this](bool) { setLoading(false); },
                       .forChoice = true};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    showBuilding(std::move(content));
}

template <typename Fn> QCoro::Task<bool> ParkingGarageManagerPageState::change(const Fn& fn, bool forBuilding)
{
    const PageWork how{.failure = stringsOf().parkUpdateFailed(), .forChoice = forBuilding};
    co_return co_await work(fn, how);
}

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
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    // One above the spaces shown: with spaces numbered 1 to N the new one is listed first.
    const int order = int(m_spaces.size()) + 1;
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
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
    const auto row = rowById(m_buildings, building);
    if (!row || name.isEmpty() || name == jsonText(row->value(QStringLiteral("name"))))
        co_return;
    const QString org = *m_organizationId;
    // The newest building is the one the property settings describe.
    const bool newest = parkingId(m_buildings.first().toObject()) == building;
    const QString refused = stringsOf().parkBuildingRefused();
    const auto step = [&]() -> QCoro::Task<void> {
        co_await cloud->renameBuilding(org, building, name, refused);
        if (newest) {
            PropertySettingsService settings;
            const PropertySettings current = co_await settings.load();
            co_await settings.save(current.copyWith(name));
        }
    };
    // The new name goes to the building's own row, whichever building is shown by then.
    if (!co_await change(step, false))
        co_return;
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
    assignment.vehiclePlate = draft.value(QStringLiteral("plate")).toString().trimmed().toUpper();
    const QString color = draft.value(QStringLiteral("color")).toString();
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

QVariantMap ParkingGarageManagerPageState::vehicleFields(const QString& assignmentId) const
{
    const auto a = rowById(m_assignments, assignmentId);
    const QString color = a ? jsonText(a->value(QStringLiteral("vehicle_color"))) : QString();
    return {{QStringLiteral("model"), a ? jsonText(a->value(QStringLiteral("vehicle_model"))) : QString()},
            {QStringLiteral("plate"), a ? jsonText(a->value(QStringLiteral("vehicle_plate"))) : QString()},
            {QStringLiteral("color"), ParkingRules::isVehicleColor(color) ? color : QString()}};
}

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

QCoro::Task<void> ParkingGarageManagerPageState::runUpload(QString assignmentId, QString typeKey,
                                                           bool capture)
{
    QPointer<ParkingGarageManagerPageState> self(this);
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return;
    const auto assignment = rowById(m_assignments, assignmentId);
    if (!assignment)
        co_return;
    // The assignment is the shown building's: its document goes there or nowhere.
    const quint64 shown = choiceMark();
    const QString spaceId = jsonText(assignment->value(QStringLiteral("parking_space_id")));
    const AppStrings s = stringsOf();
    QByteArray bytes;
    QString fileName;
    if (capture) {
        const std::optional<QByteArray> photo = co_await cameraPhoto();
        if (!self || !photo)
            co_return;
        bytes = *photo;
        fileName = ParkingRules::photoName(typeKey, Environment::current().clock().now().toMSecsSinceEpoch());
    } else {
        OpenFileRequest request{s.parkPickDocumentTitle(), {s.parkPickDocumentFilter()}};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickOpenFile(request);
        if (!self || !path || path->isEmpty())
            co_return;
        fileName = QFileInfo(*path).fileName();
        const QString from = *path;
        const auto reading = [&]() -> QCoro::Task<void> {
            bytes = co_await readFileInBackground(from, MaxParkingDocumentBytes);
        };
        const PageWork how{.busy = false, .failure = s.parkUpdateFailed(), .forChoice = true};
        if (!co_await work(reading, how))
            co_return;
    }
    if (bytes.isEmpty())
        co_return;

    const QDate now = today();
    // The picker opens on the next turn of the event loop, once the wait for its answer is set.
    const QVariantMap range{{QStringLiteral("firstDate"), parkingDateMap(now)},
                            {QStringLiteral("lastDate"), parkingDateMap(now.addDays(3650))},
                            {QStringLiteral("initialDate"), parkingDateMap(now.addDays(365))}};
    QTimer::singleShot(0, this, [this, range] { emit expiryRequested(range); });
    const auto [chosen, day] = co_await qCoro(this, &ParkingGarageManagerPageState::expiryAnswered);
    if (!self || !chosen || !day.isValid() || !choiceHolds(shown))
        co_return;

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
        co_await cloud->upload(document.filePath, bytes, contentType);
        co_await cloud->addDocument(org, building, document, by);
        content = co_await readBuilding(*cloud, org, building);
    };
    if (co_await change(step))
        showBuilding(std::move(content));
}

void ParkingGarageManagerPageState::answerExpiry(bool chosen, int year, int month, int day)
{
    emit expiryAnswered(chosen, chosen ? QDate(year, month, day) : QDate());
}

void ParkingGarageManagerPageState::answerPhoto(bool take)
{
    emit photoAnswered(take);
}

void ParkingGarageManagerPageState::setPreviewSink(QObject* sink)
{
    m_previewSink = sink;
    if (m_photoSession)
        m_photoSession->setPreviewSink(qobject_cast<QVideoSink*>(sink));
}

QCoro::Task<std::optional<QByteArray>> ParkingGarageManagerPageState::cameraPhoto()
{
    QPointer<ParkingGarageManagerPageState> self(this);
    const AppStrings s = stringsOf();
    CameraService& cameras = Environment::current().camera();
    std::unique_ptr<CameraSession> session;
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
    m_photoSession = session.get();
    session->setPreviewSink(qobject_cast<QVideoSink*>(m_previewSink.data()));
    QTimer::singleShot(0, this, [this] { emit photoRequested(); });
    const bool take = co_await qCoro(this, &ParkingGarageManagerPageState::photoAnswered);
    if (!self) {
        co_await session->release();
        co_return std::nullopt;
    }
    m_photoSession = nullptr;
    std::optional<QByteArray> picture;
    if (take) {
        try {
            const QString path = co_await session->takePicture();
            picture = co_await readFileInBackground(path, MaxParkingDocumentBytes);
            QFile::remove(path);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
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

QCoro::Task<void> ParkingGarageManagerPageState::runDownload(QString documentId)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud)
        co_return;
    const auto document = rowById(m_documents, documentId);
    if (!document)
        co_return;
    const QString path = jsonText(document->value(QStringLiteral("file_path")));
    const QString name = ParkingRules::suggestedName(jsonText(document->value(QStringLiteral("file_name"))));
    const SaveFileRequest request{
        stringsOf().parkSaveDocumentTitle(), name, {ParkingRules::extension(name, QStringLiteral("pdf"))}};
    bool saved = false;
    // The save dialog runs inside the change: the controls stay held until the file is written.
    const auto step = [&]() -> QCoro::Task<void> {
        const QByteArray bytes = co_await cloud->download(path);
        const std::optional<QString> target =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (!target || target->isEmpty())
            co_return;
        co_await writeDocumentFileInBackground(*target, bytes);
        saved = true;
    };
    if (co_await change(step, false) && saved)
        showNotice(stringsOf().parkDocumentSaved());
}

// ---- The garage plan ----

QCoro::Task<std::optional<double>> ParkingGarageManagerPageState::readPlanAspectRatio(QByteArray bytes)
{
    auto promise = std::make_shared<QPromise<std::optional<double>>>();
    QFuture<std::optional<double>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes] {
        promise->addResult(ParkingRules::planAspectRatio(bytes));
        promise->finish();
    });
    co_await future;
    co_return future.result();
}

double ParkingGarageManagerPageState::planRatio() const
{
    return std::clamp(m_planAspectRatio.value_or(1.0), MinPlanRatio, MaxPlanRatio);
}

QSizeF ParkingGarageManagerPageState::planCanvasSize(double availableWidth) const
{
    const double r = planRatio();
    const double w = std::max(0.0, std::min({availableWidth, 680.0 * r, 1320.0}));
    return {w, w / r};
}

QRectF ParkingGarageManagerPageState::planLabelBox(double x, double y, double w, double h, double canvasWidth,
                                                   double canvasHeight)
{
    const double left = std::clamp(x * canvasWidth - w / 2, 0.0, std::max(canvasWidth - w, 0.0));
    const double top = std::clamp(y * canvasHeight - h / 2, 0.0, std::max(canvasHeight - h, 0.0));
    return {left, top, w, h};
}

QString ParkingGarageManagerPageState::planHint() const
{
    const AppStrings s = stringsOf();
    if (!m_selectedSpaceId)
        return s.parkPlanHint();
    const auto row = rowById(m_spaces, *m_selectedSpaceId);
    return s.parkPlanSelected().arg(row ? jsonText(row->value(QStringLiteral("label")))
                                        : s.parkPlanSpaceWord());
}

QVariantList ParkingGarageManagerPageState::placementChoices() const
{
    QVariantList choices;
    for (const QJsonValue& v : m_spaces) {
        const QJsonObject space = v.toObject();
        if (ParkingRules::isTrue(space, QStringLiteral("plan_label_locked")))
            continue;
        choices.append(
            QVariantMap{{QStringLiteral("value"), parkingId(space)},
                        {QStringLiteral("label"), jsonText(space.value(QStringLiteral("label")))}});
    }
    return choices;
}

bool ParkingGarageManagerPageState::documentsCurrent(const QString& assignmentId) const
{
    const QDate day = today();
    for (const ParkingRules::DocumentType& type : ParkingRules::documentTypes()) {
        if (ParkingRules::docStatus(latestDoc(assignmentId, type.key), day) !=
            ParkingRules::DocStatus::Current)
            return false;
    }
    return true;
}

QVariantMap ParkingGarageManagerPageState::planChip(const QJsonObject& space) const
{
    using namespace ParkingRules;
    const AppStrings s = stringsOf();
    const QString spaceId = parkingId(space);
    const QString label = jsonText(space.value(QStringLiteral("label")));
    const bool locked = isTrue(space, QStringLiteral("plan_label_locked"));
    QVariantMap chip{{QStringLiteral("id"), spaceId},
                     {QStringLiteral("label"), label},
                     {QStringLiteral("accessible"), isTrue(space, QStringLiteral("is_accessible"))},
                     {QStringLiteral("locked"), locked},
                     {QStringLiteral("lockTip"), locked ? s.parkUnlockLabelTip() : s.parkLockLabelTip()}};
    // The vehicle's keys are there for every space, so that a label's two looks always bind.
    chip.insert(QStringLiteral("spaceLine"), s.parkPlanSpaceLine().arg(label));
    chip.insert(QStringLiteral("vehicleLockTip"), locked ? s.parkUnlockVehicleTip() : s.parkLockVehicleTip());
    const std::optional<QJsonObject> assignment = assignmentOf(spaceId);
    chip.insert(QStringLiteral("assigned"), assignment.has_value());
    const QJsonObject a = assignment.value_or(QJsonObject());
    const QColor swatch = planSwatchOf(jsonText(a.value(QStringLiteral("vehicle_color"))));
    const QString plate = jsonText(a.value(QStringLiteral("vehicle_plate"))).trimmed();
    chip.insert(QStringLiteral("swatch"), swatch);
    chip.insert(QStringLiteral("darkIcon"), wantsDarkIcon(swatch));
    chip.insert(QStringLiteral("plateLine"), plate.isEmpty() ? s.parkNoPlate() : plate);
    if (!assignment) {
        chip.insert(QStringLiteral("color"), AvailableColor);
        chip.insert(QStringLiteral("availableSuffix"), s.parkChipAvailable());
        return chip;
    }
    chip.insert(QStringLiteral("availableSuffix"), QString());
    chip.insert(QStringLiteral("color"), documentsCurrent(parkingId(a)) ? CurrentColor : AttentionColor);
    return chip;
}

QVariantList ParkingGarageManagerPageState::planChips() const
{
    QVariantList chips;
    for (const QJsonValue& v : m_spaces)
        chips.append(planChip(v.toObject()));
    return chips;
}

std::optional<QPointF> ParkingGarageManagerPageState::pendingLabelPosition(const QString& spaceId) const
{
    const auto found = m_pendingLabelPositions.constFind(spaceId);
    if (found == m_pendingLabelPositions.constEnd())
        return std::nullopt;
    return *found;
}

QVariantList ParkingGarageManagerPageState::planLabels() const
{
    QVariantList labels;
    for (const QJsonValue& v : m_spaces) {
        const QJsonObject space = v.toObject();
        const std::optional<double> x = ParkingRules::planFraction(space, QStringLiteral("plan_x"));
        const std::optional<double> y = ParkingRules::planFraction(space, QStringLiteral("plan_y"));
        if (!x || !y)
            continue;
        QVariantMap label = planChip(space);
        const QPointF point = pendingLabelPosition(parkingId(space)).value_or(QPointF(*x, *y));
        label.insert(QStringLiteral("x"), point.x());
        label.insert(QStringLiteral("y"), point.y());
        labels.append(label);
    }
    return labels;
}

QVariantMap ParkingGarageManagerPageState::labelPoints() const
{
    QVariantMap points;
    for (const QJsonValue& v : m_spaces) {
        const QJsonObject space = v.toObject();
        const std::optional<double> x = ParkingRules::planFraction(space, QStringLiteral("plan_x"));
        const std::optional<double> y = ParkingRules::planFraction(space, QStringLiteral("plan_y"));
        if (x && y)
            points.insert(parkingId(space), pendingLabelPosition(parkingId(space)).value_or(QPointF(*x, *y)));
    }
    return points;
}

void ParkingGarageManagerPageState::selectSpace(const QString& spaceId)
{
    std::optional<QString> chosen;
    if (!spaceId.isEmpty())
        chosen = spaceId;
    if (chosen == m_selectedSpaceId)
        return;
    m_selectedSpaceId = chosen;
    emit planChanged();
}

template <typename Fn> QCoro::Task<bool> ParkingGarageManagerPageState::planChange(const Fn& write)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud || !m_organizationId || !m_selectedBuildingId)
        co_return false;
    const QString org = *m_organizationId;
    const QString building = *m_selectedBuildingId;
    BuildingContent content;
    const auto step = [&]() -> QCoro::Task<void> {
        co_await write(*cloud, org, building);
        content = co_await readBuilding(*cloud, org, building);
    };
    const bool done = co_await change(step);
    if (!done)
        co_return false;
    showBuilding(std::move(content));
    co_return true;
}

void ParkingGarageManagerPageState::uploadPlan()
{
    runUploadPlan();
}

QCoro::Task<void> ParkingGarageManagerPageState::runUploadPlan()
{
    QPointer<ParkingGarageManagerPageState> self(this);
    if (!SupabaseParkingRepository::current() || !m_organizationId || !m_selectedBuildingId)
        co_return;
    const AppStrings s = stringsOf();
    const quint64 shown = choiceMark();
    const OpenFileRequest request{
        s.parkPlanPickTitle(), {s.parkPlanPickFilter()}, {}, OpenFileRequest::Start::Pictures};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // The drawing was asked for the building shown then.
    if (!self || !path || path->isEmpty() || !choiceHolds(shown))
        co_return;
    const QString from = *path;
    const QString fileName = QFileInfo(from).fileName();
    QByteArray bytes;
    const auto reading = [&]() -> QCoro::Task<void> {
        bytes = co_await readFileInBackground(from, MaxGaragePlanBytes);
    };
    const PageWork how{.busy = false, .failure = s.parkUpdateFailed(), .forChoice = true};
    const bool read = co_await work(reading, how);
    if (!read || bytes.isEmpty())
        co_return;
    const QString ext = ParkingRules::extension(fileName, QStringLiteral("png"));
    const QString contentType = ParkingRules::mime(ext);
    // The one id generator's clock: two uploads never share a path.
    const qint64 ms = nextRecordMicros() / 1000;
    const QJsonValue by = signedInUserId();
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        const QString objectPath = ParkingRules::planPath(org, building, ms, ext);
        co_await cloud.upload(objectPath, bytes, contentType);
        co_await cloud.upsertLayout(org, building, objectPath, fileName, by);
    };
    co_await planChange(write);
}

void ParkingGarageManagerPageState::placeSelectedLabel(double px, double py, double canvasWidth,
                                                       double canvasHeight)
{
    if (!m_selectedSpaceId || canvasWidth <= 0 || canvasHeight <= 0 || !SupabaseParkingRepository::current())
        return;
    const auto space = rowById(m_spaces, *m_selectedSpaceId);
    if (!space)
        return;
    if (ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked"))) {
        showNotice(stringsOf().parkUnlockFirst());
        return;
    }
    runPlaceLabel(*m_selectedSpaceId, planUnit(px / canvasWidth), planUnit(py / canvasHeight));
}

QCoro::Task<void> ParkingGarageManagerPageState::runPlaceLabel(QString spaceId, double x, double y)
{
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.placeSpaceLabel(spaceId, x, y);
    };
    const bool placed = co_await planChange(write);
    if (!placed)
        co_return;
    m_selectedSpaceId.reset();
    emit planChanged();
}

void ParkingGarageManagerPageState::updateDraggedLabel(const QString& spaceId, double dx, double dy,
                                                       double canvasWidth, double canvasHeight)
{
    if (busy() || canvasWidth <= 0 || canvasHeight <= 0 || (dx == 0 && dy == 0))
        return;
    const auto space = rowById(m_spaces, spaceId);
    if (!space || ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked")))
        return;
    std::optional<QPointF> from = pendingLabelPosition(spaceId);
    if (!from) {
        const std::optional<double> x = ParkingRules::planFraction(*space, QStringLiteral("plan_x"));
        const std::optional<double> y = ParkingRules::planFraction(*space, QStringLiteral("plan_y"));
        if (!x || !y)
            return;
        from = QPointF(*x, *y);
    }
    m_pendingLabelPositions.insert(
        spaceId, QPointF(planUnit(from->x() + dx / canvasWidth), planUnit(from->y() + dy / canvasHeight)));
    emit labelPointsChanged();
}

void ParkingGarageManagerPageState::cancelDraggedLabel(const QString& spaceId)
{
    if (m_pendingLabelPositions.remove(spaceId) > 0)
        emit labelPointsChanged();
}

void ParkingGarageManagerPageState::saveDraggedLabel(const QString& spaceId)
{
    const std::optional<QPointF> point = pendingLabelPosition(spaceId);
    if (!point)
        return;
    const auto space = rowById(m_spaces, spaceId);
    // A release that cannot be saved (a change running, the label locked meanwhile, the space
    // gone) puts the label back rather than leaving it where nothing stores it.
    const bool storable = !busy() && space && SupabaseParkingRepository::current() &&
                          !ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked"));
    // A drag back to where it started is no move: its fractions differ only by rounding.
    const auto differs = [&](const QString& column, double now) {
        const std::optional<double> stored = ParkingRules::planFraction(*space, column);
        return !stored || std::abs(*stored - now) > 1e-9;
    };
    const bool moved = space && (differs(QStringLiteral("plan_x"), point->x()) ||
                                 differs(QStringLiteral("plan_y"), point->y()));
    if (!storable || !moved) {
        cancelDraggedLabel(spaceId);
        return;
    }
    runSaveDraggedLabel(spaceId, *point);
}

QCoro::Task<void> ParkingGarageManagerPageState::runSaveDraggedLabel(QString spaceId, QPointF point)
{
    QPointer<ParkingGarageManagerPageState> self(this);
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.placeSpaceLabel(spaceId, point.x(), point.y());
    };
    const bool saved = co_await planChange(write);
    if (!saved && self)
        cancelDraggedLabel(spaceId);
}

void ParkingGarageManagerPageState::toggleLabelLock(const QString& spaceId)
{
    const auto space = rowById(m_spaces, spaceId);
    if (!space || !SupabaseParkingRepository::current())
        return;
    runToggleLabelLock(spaceId, !ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked")));
}

QCoro::Task<void> ParkingGarageManagerPageState::runToggleLabelLock(QString spaceId, bool locked)
{
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.lockSpaceLabel(spaceId, locked);
    };
    co_await planChange(write);
}
