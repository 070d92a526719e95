/*
 * Reads, writes and removes apartment inspections in the cloud table and translates between cloud
 * rows and the flat rows stored on this computer. On reading, the row's notes become the payload,
 * photo references are downloaded where wanted, and a row whose two hashes still match is taken
 * from the caller's held rows instead of being made again. Saving goes the other way: it finds the
 * apartment, uploads photos, then upserts one row. Removing collects the photo paths before it
 * deletes the row that leads to them. The memory of made rows, m_made, belongs to one organization
 * and serves list().
 */
#include "core/inspections/supabase_inspection_repository.h"

#include "core/app_error.h"
#include "core/inspections/inspection_date_time.h"
#include "core/inspections/inspection_record.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

const QString InspectionMediaModule = OrganizationMediaStorage::ApartmentInspectionsModule;

QString inspectionVariantText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// A JSON number loses its fraction, 3.9 giving 3; a count stored as text is converted, "12" giving
// 12; null or a missing column gives 0.
qint64 inspectionCountOf(const QJsonValue& value)
{
    return value.isDouble() ? qint64(value.toDouble()) : value.toVariant().toLongLong();
}

// The decoded object, or an empty one when the text is no JSON object.
QJsonObject inspectionObjectOf(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The local identifier of a cloud row: its client_record_id, else its own id.
QString inspectionRecordIdOf(const QJsonObject& row)
{
    bool present = false;
    const QString client = jsonText(row.value(QStringLiteral("client_record_id")), &present);
    // What decides is presence, not content: a client_record_id reported as present but empty is
    // returned as it is, and list() then skips the row instead of using the cloud id.
    if (present)
        return client;
    return jsonText(row.value(QStringLiteral("id")));
}

// Some "photos" list at any depth holds an entry: only then has a download anything to do.
bool inspectionHasPhotoEntries(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // An empty "photos" list does not count, but the search goes on:
            // {"photos":[],"items":[{"photos":["a"]}]} is true because of the inner list. A
            // "photos" value that is an object is searched like a member of another name.
            if (it.key() == QLatin1String("photos") && it.value().isArray() &&
                !it.value().toArray().isEmpty())
                return true;
            if ((it.value().isObject() || it.value().isArray()) && inspectionHasPhotoEntries(it.value()))
                return true;
        }
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (const QJsonValue& item : items) {
            if (inspectionHasPhotoEntries(item))
                return true;
        }
    }
    return false;
}

// The record a cloud row carries in its notes: the JSON object written there, or a note of
// plain text; with its type and its inspection time (the row's, else now).
QJsonObject cloudInspectionPayload(const QJsonObject& row, const QString& recordId, const QString& notes)
{
    const QJsonDocument decoded = QJsonDocument::fromJson(notes.toUtf8());
    QJsonObject payload;
    // Notes holding a JSON array are not an object either, so they are kept as plain text under
    // "notes"; empty notes leave the payload empty.
    if (decoded.isObject())
        payload = decoded.object();
    else if (!notes.isEmpty())
        payload.insert(QStringLiteral("notes"), notes);
    const QJsonValue type = row.value(QStringLiteral("inspection_type"));
    payload.insert(QStringLiteral("inspectionType"),
                   type.isNull() || type.isUndefined() ? InspectionRecord::DefaultType : jsonText(type));
    bool present = false;
    QString stored = jsonText(row.value(QStringLiteral("inspected_at")), &present);
    // The clock makes the result differ from call to call, which is why cloudRowHash() gives no
    // hash for such a row.
    if (!present)
        stored = InspectionDateTime::toStorage(Environment::current().clock().nowUtc());
    payload.insert(QStringLiteral("inspectedAtUtc"),
                   InspectionDateTime::toStorage(InspectionDateTime::fromStored(payload, recordId, stored)));
    return payload;
}

