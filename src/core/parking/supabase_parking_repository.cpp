/*
 * Reads and writes the parking tables and the private file bucket through a backend client it does
 * not own. A page first reads the buildings, then one building's rows, then the documents of the
 * assignments found there. Files and their records are separate calls: upload stores the bytes,
 * and addDocument or upsertLayout records the path that download later needs. Methods are
 * coroutines taking their arguments by value, so the values stay alive in the coroutine while a
 * request is waiting. Nothing is cached, so a change shows only after the rows are read again.
 */
#include "core/parking/supabase_parking_repository.h"

#include "core/app_error.h"
#include "core/parking/parking_rules.h"
#include "core/saas/saas_runtime.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/storage_client.h"

#include <qcoro/qcorotask.h>

namespace {

// Shared by the filters and the inserted rows. The conflict list in upsertLayout spells the same
// two names as a literal, so a change here must be made there too.
const QString OrgColumn = QStringLiteral("organization_id");
const QString BuildingColumn = QStringLiteral("building_id");

// Wraps the query in a task of its own, so that buildingRows can start it beside the other
// requests and still get a plain path. The query is taken by value because it must live until the
// reply arrives.
QCoro::Task<std::optional<QString>> parkingLayoutPath(PostgrestQuery query)
{
    const std::optional<QJsonObject> row = co_await query.maybeSingle();
    if (!row)
        co_return std::nullopt;
    const QString path = jsonText(row->value(QStringLiteral("layout_path")));
    // A layout row with an empty path counts as no drawing, so the caller has one case to handle
    // instead of two.
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

// Keeps only a pointer, so the client must outlive the repository and the requests started through
// it.
SupabaseParkingRepository::SupabaseParkingRepository(BackendClient& client) : m_client(&client) {}

// Looks the client up on every call and gives nothing when there is none, so the result must be
// checked before use.
std::optional<SupabaseParkingRepository> SupabaseParkingRepository::current()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return std::nullopt;
    return SupabaseParkingRepository(*client);
}

QCoro::Task<QJsonArray> SupabaseParkingRepository::buildings(QString organizationId) const
{
    co_return co_await m_client->from(Buildings)
        .select(QStringLiteral("id,name,created_at"))
        .eq(OrgColumn, organizationId)
        .order(QStringLiteral("created_at"))
        .execute();
}

// All requests are started before the first wait, which is also the last point where m_client is
// read. The layout query goes through parkingLayoutPath, as only its path is wanted.
QCoro::Task<ParkingBuildingRows> SupabaseParkingRepository::buildingRows(QString organizationId,
                                                                         QString buildingId) const
{
    // Started together, awaited in turn: the five requests are in flight at once.
    QCoro::Task<QJsonArray> apartments = m_client->from(QStringLiteral("apartments"))
                                             .select(QStringLiteral("id,apartment_number"))
                                             .eq(OrgColumn, organizationId)
                                             .eq(BuildingColumn, buildingId)
                                             .execute();
    QCoro::Task<QJsonArray> residents = m_client->from(QStringLiteral("residents"))
                                            .select(QStringLiteral("id,name,apartment_id"))
                                            .eq(OrgColumn, organizationId)
                                            .eq(BuildingColumn, buildingId)
                                            .order(QStringLiteral("name"))
                                            .execute();
    // Inactive spaces are left out by the query itself. plan_x and plan_y are the columns
    // planFraction can read for a marker's place, so dropping them from the list would leave the
    // spaces without a position.
    QCoro::Task<QJsonArray> spaces =
        m_client->from(Spaces)
            .select(QStringLiteral(
                "id,label,is_accessible,near_entrance,plan_x,plan_y,plan_label_locked,display_order"))
            .eq(OrgColumn, organizationId)
            .eq(BuildingColumn, buildingId)
            .eq(QStringLiteral("is_active"), true)
            .order(QStringLiteral("display_order"))
            .execute();
    // An assignment is active while ended_at is null. This takes the "is" filter, because in SQL
    // an equality test against null never matches.
    QCoro::Task<QJsonArray> assignments =
        m_client->from(Assignments)
            .select(QStringLiteral("id,parking_space_id,resident_id,apartment_id,needs_accessible_space,"
                                   "needs_near_entrance,accommodation_notes,vehicle_model,vehicle_plate,"
                                   "vehicle_color"))
            .eq(OrgColumn, organizationId)
            .eq(BuildingColumn, buildingId)
            .is(QStringLiteral("ended_at"), QJsonValue())
            .execute();
    QCoro::Task<std::optional<QString>> layout = parkingLayoutPath(m_client->from(Layouts)
                                                                       .select(QStringLiteral("layout_path"))
                                                                       .eq(OrgColumn, organizationId)
                                                                       .eq(BuildingColumn, buildingId)
                                                                       .limit(1));
    // The result is handed over only once every part has arrived. If one wait throws, the
    // exception leaves this function and no half-filled result is returned.
    ParkingBuildingRows rows;
    rows.apartments = co_await std::move(apartments);
    rows.residents = co_await std::move(residents);
    rows.spaces = co_await std::move(spaces);
    rows.assignments = co_await std::move(assignments);
    rows.layoutPath = co_await std::move(layout);
    co_return rows;
}

// The selected columns feed the rules: latestDoc matches on assignment_id and document_type, and
// docStatus reads expires_on. latestDoc takes the first match, so the order requested here decides
// which document counts for an assignment.
QCoro::Task<QJsonArray> SupabaseParkingRepository::documents(QString organizationId, QString buildingId,
                                                             QStringList assignmentIds) const
{
    co_return co_await m_client->from(Documents)
        .select(QStringLiteral("id,assignment_id,document_type,file_path,file_name,expires_on,uploaded_at"))
        .eq(OrgColumn, organizationId)
        .eq(BuildingColumn, buildingId)
        .in(QStringLiteral("assignment_id"), assignmentIds)
        .order(QStringLiteral("uploaded_at"))
        .execute();
}

// The path is the one stored in a document's file_path or a layout's layout_path, relative to the
// bucket.
QCoro::Task<QByteArray> SupabaseParkingRepository::download(QString path) const
{
    co_return co_await m_client->storage().from(ParkingRules::Bucket).download(path);
}

// is_active is not part of the row, yet buildingRows lists only spaces where it is true, so a new
// space depends on the table to set it. No plan position is sent either; placeSpaceLabel stores
// that later.
QCoro::Task<void> SupabaseParkingRepository::addSpace(QString organizationId, QString buildingId,
                                                      QString label, bool accessible, bool nearEntrance,
                                                      int displayOrder) const
{
    QJsonObject row;
    row.insert(OrgColumn, organizationId);
    row.insert(BuildingColumn, buildingId);
    row.insert(QStringLiteral("label"), label);
    row.insert(QStringLiteral("is_accessible"), accessible);
    row.insert(QStringLiteral("near_entrance"), nearEntrance);
    row.insert(QStringLiteral("display_order"), displayOrder);
    const QJsonValue rows = row;
    co_await m_client->from(Spaces).insert(rows);
}

QCoro::Task<void> SupabaseParkingRepository::renameBuilding(QString organizationId, QString buildingId,
                                                            QString name, QString refused) const
{
    QJsonObject values;
    values.insert(QStringLiteral("name"), name);
    // Passing true brings the changed rows back, so they can be counted. The organization is part
    // of the filter, so an id from another organization matches nothing.
    const QJsonArray changed = co_await m_client->from(Buildings)
                                   .eq(OrgColumn, organizationId)
                                   .eq(QStringLiteral("id"), buildingId)
                                   .update(values, true);
    // An update that matches no row is not an error to PostgREST, so the count is what reveals it:
    // an empty array throws with the caller's text, one row means the name was saved.
    if (changed.size() != 1)
        throw AppError::state(refused);
}

// Builds the row apart from sending it; assign passes the result straight to the insert. The keys
// are the column names buildingRows reads back, plus the organization, the building and
// assigned_by.
QJsonObject SupabaseParkingRepository::assignmentRow(const QString& organizationId, const QString& buildingId,
                                                     const NewParkingAssignment& a,
                                                     const QJsonValue& assignedBy)
{
    QJsonObject row;
    row.insert(OrgColumn, organizationId);
    row.insert(BuildingColumn, buildingId);
    row.insert(QStringLiteral("parking_space_id"), a.spaceId);
    row.insert(QStringLiteral("resident_id"), a.residentId);
    // Inserting an undefined value into a QJsonObject removes the key instead of storing it.
    // Turning undefined into null keeps the column in the row, so a missing apartment is sent as
    // an explicit null.
    row.insert(QStringLiteral("apartment_id"), a.apartmentId.isUndefined() ? QJsonValue() : a.apartmentId);
    row.insert(QStringLiteral("needs_accessible_space"), a.needsAccessibleSpace);
    row.insert(QStringLiteral("needs_near_entrance"), a.needsNearEntrance);
    row.insert(QStringLiteral("accommodation_notes"), a.accommodationNotes);
    row.insert(QStringLiteral("vehicle_model"), a.vehicleModel);
    row.insert(QStringLiteral("vehicle_plate"), a.vehiclePlate);
    row.insert(QStringLiteral("vehicle_color"), a.vehicleColor);
    row.insert(QStringLiteral("assigned_by"), assignedBy);
    return row;
}

QCoro::Task<void> SupabaseParkingRepository::assign(QString organizationId, QString buildingId,
                                                    NewParkingAssignment assignment,
                                                    QJsonValue assignedBy) const
{
    const QJsonValue rows = assignmentRow(organizationId, buildingId, assignment, assignedBy);
    co_await m_client->from(Assignments).insert(rows);
}

// Replaces all three vehicle fields together, so the caller must pass the unchanged ones as well;
// an empty text is written as an empty text.
QCoro::Task<void> SupabaseParkingRepository::updateVehicle(QString organizationId, QString buildingId,
                                                           QString assignmentId, QString model, QString plate,
                                                           QString color, QString refused) const
{
    QJsonObject values;
    values.insert(QStringLiteral("vehicle_model"), model);
    values.insert(QStringLiteral("vehicle_plate"), plate);
    values.insert(QStringLiteral("vehicle_color"), color);
    const QJsonArray changed = co_await m_client->from(Assignments)
                                   .eq(OrgColumn, organizationId)
                                   .eq(BuildingColumn, buildingId)
                                   .eq(QStringLiteral("id"), assignmentId)
                                   .update(values, true);
    // As in renameBuilding, anything but exactly one changed row throws, so a vanished assignment
    // does not look like a successful save.
    if (changed.size() != 1)
        throw AppError::state(refused);
}

// The row is kept, not deleted. Once ended_at is set it no longer passes the null filter in
// buildingRows, so after the next read assignmentOf does not find it and the space can show as
// available.
QCoro::Task<void> SupabaseParkingRepository::endAssignment(QString assignmentId, QString endedAt) const
{
    QJsonObject values;
    values.insert(QStringLiteral("ended_at"), endedAt);
    co_await m_client->from(Assignments).eq(QStringLiteral("id"), assignmentId).update(values);
}

// Stores only the bytes; no table learns of the file here. Call it before addDocument or
// upsertLayout, so that a recorded path already has a file behind it when someone downloads it.
QCoro::Task<void> SupabaseParkingRepository::upload(QString path, QByteArray bytes, QString contentType) const
{
    co_await m_client->storage()
        .from(ParkingRules::Bucket)
        .upload(path, bytes, contentType, QStringLiteral("3600"), false);
}

// Adds a row and leaves earlier ones of the same type in place, so an assignment can hold several
// insurance documents, for example. latestDoc then chooses among them. document.typeKey should be
// a key from documentTypes, or the lookup by type will not find the row.
QCoro::Task<void> SupabaseParkingRepository::addDocument(QString organizationId, QString buildingId,
                                                         NewParkingDocument document,
                                                         QJsonValue uploadedBy) const
{
    QJsonObject row;
    row.insert(OrgColumn, organizationId);
    row.insert(BuildingColumn, buildingId);
    row.insert(QStringLiteral("parking_space_id"), document.spaceId);
    row.insert(QStringLiteral("assignment_id"), document.assignmentId);
    row.insert(QStringLiteral("document_type"), document.typeKey);
    row.insert(QStringLiteral("file_path"), document.filePath);
    row.insert(QStringLiteral("file_name"), document.fileName);
    row.insert(QStringLiteral("expires_on"), document.expiresOn);
    row.insert(QStringLiteral("uploaded_by"), uploadedBy);
    const QJsonValue rows = row;
    co_await m_client->from(Documents).insert(rows);
}

QCoro::Task<void> SupabaseParkingRepository::upsertLayout(QString organizationId, QString buildingId,
                                                          QString layoutPath, QString fileName,
                                                          QJsonValue updatedBy) const
{
    QJsonObject row;
    row.insert(OrgColumn, organizationId);
    row.insert(BuildingColumn, buildingId);
    row.insert(QStringLiteral("layout_path"), layoutPath);
    row.insert(QStringLiteral("file_name"), fileName);
    row.insert(QStringLiteral("updated_by"), updatedBy);
    const QJsonValue rows = row;
    // The conflict columns make this one row per building: the first drawing inserts it, and a
    // later one overwrites its path, file name and updated_by. PostgreSQL accepts such a conflict
    // target only when a unique constraint or index covers exactly these columns.
    co_await m_client->from(Layouts).upsert(rows, QStringLiteral("organization_id,building_id"));
}

// Both coordinates go in one update, so a space cannot end up with a new x beside an old y. They
// are sent as given and are meant as fractions of the plan: 0.5 and 0.25 put the label halfway
// across and a quarter of the way down.
QCoro::Task<void> SupabaseParkingRepository::placeSpaceLabel(QString spaceId, double x, double y) const
{
    QJsonObject values;
    values.insert(QStringLiteral("plan_x"), x);
    values.insert(QStringLiteral("plan_y"), y);
    co_await m_client->from(Spaces).eq(QStringLiteral("id"), spaceId).update(values);
}

// Touches only the lock flag, so the stored position stays as it was, both when locking and when
// unlocking.
QCoro::Task<void> SupabaseParkingRepository::lockSpaceLabel(QString spaceId, bool locked) const
{
    QJsonObject values;
    values.insert(QStringLiteral("plan_label_locked"), locked);
    co_await m_client->from(Spaces).eq(QStringLiteral("id"), spaceId).update(values);
}
