/*
 * Carries common-area inspection records to and from their cloud rows, photos included. Saving
 * checks the session, finds a building, uploads the photos, builds the row from the uploaded areas
 * and upserts it; listing goes the other way, taking the areas out of a row, fetching their photos
 * and building the record last. The static converters define the row's format, so a column changed
 * in the writing one must be changed in the reading ones too. The backend client is taken anew for
 * each operation, and the photo steps work on the areas' JSON rather than on the record.
 */
#include "core/inspections/supabase_property_inspection_repository.h"

#include "core/app_error.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

// Upload and download pass the same module, so a photo is looked for where saving put it.
const QString PropertyPhotosModule = OrganizationMediaStorage::PropertyInspectionsModule;

QString compactPropertyAreas(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The object a text holds, or none.
std::optional<QJsonObject> propertyAreasInText(const QJsonValue& value)
{
    // A missing value is not a string, so it gives none as well. Text that does not parse leaves a
    // null document, which fails the object test below just as a JSON array does.
    if (!value.isString())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QJsonObject SupabasePropertyInspectionRepository::toRow(const PropertyInspectionRecord& record,
                                                        const QJsonObject& cloudAreas,
                                                        const QString& organizationId,
                                                        const QString& buildingId, const QString& userId)
{
    // The totals come from the record's own areas, while the checklist stored is cloudAreas. The
    // two are meant to be the same checklist, differing in photo references, so pass the areas
    // made from this very record.
    const PropertyInspectionCounts counts = PropertyInspectionRecord::countItems(record.areas);
    // The checklist is written twice, as an object in "details" and as compact text in "notes";
    // areasOfRow can read either one.
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("client_record_id"), record.id},
        {QStringLiteral("inspector_user_id"), userId},
        {QStringLiteral("inspector_name_snapshot"), record.inspector},
        {QStringLiteral("property_name_snapshot"), record.propertyName},
        {QStringLiteral("inspected_at"), InspectionDateTime::toStorage(record.inspectedAt)},
        {QStringLiteral("status"), QStringLiteral("Completed")},
        {QStringLiteral("total"), counts.total},
        {QStringLiteral("satisfactory"), counts.satisfactory},
        {QStringLiteral("issues"), counts.issues},
        {QStringLiteral("na"), counts.na},
        {QStringLiteral("notes"), compactPropertyAreas(cloudAreas)},
        {QStringLiteral("details"), cloudAreas},
        {QStringLiteral("updated_at"),
         InspectionDateTime::toStorage(Environment::current().clock().nowUtc())},
    };
}

QJsonObject SupabasePropertyInspectionRepository::areasOfRow(const QJsonObject& row)
{
    const QJsonValue details = row.value(QLatin1String("details"));
    QJsonObject areas;
    if (details.isObject())
        areas = details.toObject();
    else if (const std::optional<QJsonObject> inText = propertyAreasInText(details))
        areas = *inText;
    // An empty object counts as no checklist: with "details" {} and "notes" holding the text
    // {"Lobby":{}}, the areas come from the notes. When neither column holds an object, the result
    // is an empty object, not an error.
    if (areas.isEmpty()) {
        if (const std::optional<QJsonObject> notes = propertyAreasInText(row.value(QLatin1String("notes"))))
            areas = *notes;
    }
    return areas;
}

QString SupabasePropertyInspectionRepository::recordIdOfRow(const QJsonObject& row)
{
    // The fallback to "id" depends on the flag jsonText sets, not on whether the returned text is
    // empty.
    bool present = false;
    const QString client = jsonText(row.value(QLatin1String("client_record_id")), &present);
    return present ? client : jsonText(row.value(QLatin1String("id")));
}