QVariantMap localInspectionRow(const QJsonObject& row, const QString& recordId, const QJsonObject& payload,
                               const QString& notes)
{
    const auto count = [&](const char* column) {
        return inspectionCountOf(row.value(QLatin1String(column)));
    };
    QVariantMap local;
    local.insert(QStringLiteral("id"), recordId);
    local.insert(QStringLiteral("apartment_number"),
                 jsonText(row.value(QStringLiteral("apartment_number_snapshot"))));
    local.insert(QStringLiteral("resident_name"),
                 jsonText(row.value(QStringLiteral("resident_name_snapshot"))));
    local.insert(QStringLiteral("inspector"), jsonText(row.value(QStringLiteral("inspector_name_snapshot"))));
    local.insert(QStringLiteral("inspected_at"), payload.value(QStringLiteral("inspectedAtUtc")).toString());
    local.insert(QStringLiteral("total"), count("total"));
    local.insert(QStringLiteral("satisfactory"), count("satisfactory"));
    local.insert(QStringLiteral("defects"), count("defects"));
    local.insert(QStringLiteral("na"), count("na"));
    // QJsonObject sorts keys: the checklist's order is taken from the cloud's text.
    local.insert(QStringLiteral("payload"),
                 compactJsonWithMemberOrder(payload, u"items", jsonObjectKeysInOrder(notes, u"items")));
    return local;
}

// What a local row is made of, hashed: every column the making reads. None when the making also
// reads the clock (a row without its time).
std::optional<size_t> cloudRowHash(const QJsonObject& row, const QString& recordId, const QString& notes)
{
    // The columns here must match those read by cloudInspectionPayload() and localInspectionRow().
    // One left out would let a change in it pass unseen, and list() would go on returning the old
    // local row.
    bool hasTime = false;
    const QString time = jsonText(row.value(QStringLiteral("inspected_at")), &hasTime);
    if (!hasTime)
        return std::nullopt;
    bool hasType = false;
    const QString type = jsonText(row.value(QStringLiteral("inspection_type")), &hasType);
    const auto count = [&](const char* column) {
        return inspectionCountOf(row.value(QLatin1String(column)));
    };
    // hasType is hashed next to the text because a missing type is made into the default, while
    // one present with the same text is kept. The global seed belongs to the running process, so
    // these hashes can be compared only within it and must not be stored.
    return qHashMulti(QHashSeed::globalSeed(), recordId, notes, hasType, type, time,
                      jsonText(row.value(QStringLiteral("apartment_number_snapshot"))),
                      jsonText(row.value(QStringLiteral("resident_name_snapshot"))),
                      jsonText(row.value(QStringLiteral("inspector_name_snapshot"))), count("total"),
                      count("satisfactory"), count("defects"), count("na"));
}

// Covers the ten columns that localInspectionRow() fills, so a held row edited in one of them no
// longer matches and is made again from the cloud.
size_t localRowHash(const QVariantMap& row)
{
    const auto text = [&](const char* column) { return row.value(QLatin1String(column)).toString(); };
    const auto count = [&](const char* column) { return row.value(QLatin1String(column)).toLongLong(); };
    return qHashMulti(QHashSeed::globalSeed(), text("id"), text("payload"), text("inspected_at"),
                      text("apartment_number"), text("resident_name"), text("inspector"), count("total"),
                      count("satisfactory"), count("defects"), count("na"));
}

} // namespace

