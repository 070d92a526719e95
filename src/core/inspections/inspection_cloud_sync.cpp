// The cloud side of the apartment inspection store: the upsert of one row, the removal of one
// cloud record, and the sync that every list read runs first.
#include "core/inspections/inspection_database_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInspections)

namespace {

const QString MediaModule = OrganizationMediaStorage::ApartmentInspectionsModule;

// A missing column and a NULL one both give an empty text, since the map returns an invalid
// variant for an unknown key.
QString variantText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Takes a count sent as a number or as text: 12 and "12" both give 12, while null, a missing key
// or text that is no number gives 0.
qint64 countOf(const QJsonValue& value)
{
    return value.isDouble() ? qint64(value.toDouble()) : value.toVariant().toLongLong();
}

// The decoded object, or an empty one when the text is no JSON object.
QJsonObject objectOf(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The local identifier of a cloud row: its client_record_id, else its own id.
QString recordIdOf(const QJsonObject& row)
{
    bool present = false;
    const QString client = jsonText(row.value(QStringLiteral("client_record_id")), &present);
    // The flag decides, not the text: a client_record_id that counts as present is returned even
    // when empty, and pull then skips the row.
    if (present)
        return client;
    return jsonText(row.value(QStringLiteral("id")));
}

// Some "photos" list at any depth holds an entry: only then has a download anything to do.
bool hasPhotoEntries(const QJsonValue& value)
{
    // Walks objects and arrays depth first and stops at the first hit.
    // {"items":{"Sink":{"photos":["a.jpg"]}}} gives true; {"photos":[]} gives false, as an empty
    // list has nothing to fetch.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("photos") && it.value().isArray() &&
                !it.value().toArray().isEmpty())
                return true;
            if ((it.value().isObject() || it.value().isArray()) && hasPhotoEntries(it.value()))
                return true;
        }
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (const QJsonValue& item : items) {
            if (hasPhotoEntries(item))
                return true;
        }
    }
    return false;
}

