/*
 * Translates incident reports to cloud rows and back. Reading fetches the incident rows and then
 * the photo rows, joins the two in memory by the incident row's own id, and swaps the stored paths
 * for local copies. Writing goes through building, apartment, existing row, upsert and photos in
 * that order, because later steps need ids found by earlier ones. These are separate requests, so
 * a failure part way leaves what was already written; the conflict key lets a repeated write land
 * on the same row.
 */
#include "core/incidents/supabase_incident_repository.h"

#include "core/app_error.h"
#include "core/saas/data/cloud_photo_rows.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "core/work_orders/work_order.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QHash>
#include <QJsonArray>

namespace {

// No row and an id with empty text both become JSON null, so callers need a single isNull test.
QJsonValue idOrNull(const std::optional<QJsonObject>& row)
{
    if (!row)
        return QJsonValue();
    const QString id = jsonText(row->value(QLatin1String("id")));
    return id.isEmpty() ? QJsonValue() : QJsonValue(id);
}

} // namespace

// Attachments are not part of the row; write sends them as photo rows. The column created_by is
// also absent here, because write adds it just for new rows.
QJsonObject SupabaseIncidentRepository::toRow(const IncidentReport& r, const QString& organizationId,
                                              const QJsonValue& buildingId, const QJsonValue& apartmentId)
{
    // The local time is sent as UTC: 14:30 at five hours behind UTC goes up as 19:30. The incident
    // number is repeated under emergency_services when police were called, and fromRow reads it
    // back from incident_number alone.
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("apartment_id"), apartmentId},
        {QStringLiteral("client_record_id"), r.id},
        {QStringLiteral("apartment_number_snapshot"), r.apartmentNumber},
        {QStringLiteral("incident_at"), r.dateTime.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("incident_type"), r.type},
        {QStringLiteral("location"), r.location},
        {QStringLiteral("people_involved"), r.peopleInvolved},
        {QStringLiteral("witnesses"), r.witnesses},
        {QStringLiteral("security_involved"), r.securityInvolved},
        {QStringLiteral("police_contacted"), r.police911},
        {QStringLiteral("incident_number"), r.incidentNumber},
        {QStringLiteral("emergency_services"), r.police911 ? r.incidentNumber : QString()},
        {QStringLiteral("description"), r.description},
        {QStringLiteral("actions_taken"), r.actionsTaken},
        {QStringLiteral("follow_up"), r.followUp},
        {QStringLiteral("status"), r.status},
        {QStringLiteral("updated_at"), Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs)},
    };
}

IncidentReport SupabaseIncidentRepository::fromRow(const QJsonObject& row)
{
    IncidentReport r;
    bool present = false;
    r.id = jsonText(row.value(QLatin1String("client_record_id")), &present);
    // A row without a client_record_id is known here by its own cloud id.
    if (!present)
        r.id = jsonText(row.value(QLatin1String("id")));
    r.apartmentNumber = jsonTextOr(row, QLatin1String("apartment_number_snapshot"), {});
    const QJsonValue at = row.value(QLatin1String("incident_at"));
    const QDateTime parsed = at.isString() ? WorkOrder::parseIso(at.toString()) : QDateTime();
    // A missing, non-text or unreadable time becomes the current time, so dateTime is set whatever
    // the row holds.
    r.dateTime = parsed.isValid() ? parsed.toLocalTime() : Environment::current().clock().now().toLocalTime();
    r.type = jsonTextOr(row, QLatin1String("incident_type"), IncidentReport::DefaultType);
    r.location = jsonTextOr(row, QLatin1String("location"), {});
    r.peopleInvolved = jsonTextOr(row, QLatin1String("people_involved"), {});
    r.witnesses = jsonTextOr(row, QLatin1String("witnesses"), {});
    // Comparing with JSON true makes a missing key, null, 1 or the text "true" read as false.
    r.securityInvolved = row.value(QLatin1String("security_involved")) == QJsonValue(true);
    r.police911 = row.value(QLatin1String("police_contacted")) == QJsonValue(true);
    r.incidentNumber = jsonTextOr(row, QLatin1String("incident_number"), {});
    r.description = jsonTextOr(row, QLatin1String("description"), {});
    r.actionsTaken = jsonTextOr(row, QLatin1String("actions_taken"), {});
    r.followUp = jsonTextOr(row, QLatin1String("follow_up"), {});
    r.status = jsonTextOr(row, QLatin1String("status"), IncidentReport::Open);
    return r;
}