QCoro::Task<QList<QVariantMap>> SupabaseInspectionRepository::list(QString organizationId,
                                                                   QSet<QString> referencesOnly,
                                                                   QList<QVariantMap> held)
{
    BackendClient* client = SaasRuntime::client();
    if (!client || organizationId.isEmpty())
        co_return QList<QVariantMap>();
    const QJsonArray cloudRows = co_await client->from(Table)
                                     .select(QStringLiteral("*"))
                                     .eq(QStringLiteral("organization_id"), organizationId)
                                     .order(QStringLiteral("inspected_at"))
                                     .order(QStringLiteral("id"))
                                     .executeAll();
    // Hashes made for another organization are dropped, as the map is keyed by record id alone.
    if (m_madeIn != organizationId) {
        m_made.clear();
        m_madeIn = organizationId;
    }
    QHash<QString, qsizetype> heldIndex;
    heldIndex.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        heldIndex.insert(held[i].value(QStringLiteral("id")).toString(), i);
    // Filled anew on each call, so records gone from the cloud drop out when it replaces m_made at
    // the end.
    QHash<QString, Made> made;
    made.reserve(cloudRows.size());
    QList<QVariantMap> rows;
    rows.reserve(cloudRows.size());
    for (const QJsonValue& value : cloudRows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const QString recordId = inspectionRecordIdOf(row);
        if (recordId.isEmpty())
            continue;
        const QString notes = jsonText(row.value(QStringLiteral("notes")));
        const std::optional<size_t> cloudHash = cloudRowHash(row, recordId, notes);
        if (cloudHash) {
            const auto before = m_made.constFind(recordId);
            const auto mine = heldIndex.constFind(recordId);
            // Reuse needs three things: the cloud row hashes as it did when last made, the caller
            // still holds a row of that id, and that row hashes as the one made then. If only the
            // defects count changed in the cloud from 2 to 3, the first fails and the row is made
            // again; if the held row was edited, the third does.
            if (before != m_made.constEnd() && before->cloud == *cloudHash && mine != heldIndex.constEnd() &&
                localRowHash(held[*mine]) == before->local) {
                made.insert(recordId, *before);
                rows.append(held[*mine]);
                continue;
            }
        }
        QJsonObject payload = cloudInspectionPayload(row, recordId, notes);
        const bool photos = inspectionHasPhotoEntries(payload);
        // Records in referencesOnly keep the references as the cloud wrote them. For the others
        // the payload is replaced by what the download returns, and the call is left out when
        // there is no photo entry.
        if (!referencesOnly.contains(recordId) && photos) {
            const QJsonValue withReferences(payload);
            const QJsonValue withLocalPhotos = co_await OrganizationMediaStorage::downloadPhotoFields(
                InspectionMediaModule, organizationId, recordId, withReferences);
            payload = withLocalPhotos.toObject();
        }
        QVariantMap local = localInspectionRow(row, recordId, payload, notes);
        // A row with photos is made again each time: its downloads may be gone meanwhile.
        if (cloudHash && !photos)
            made.insert(recordId, {*cloudHash, localRowHash(local)});
        rows.append(std::move(local));
    }
    // Replaced only once every row is done: if a download throws, the earlier map stays, and its
    // entries are still checked against both hashes before use.
    m_made = std::move(made);
    co_return rows;
}