// Compares the columns of a alone; what only b holds is ignored. pull passes the row built from
// the cloud as a and the row on file as b, so the order of the arguments matters.
bool sameRow(const QVariantMap& a, const QVariantMap& b)
{
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QVariant other = b.value(it.key());
        // Whole numbers are compared by value, so a 32-bit 5 equals a 64-bit 5. A NULL or missing
        // count differs even from 0, because toLongLong alone would turn it into 0.
        if (it.value().typeId() == QMetaType::LongLong || it.value().typeId() == QMetaType::Int) {
            if (other.isNull() || other.toLongLong() != it.value().toLongLong())
                return false;
        } else if (other.isNull() != it.value().isNull() || other.toString() != it.value().toString()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Builds a queue object for the key on each call, with one failure sentence shared by the pending
// writes and the pending deletes.
PendingQueue InspectionDatabaseService::queue(const QString& key)
{
    return PendingQueue(key, QStringLiteral("Could not store the inspection sync queue."));
}

// Uploads the photos first and the row afterwards, so the row can name cloud copies instead of
// files on this computer. Problems are thrown, not reported by a return value: syncCloud relies on
// that to keep an identifier queued or a one-time flag unset.
QCoro::Task<void> InspectionDatabaseService::saveToCloud(QVariantMap row,
                                                         std::optional<QString> organizationId)
{
    BackendClient* client = SaasRuntime::client();
    const auto user = client ? client->auth().currentUser() : std::nullopt;
    // The user is looked up only when there is a client, and the test stops at the first condition
    // that holds, so nothing null is dereferenced. No request has been sent yet.
    if (!client || !organizationId || organizationId->isEmpty() || !user || user->id.isEmpty())
        throw AppError::generic(
            QStringLiteral("Sign in to a company cloud workspace before syncing inspections."));
    const QString org = *organizationId;

    const QString apartment = variantText(row.value(QStringLiteral("apartment_number")));
    const QJsonArray apartments = co_await client->from(QStringLiteral("apartments"))
                                      .select(QStringLiteral("id, building_id"))
                                      .eq(QStringLiteral("organization_id"), org)
                                      .eq(QStringLiteral("apartment_number"), apartment)
                                      .limit(1)
                                      .execute();
    // Throwing leaves a queued record in its queue, so a later sync tries again once the directory
    // has the apartment.
    if (apartments.isEmpty())
        throw AppError::generic(
            QStringLiteral("Apartment %1 is not available in the company directory yet.").arg(apartment));
    // Building and apartment ids come from the same directory row, so the pair always belongs
    // together.
    const QJsonObject apartmentRow = apartments.first().toObject();

    const QString recordId = variantText(row.value(QStringLiteral("id")));
    // The original text is kept beside the parsed object because QJsonObject sorts its keys; the
    // order of the items can be read only from the text.
    const QString payloadText = row.value(QStringLiteral("payload")).isNull()
                                    ? QStringLiteral("{}")
                                    : row.value(QStringLiteral("payload")).toString();
    QJsonObject payload = objectOf(payloadText);
    // The time is settled once and then goes into both the payload and the inspected_at column, so
    // the two cannot disagree.
    const QString inspectedAt = InspectionDateTime::toStorage(InspectionDateTime::fromStored(
        payload, recordId, variantText(row.value(QStringLiteral("inspected_at")))));
    payload.insert(QStringLiteral("inspectedAtUtc"), inspectedAt);
    // Given a name because it is passed to an awaited call, and no temporary may span an await.
    const QJsonValue payloadValue(payload);
    const QJsonValue uploaded =
        co_await OrganizationMediaStorage::uploadPhotoFields(MediaModule, org, recordId, payloadValue);

    // Undefined and null both mean that no type was recorded and take the default; other values go
    // up in their text form.
    const QJsonValue type = payload.value(QStringLiteral("inspectionType"));
    const auto count = [&](const char* column) { return row.value(QLatin1String(column)).toLongLong(); };
    // The notes column carries the whole payload as JSON text, which pull parses again. It is
    // built from the uploaded version, with the items in the order of the local text. The snapshot
    // columns hold the apartment, resident and inspector as the local row has them at this save.
    QJsonObject cloudRow{
        {QStringLiteral("organization_id"), org},
        {QStringLiteral("building_id"), apartmentRow.value(QStringLiteral("building_id"))},
        {QStringLiteral("apartment_id"), apartmentRow.value(QStringLiteral("id"))},
        {QStringLiteral("client_record_id"), recordId},
        {QStringLiteral("apartment_number_snapshot"), apartment},
        {QStringLiteral("resident_name_snapshot"), variantText(row.value(QStringLiteral("resident_name")))},
        {QStringLiteral("inspector_name_snapshot"), variantText(row.value(QStringLiteral("inspector")))},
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
    const QString conflict = QStringLiteral("organization_id,client_record_id");
    // The conflict key makes a repeated upload update the same record, which the retries in
    // syncCloud depend on.
    co_await client->from(QStringLiteral("inspections")).upsert(rowValue, conflict);
}

// Collects the photo paths, removes the stored objects and deletes the row last. The row is what
// leads to the paths, so if removing the objects throws, the row is still there for the next
// attempt.
QCoro::Task<void> InspectionDatabaseService::deleteCloudInspection(QString recordId, QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return;
    const std::optional<QJsonObject> row = co_await client->from(QStringLiteral("inspections"))
                                               .select(QStringLiteral("id,notes"))
                                               .eq(QStringLiteral("organization_id"), organizationId)
                                               .eq(QStringLiteral("client_record_id"), recordId)
                                               .maybeSingle();
    // A record the cloud does not hold has no photos to look up; the final delete then simply
    // matches nothing.
    if (row) {
        const QString notes = jsonText(row->value(QStringLiteral("notes")));
        // Empty notes are read as an empty object. Text that is not JSON gives a null document,
        // and then just the photo rows supply paths.
        const QJsonDocument decoded =
            QJsonDocument::fromJson((notes.isEmpty() ? QStringLiteral("{}") : notes).toUtf8());
        const QJsonArray photos = co_await client->from(QStringLiteral("inspection_photos"))
                                      .select(QStringLiteral("storage_path"))
                                      .eq(QStringLiteral("organization_id"), organizationId)
                                      .eq(QStringLiteral("inspection_id"), row->value(QStringLiteral("id")))
                                      .execute();
        // Paths are gathered from the references inside the payload and from the photo rows, as
        // either source may name a file the other lacks. The same path can therefore be listed
        // twice.
        QStringList paths = decoded.isNull() ? QStringList()
                                             : OrganizationMediaStorage::cloudPhotoReferences(
                                                   decoded.isObject() ? QJsonValue(decoded.object())
                                                                      : QJsonValue(decoded.array()));
        for (const QJsonValue& photo : photos)
            paths.append(jsonText(photo.toObject().value(QStringLiteral("storage_path"))));
        co_await OrganizationMediaStorage::removeObjectPaths(paths, organizationId);
    }
    // Both filters are needed: the client_record_id picks the record, and the organization keeps
    // the delete from reaching another organization's record of the same identifier.
    co_await client->from(QStringLiteral("inspections"))
        .eq(QStringLiteral("organization_id"), organizationId)
        .eq(QStringLiteral("client_record_id"), recordId)
        .remove();
}

// Sends local changes up before taking cloud rows down: first the one-time seeding, then deletes,
// old photos and queued writes, and the pull at the end. With the pull earlier, cloud copies could
// replace edits not yet sent. A record that fails to go up does not stop the others in its stage.
QCoro::Task<void> InspectionDatabaseService::syncCloud(Scope scope)
{
    BackendClient* client = SaasRuntime::client();
    if (!scope.cloud || !client || !scope.organizationId)
        co_return;
    const QString org = *scope.organizationId;
    const std::optional<QString> target = org; // named: no temporary may span an await
    PreferencesStore& prefs = Environment::current().prefs();
    // The flags and queues hang on the scope's key, so each scope keeps its own progress.
    const QString seededKey = scope.key + CloudSeededSuffix;
    const QString writesKey = scope.key + PendingWritesSuffix;
    const QString deletesKey = scope.key + PendingDeletesSuffix;
    const QString mediaKey = scope.key + LocalMediaSeededSuffix;

    try {
        // One snapshot of the local rows, taken before the first request, serves all stages, and
        // pull compares the cloud against it.
        QHash<QString, QVariantMap> local;
        // An empty filter, named for the same reason as target, asks for the rows without
        // restricting them.
        const std::optional<QString> everyRow;
        const QList<QVariantMap> rows = co_await selectRows(everyRow);
        for (const QVariantMap& row : rows)
            local.insert(variantText(row.value(QStringLiteral("id"))), row);

        // What existed here before the workspace was joined goes up once.
        QSet<QString> seeded;
        // The flag is set only after a pass without failures. If 3 of 10 local rows are missing
        // from the cloud and one upload fails, the next sync lists the cloud again and finds just
        // that one missing.
        if (!prefs.boolOr(seededKey, false)) {
            const QJsonArray cloudRows = co_await client->from(QStringLiteral("inspections"))
                                             .select(QStringLiteral("id,client_record_id"))
                                             .eq(QStringLiteral("organization_id"), org)
                                             .order(QStringLiteral("id"))
                                             .executeAll();
            QSet<QString> cloudIds;
            for (const QJsonValue& value : cloudRows) {
                if (value.isObject())
                    cloudIds.insert(recordIdOf(value.toObject()));
            }
            bool failed = false;
            for (auto it = local.begin(); it != local.end(); ++it) {
                // A record the cloud already has is not sent, so seeding does not overwrite the
                // cloud's copy.
                if (cloudIds.contains(it.key()))
                    continue;
                try {
                    co_await saveToCloud(it.value(), target);
                    // Remembered so that the photo stage below does not upload the same row a
                    // second time.
                    seeded.insert(it.key());
                } catch (const std::exception&) {
                    failed = true;
                }
            }
            if (!failed)
                prefs.setBool(seededKey, true);
        }

        QStringList deletes = queue(deletesKey).ids();
        // Iterates over a copy because removeAll changes the list inside the loop. An identifier
        // leaves the list only after its delete returns; one that throws stays and is stored again
        // below.
        for (const QString& id : QStringList(deletes)) {
            try {
                co_await deleteCloudInspection(id, org);
                deletes.removeAll(id);
            } catch (const std::exception&) {
            }
        }
        queue(deletesKey).set(deletes);

        // Rows saved before photos went to the cloud still name local files: upload them once.
        if (!prefs.boolOr(mediaKey, false)) {
            bool failed = false;
            for (auto it = local.begin(); it != local.end(); ++it) {
                // Uploading a record that still waits for deletion would put it back in the cloud,
                // and a row seeded in this run has just had its photos uploaded.
                if (it.key().isEmpty() || deletes.contains(it.key()) || seeded.contains(it.key()))
                    continue;
                try {
                    const QString payload = it.value().value(QStringLiteral("payload")).isNull()
                                                ? QStringLiteral("{}")
                                                : it.value().value(QStringLiteral("payload")).toString();
                    const QJsonDocument decoded = QJsonDocument::fromJson(payload.toUtf8());
                    // Thrown to reach the catch below: the row is passed over and the flag stays
                    // unset, so the next sync looks at it again.
                    if (decoded.isNull())
                        throw AppError::format(QStringLiteral("Unreadable inspection payload."));
                    const QJsonValue record =
                        decoded.isObject() ? QJsonValue(decoded.object()) : QJsonValue(decoded.array());
                    // Rows whose photos are all in the cloud cost no request here.
                    if (OrganizationMediaStorage::hasLocalPhotos(record))
                        co_await saveToCloud(it.value(), target);
                } catch (const std::exception&) {
                    failed = true;
                }
            }
            // As with seeding, one failure leaves the flag unset and the next sync goes through
            // the rows again. Those already sent are uploaded again if their local payload still
            // names local files.
            if (!failed)
                prefs.setBool(mediaKey, true);
        }

        QStringList writes = queue(writesKey).ids();
        // Again a copy, as entries are removed during the loop. A write that fails keeps its
        // identifier for the next sync.
        for (const QString& id : QStringList(writes)) {
            const auto found = local.constFind(id);
            if (found == local.constEnd()) {
                writes.removeAll(id); // the record no longer exists here
                continue;
            }
            try {
                co_await saveToCloud(found.value(), target);
                writes.removeAll(id);
            } catch (const std::exception&) {
            }
        }
        queue(writesKey).set(writes);

        // These sets hold what is still unsent. pull leaves those identifiers alone, so an unsent
        // edit is not replaced by the cloud's copy and a deleted record does not come back.
        const QSet<QString> writeSet(writes.begin(), writes.end());
        const QSet<QString> deleteSet(deletes.begin(), deletes.end());
        co_await pull(scope, local, writeSet, deleteSet);
    } catch (const std::exception& error) {
        // The error ends here and is only logged, so a failed sync does not fail the list read
        // that started it; the local rows remain available.
        qCDebug(lcInspections).noquote() << "Inspection sync stopped: " + errorText(error);
    }
}

// Brings every cloud row of the organization into the file, unless its identifier still
// waits in a queue. Rows the file already holds unchanged are not written again; rows written
// before a failure stay written.
QCoro::Task<void> InspectionDatabaseService::pull(Scope scope, const QHash<QString, QVariantMap>& local,
                                                  const QSet<QString>& writes, const QSet<QString>& deletes)
{
    BackendClient* client = SaasRuntime::client();
    // Dereferenced without a test: syncCloud returns early when the scope has no organization, and
    // any other caller must make the same check.
    const QString org = *scope.organizationId;
    const QJsonArray cloudRows = co_await client->from(QStringLiteral("inspections"))
                                     .select(QStringLiteral("*"))
                                     .eq(QStringLiteral("organization_id"), org)
                                     .order(QStringLiteral("inspected_at"))
                                     .order(QStringLiteral("id"))
                                     .executeAll();
    QList<QVariantMap> changed;
    // C++ does not allow co_await inside a catch handler. The error is therefore kept here, the
    // rows gathered so far are written after the try block, and then it is thrown again.
    std::exception_ptr failure;
    try {
        for (const QJsonValue& value : cloudRows) {
            if (!value.isObject())
                continue;
            const QJsonObject row = value.toObject();
            const QString recordId = recordIdOf(row);
            if (recordId.isEmpty() || writes.contains(recordId) || deletes.contains(recordId))
                continue;

            const QString notes = jsonText(row.value(QStringLiteral("notes")));
            const QJsonDocument decoded = QJsonDocument::fromJson(notes.toUtf8());
            QJsonObject payload;
            // Notes holding a JSON object are the full payload. Anything else that is not empty is
            // kept as plain text: Leaking tap becomes {"notes":"Leaking tap"}. Empty notes leave
            // the payload empty.
            if (decoded.isObject())
                payload = decoded.object();
            else if (!notes.isEmpty())
                payload.insert(QStringLiteral("notes"), notes);

            const QJsonValue type = row.value(QStringLiteral("inspection_type"));
            // The column wins over a type already inside the payload.
            payload.insert(QStringLiteral("inspectionType"), type.isNull() || type.isUndefined()
                                                                 ? InspectionRecord::DefaultType
                                                                 : jsonText(type));
            bool present = false;
            QString stored = jsonText(row.value(QStringLiteral("inspected_at")), &present);
            // A row without a time offers the current time to fromStored, which also looks at the
            // payload and the identifier.
            if (!present)
                stored = InspectionDateTime::toStorage(Environment::current().clock().nowUtc());
            payload.insert(
                QStringLiteral("inspectedAtUtc"),
                InspectionDateTime::toStorage(InspectionDateTime::fromStored(payload, recordId, stored)));
            QJsonObject localPayload = payload;
            // Without photo entries the payload is used as it is and the download call is skipped.
            if (hasPhotoEntries(payload)) {
                const QJsonValue payloadValue(payload);
                const QJsonValue withLocalPhotos = co_await OrganizationMediaStorage::downloadPhotoFields(
                    MediaModule, org, recordId, payloadValue);
                localPayload = withLocalPhotos.toObject();
            }

            const auto count = [&](const char* column) { return countOf(row.value(QLatin1String(column))); };
            // Uses the column names that saveToCloud reads, so a pulled row can later be sent up
            // again unchanged in form.
            QVariantMap localRow;
            localRow.insert(QStringLiteral("id"), recordId);
            localRow.insert(QStringLiteral("apartment_number"),
                            jsonText(row.value(QStringLiteral("apartment_number_snapshot"))));
            localRow.insert(QStringLiteral("resident_name"),
                            jsonText(row.value(QStringLiteral("resident_name_snapshot"))));
            localRow.insert(QStringLiteral("inspector"),
                            jsonText(row.value(QStringLiteral("inspector_name_snapshot"))));
            // Taken from the payload, where the time is already in storage form. sameRow compares
            // text, so the cloud's own spelling of the same moment would make the row look
            // changed.
            localRow.insert(QStringLiteral("inspected_at"),
                            localPayload.value(QStringLiteral("inspectedAtUtc")).toString());
            localRow.insert(QStringLiteral("total"), count("total"));
            localRow.insert(QStringLiteral("satisfactory"), count("satisfactory"));
            localRow.insert(QStringLiteral("defects"), count("defects"));
            localRow.insert(QStringLiteral("na"), count("na"));
            // The item order comes from the notes text, because the parsed object has sorted keys.
            // It also matters for the comparison below: the same items in another order would be a
            // different text and cause a needless write.
            localRow.insert(
                QStringLiteral("payload"),
                compactJsonWithMemberOrder(localPayload, u"items", jsonObjectKeysInOrder(notes, u"items")));
            const auto held = local.constFind(recordId);
            // New and differing rows are collected for a single write; when nothing has changed,
            // the file is not touched.
            if (held == local.constEnd() || !sameRow(localRow, held.value()))
                changed.append(localRow);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also runs after a failure, so one broken download does not discard the rows handled before
    // it.
    if (!changed.isEmpty())
        co_await writeRows(changed);
    // Goes to the catch in syncCloud, which logs it.
    if (failure)
        std::rethrow_exception(failure);
}