PropertyInspectionRecord SupabasePropertyInspectionRepository::fromRow(const QJsonObject& row,
                                                                       const QJsonObject& areas)
{
    PropertyInspectionRecord r;
    r.id = recordIdOfRow(row);
    r.areas = areas;
    const QJsonValue inspected = row.value(QLatin1String("inspected_at"));
    std::optional<InspectionDateTime::Instant> at;
    if (!inspected.isNull() && !inspected.isUndefined())
        at = PropertyInspectionRecord::parseInstant(jsonText(inspected));
    // A missing, null or unreadable time becomes the current time, so the record is still listed.
    // Nothing is written back, so such a row gets a new time at each reading.
    r.inspectedAt = at.value_or(InspectionDateTime::instant(Environment::current().clock().nowUtc()));
    r.inspector = jsonText(row.value(QLatin1String("inspector_name_snapshot")));
    r.propertyName = jsonText(row.value(QLatin1String("property_name_snapshot")));
    return r;
}

QCoro::Task<QStringList> SupabasePropertyInspectionRepository::ids(QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    // These two columns are the ones recordIdOfRow reads; a change to its fallback needs a change
    // here.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("id,client_record_id"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("id"))
                                .executeAll();
    QStringList ids;
    ids.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        if (row.isObject())
            ids.append(recordIdOfRow(row.toObject()));
    }
    co_return ids;
}

QCoro::Task<QList<PropertyInspectionRecord>>
SupabasePropertyInspectionRepository::list(QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    // The second order settles ties: rows with the same inspection time keep a fixed order by id
    // from one listing to the next.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("inspected_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    QList<PropertyInspectionRecord> records;
    records.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        // The photo storage gets the same id that fromRow will give the record.
        const QString recordId = recordIdOfRow(row);
        const QJsonValue areas(areasOfRow(row));
        // Rows are handled one after another: the next row's photos are not asked for until this
        // row's are done.
        const QJsonValue local = co_await OrganizationMediaStorage::downloadPhotoFields(
            PropertyPhotosModule, organizationId, recordId, areas);
        // The areas passed are those the download returned, so the record does not take the cloud
        // references straight from the row.
        records.append(fromRow(row, local.toObject()));
    }
    co_return records;
}

QCoro::Task<QString> SupabasePropertyInspectionRepository::firstBuildingId(BackendClient* client,
                                                                           QString organizationId)
{
    const QJsonArray buildings = co_await client->from(QStringLiteral("buildings"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("organization_id"), organizationId)
                                     .order(QStringLiteral("created_at"))
                                     .limit(1)
                                     .execute();
    // No building gives an empty id instead of an exception; each caller decides what that means.
    // The record's save throws NoBuilding, the schedule's save returns false.
    const QString buildingId =
        buildings.isEmpty() ? QString() : jsonText(buildings.first().toObject().value(QLatin1String("id")));
    co_return buildingId;
}

QCoro::Task<void> SupabasePropertyInspectionRepository::save(PropertyInspectionRecord record,
                                                             QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    const auto user = client->auth().currentUser();
    // Checked before the first request, so a save without a user or an organization uploads
    // nothing.
    if (!user || user->id.isEmpty() || organizationId.isEmpty())
        throw AppError::state(NotConnected);
    // The building is settled before the photos go up, so an organization without one fails here
    // with no photo uploaded.
    const QString buildingId = co_await firstBuildingId(client, organizationId);
    if (buildingId.isEmpty())
        throw AppError::state(NoBuilding);
    const QJsonValue areas(record.areas);
    // The upload must come before the row is built, since the row stores the areas it returns. If
    // it throws, no row is written.
    const QJsonValue uploaded = co_await OrganizationMediaStorage::uploadPhotoFields(
        PropertyPhotosModule, organizationId, record.id, areas);
    const QJsonValue row(toRow(record, uploaded.toObject(), organizationId, buildingId, user->id));
    // The runtime may have stopped while the photos went up.
    client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    // With this conflict target, saving the same record id again in the same organization updates
    // its row instead of adding a second.
    co_await client->from(Table).upsert(row, ConflictTarget);
}