QCoro::Task<QList<IncidentReport>> SupabaseIncidentRepository::readAll(QString organizationId)
{
    // A pointer, so that it can be set anew after the first await.
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotSignedIn));
    // The id settles ties between equal times, which gives such rows a definite order.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("incident_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    // Looked up again because other code may have run during the await and the sign-in may have
    // ended.
    client = &CloudTenancy::clientOr(AppError::state(NotSignedIn));
    // Newest attachment first, so each report's list is built back to front in the order its
    // files were attached.
    const QJsonArray photos = co_await client->from(PhotosTable)
                                  .select(QStringLiteral("incident_id,storage_path"))
                                  .eq(QStringLiteral("organization_id"), organizationId)
                                  .order(QStringLiteral("created_at"))
                                  .order(QStringLiteral("id"))
                                  .executeAll();
    // Keyed by the incident row's cloud id, which is what photo rows refer to, not by
    // client_record_id.
    QHash<QString, QStringList> paths;
    // Rows arriving as c, b, a are appended as a, b, c. The index is signed, so an empty array
    // starts at -1 and the loop does not run.
    for (qsizetype i = photos.size() - 1; i >= 0; --i) {
        if (!photos[i].isObject())
            continue;
        const QJsonObject photo = photos[i].toObject();
        const QString incident = jsonText(photo.value(QLatin1String("incident_id")));
        const QString path = jsonText(photo.value(QLatin1String("storage_path")));
        if (!incident.isEmpty() && !path.isEmpty())
            paths[incident].append(path);
    }

    QList<IncidentReport> reports;
    reports.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        IncidentReport report = fromRow(row);
        QStringList references;
        // The lookup uses the row's id, since report.id normally holds the client_record_id and
        // would find nothing here.
        for (const QString& path : paths.value(jsonText(row.value(QLatin1String("id")))))
            references.append(OrganizationMediaStorage::referenceForObjectPath(path));
        // Without photo rows no download is started and the attachments stay empty. Downloads for
        // different reports run one after another, as each is awaited inside the loop.
        if (!references.isEmpty()) {
            const QStringList local = co_await OrganizationMediaStorage::downloadPhotoList(
                OrganizationMediaStorage::IncidentsModule, organizationId, references, report.id);
            report.attachments = local;
        }
        reports.append(std::move(report));
    }
    co_return reports;
}

// Both arguments are taken by value: the coroutine suspends several times, and a reference to a
// caller's object could dangle by then.
QCoro::Task<void> SupabaseIncidentRepository::write(IncidentReport report, QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::generic(NotSignedIn));
    const auto user = client->auth().currentUser();
    // A client can exist without a signed-in user. Stopping here means no request is sent, and
    // user->id can be relied on for created_by below.
    if (!user || user->id.isEmpty())
        throw AppError::generic(NotSignedIn);

    // One building stands for the organization. The limit keeps maybeSingle from seeing several
    // rows when there are more buildings.
    const std::optional<QJsonObject> building = co_await client->from(QStringLiteral("buildings"))
                                                    .select(QStringLiteral("id"))
                                                    .eq(QStringLiteral("organization_id"), organizationId)
                                                    .order(QStringLiteral("created_at"))
                                                    .limit(1)
                                                    .maybeSingle();
    const QJsonValue buildingId = idOrNull(building);
    // The building id also filters the apartment lookup, so the write ends here, before anything
    // has been changed in the cloud.
    if (buildingId.isNull())
        throw AppError::generic(NoProperty);

    // More than one apartment of that number is a failure of the read (PGRST116).
    const std::optional<QJsonObject> apartment =
        co_await client->from(QStringLiteral("apartments"))
            .select(QStringLiteral("id"))
            .eq(QStringLiteral("organization_id"), organizationId)
            .eq(QStringLiteral("building_id"), buildingId)
            .eq(QStringLiteral("apartment_number"), report.apartmentNumber)
            .maybeSingle();
    // Asked just to decide on created_by; the upsert finds the row to update by its conflict
    // target.
    const std::optional<QJsonObject> existing = co_await client->from(Table)
                                                    .select(QStringLiteral("id"))
                                                    .eq(QStringLiteral("organization_id"), organizationId)
                                                    .eq(QStringLiteral("client_record_id"), report.id)
                                                    .maybeSingle();
    // An apartment that is not found gives a null apartment_id and does not stop the write; the
    // number itself is kept in apartment_number_snapshot.
    QJsonObject row = toRow(report, organizationId, buildingId, idOrNull(apartment));
    // Left out for an existing row, so a later save by someone else does not send a new creator.
    if (!existing)
        row.insert(QStringLiteral("created_by"), user->id);
    const QJsonArray written =
        co_await client->from(Table).select(QStringLiteral("id")).upsert(row, ConflictTarget, true);
    // The single returned row is the proof that the write took place; an empty reply counts as a
    // failure.
    if (written.size() != 1)
        throw AppError::state(QStringLiteral("The incident row was not written."));
    // The photo rows point to their incident through this id, so photos cannot be synced without
    // it.
    const QString incidentId = jsonText(written.first().toObject().value(QLatin1String("id")));
    if (incidentId.isEmpty())
        throw AppError::state(QStringLiteral("The incident row was not written."));

    // The caption is the last segment of the path: "a/b/leak.jpg" gives "leak.jpg".
    const CloudPhotoRows photoRows{
        .table = PhotosTable,
        .ownerColumn = QStringLiteral("incident_id"),
        .extraColumns = [](const QString& path) {
            return QJsonObject{{QStringLiteral("caption"), path.section(QLatin1Char('/'), -1)}};
        }};
    // Photos come last because the id of a new incident exists only after the upsert. An error
    // here reaches the caller with the incident row already written.
    co_await photoRows.sync(OrganizationMediaStorage::IncidentsModule, organizationId, report.id,
                            report.attachments, incidentId, NotSignedIn);
}
