/*
 * Brings the photo rows of one record in line with its photo list by uploading first and comparing
 * afterwards. The upload turns the list into references, whose object paths are then matched
 * against the rows stored for the owner row. Missing rows are inserted before anything is removed,
 * and removals come last, so a failure on the way leaves the old rows in place.
 */
#include "core/saas/data/cloud_photo_rows.h"

#include "core/app_error.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "platform/backend/backend_client.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace {

bool namesMissingPhotoFile(const QStringList& photos)
{
    for (const QString& entry : photos) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty() && !OrganizationMediaStorage::isCloudReference(trimmed) &&
            !QFileInfo(trimmed).isFile())
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<void> CloudPhotoRows::sync(QString module, QString organizationId, QString recordId,
                                       QStringList photos, QString ownerRowId, QString notConnected) const
{
    // Looked at before the upload, which drops entries whose file is gone.
    const bool keepStored = namesMissingPhotoFile(photos);
    const QStringList uploaded =
        co_await OrganizationMediaStorage::uploadPhotoList(module, organizationId, photos, recordId);
    QStringList desired;
    for (const QString& reference : uploaded) {
        const std::optional<QString> path = OrganizationMediaStorage::objectPathFromReference(reference);
        // Two entries can end in one object path, as with copies of one file under the same name,
        // and that path must get one row only.
        if (path && !desired.contains(*path))
            desired.append(*path);
    }

    // The runtime may have stopped while they went up.
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(notConnected));
    const QJsonArray rows = co_await client->from(table)
                                .select(QStringLiteral("id,storage_path"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .eq(ownerColumn, ownerRowId)
                                .execute();
    QSet<QString> existing;
    QList<QJsonObject> stale;
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject photo = value.toObject();
        const QString path = jsonText(photo.value(QLatin1String("storage_path")));
        if (!path.isEmpty())
            existing.insert(path);
        // With desired paths A and B and stored rows B and C, A is inserted below and C is stale.
        // A row without a path is stale too, as no desired path is empty.
        if (!desired.contains(path))
            stale.append(photo);
    }
    for (const QString& path : std::as_const(desired)) {
        if (existing.contains(path))
            continue;
        QJsonObject photo = extraColumns ? extraColumns(path) : QJsonObject();
        // Set after the extra columns, so these three win over equal names there.
        photo.insert(QStringLiteral("organization_id"), organizationId);
        photo.insert(ownerColumn, ownerRowId);
        photo.insert(QStringLiteral("storage_path"), path);
        co_await client->from(table).insert(photo);
    }
    // New rows are in place by now, even when the stored ones are kept.
    if (stale.isEmpty() || keepStored)
        co_return;
    QStringList stalePaths;
    for (const QJsonObject& photo : std::as_const(stale))
        stalePaths.append(jsonText(photo.value(QLatin1String("storage_path"))));
    // Objects go before rows: if this throws, the rows remain and a later sync finds them stale
    // again.
    co_await OrganizationMediaStorage::removeObjectPaths(stalePaths, organizationId);
    for (const QJsonObject& photo : std::as_const(stale)) {
        co_await client->from(table)
            .eq(QStringLiteral("organization_id"), organizationId)
            .eq(QStringLiteral("id"), photo.value(QLatin1String("id")))
            .remove();
    }
}