QCoro::Task<void> SupabaseInspectionRepository::save(QVariantMap row, QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::generic(NotConnected));
    const auto user = client->auth().currentUser();
    // The user's id goes into the row, so a client alone is not enough; no query is sent before
    // this check.
    if (organizationId.isEmpty() || !user || user->id.isEmpty())
        throw AppError::generic(NotConnected);
    const QString org = organizationId;

    const QString apartment = inspectionVariantText(row.value(QStringLiteral("apartment_number")));
    const QJsonArray apartments = co_await client->from(QStringLiteral("apartments"))
                                      .select(QStringLiteral("id, building_id"))
                                      .eq(QStringLiteral("organization_id"), org)
                                      .eq(QStringLiteral("apartment_number"), apartment)
                                      .limit(1)
                                      .execute();
    // Thrown before the photo upload, so a save for an unknown apartment leaves no files in the
    // storage.
    if (apartments.isEmpty())
        throw AppError::generic(
            QStringLiteral("Apartment %1 is not available in the company directory yet.").arg(apartment));
    const QJsonObject apartmentRow = apartments.first().toObject();

    const QString recordId = inspectionVariantText(row.value(QStringLiteral("id")));
    // A payload that is null or missing becomes "{}"; text that is no JSON object also ends as an
    // empty payload, through inspectionObjectOf().
    const QString payloadText = row.value(QStringLiteral("payload")).isNull()
                                    ? QStringLiteral("{}")
                                    : row.value(QStringLiteral("payload")).toString();
    QJsonObject payload = inspectionObjectOf(payloadText);
    const QString inspectedAt = InspectionDateTime::toStorage(InspectionDateTime::fromStored(
        payload, recordId, inspectionVariantText(row.value(QStringLiteral("inspected_at")))));
    payload.insert(QStringLiteral("inspectedAtUtc"), inspectedAt);
    const QJsonValue payloadValue(payload);
    // The photos go up before the row, because the notes written below are built from what the
    // upload returns. If it throws, the row is not written.
    const QJsonValue uploaded = co_await OrganizationMediaStorage::uploadPhotoFields(
        InspectionMediaModule, org, recordId, payloadValue);

    const QJsonValue type = payload.value(QStringLiteral("inspectionType"));
    const auto count = [&](const char* column) { return row.value(QLatin1String(column)).toLongLong(); };
    // The notes come from the uploaded payload but take the order of the items from payloadText,
    // since QJsonObject sorts its keys. inspector_user_id is the signed-in user, whatever name the
    // local row gives as inspector.
    QJsonObject cloudRow{
        {QStringLiteral("organization_id"), org},
        {QStringLiteral("building_id"), apartmentRow.value(QStringLiteral("building_id"))},
        {QStringLiteral("apartment_id"), apartmentRow.value(QStringLiteral("id"))},
        {QStringLiteral("client_record_id"), recordId},
        {QStringLiteral("apartment_number_snapshot"), apartment},
        {QStringLiteral("resident_name_snapshot"),
         inspectionVariantText(row.value(QStringLiteral("resident_name")))},
        {QStringLiteral("inspector_name_snapshot"),
         inspectionVariantText(row.value(QStringLiteral("inspector")))},
        {QStringLiteral("inspector_user_id"), user->id},
        {QStringLiteral("inspection_type"),
         type.isUndefined() || type.isNull() ? InspectionRecord::DefaultType : jsonText(type)},
        {QStringLiteral("inspected_at"), inspectedAt},
        {QStringLiteral("status"), QStringLiteral("Completed")},
        {QStringLiteral("total"), count("total")},
        {QStringLiteral("satisfactory"), count("satisfactory")},
        {QStringLiteral("defects"), count("defects")},
        {QStringLiteral("na"), count("na")},
        {QStringLiteral("notes"), compactJsonWithMemberOrder(uploaded.toObject(), u"items",
                                                             jsonObjectKeysInOrder(payloadText, u"items"))},
        {QStringLiteral("updated_at"),
         InspectionDateTime::toStorage(Environment::current().clock().nowUtc())},
    };
    const QJsonValue rowValue(cloudRow);
    co_await client->from(Table).upsert(rowValue, ConflictTarget);
}

QCoro::Task<void> SupabaseInspectionRepository::remove(QString recordId, QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    // Without a client this ends quietly and the cloud row stays.
    if (!client)
        co_return;
    const std::optional<QJsonObject> row = co_await client->from(Table)
                                               .select(QStringLiteral("id,notes"))
                                               .eq(QStringLiteral("organization_id"), organizationId)
                                               .eq(QStringLiteral("client_record_id"), recordId)
                                               .maybeSingle();
    // The paths must be gathered while the row exists, since its notes and its id lead to them.
    // Should the file removal throw, the row is still there and a new call can find the paths
    // again.
    if (row) {
        const QString notes = jsonText(row->value(QStringLiteral("notes")));
        const QJsonDocument decoded =
            QJsonDocument::fromJson((notes.isEmpty() ? QStringLiteral("{}") : notes).toUtf8());
        const QJsonArray photos = co_await client->from(PhotosTable)
                                      .select(QStringLiteral("storage_path"))
                                      .eq(QStringLiteral("organization_id"), organizationId)
                                      .eq(QStringLiteral("inspection_id"), row->value(QStringLiteral("id")))
                                      .execute();
        // Notes holding a JSON array are searched too. Paths from the photo table are appended
        // without a check for duplicates, so one path may be listed twice.
        QStringList paths = decoded.isNull() ? QStringList()
                                             : OrganizationMediaStorage::cloudPhotoReferences(
                                                   decoded.isObject() ? QJsonValue(decoded.object())
                                                                      : QJsonValue(decoded.array()));
        for (const QJsonValue& photo : photos)
            paths.append(jsonText(photo.toObject().value(QStringLiteral("storage_path"))));
        co_await OrganizationMediaStorage::removeObjectPaths(paths, organizationId);
    }
    // Runs even when no row was found above; it then matches nothing.
    co_await client->from(Table)
        .eq(QStringLiteral("organization_id"), organizationId)
        .eq(QStringLiteral("client_record_id"), recordId)
        .remove();
}
