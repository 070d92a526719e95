#pragma once

#include "core/inspections/property_inspection_record.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The common-area inspections of the active organization on this computer: one JSON list under
// the organization's scoped key, written first on every save and mirrored to the cloud table
// "property_inspections" while the cloud is ready. A save the cloud refused is queued by
// identifier; every list read with an organization uploads once what the cloud lacks, re-uploads
// once the records that still name local photo files, replays the queue and then keeps the
// cloud's rows plus the records still queued or whose first upload failed.
//
// A save made while the cloud is ready but no organization is active is queued under the local
// key; the first read with an active organization takes it into that organization's list and
// uploads it.
//
// Saves and reads run one at a time in the order they were started: a read never writes back a
// list it read before a save changed it, and no queue change is lost. The lock is taken before
// the organization is looked up, since that look-up asks the server and could reorder them.
class PropertyInspectionService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.property_inspections");
    static inline const QString LocalKey = BaseKey + QStringLiteral(".local");
    static inline const QString CloudSeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString LocalMediaSeededSuffix = QStringLiteral(".local_media_seeded.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    // Stored list texts that could not be read, kept before a write replaces them.
    static inline const QString UnreadableSuffix = QStringLiteral(".unreadable.v1");

    static inline const QString Table = QStringLiteral("property_inspections");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing property inspections.");
    static inline const QString NoBuilding =
        QStringLiteral("Add a company building before syncing property inspections.");

    PropertyInspectionService() = default;

    // The current home's service.
    static PropertyInspectionService& instance();

    // The records, newest first. Cloud problems never fail it: the local list is answered.
    QCoro::Task<QList<PropertyInspectionRecord>> all();
    // Stores the record here (replacing one of the same id in place, else at the front), then in
    // the cloud: true when the cloud copy is current or the cloud is not in use; false when the
    // record waits in a queue for the cloud. Errors of the local write pass.
    QCoro::Task<bool> save(PropertyInspectionRecord record);
    // Copies the file into the record's photo folder as "photo_<microseconds><extension>"; the
    // source path itself when no file is there.
    QCoro::Task<QString> copyPhoto(QString recordId, QString sourcePath);

    // Documents/Vantorel/property_inspections, the same for every organization.
    static QString photoRoot();
    // The record's folder inside the root; none when the identifier would not name one.
    static std::optional<QString> photoFolder(const QString& recordId);

    // The stored list, newest first; none when the text is empty or cannot be read (readable
    // then tells which).
    static QList<PropertyInspectionRecord> decode(const QString& stored, bool* readable = nullptr);
    static QString encode(const QList<PropertyInspectionRecord>& records);

    // The cloud row of a record whose areas already hold cloud references.
    static QJsonObject toRow(const PropertyInspectionRecord& record, const QJsonObject& cloudAreas,
                             const QString& organizationId, const QString& buildingId, const QString& userId);
    // The areas of a cloud row: "details" as an object or JSON text, else "notes" as JSON text.
    static QJsonObject areasOfRow(const QJsonObject& row);
    static PropertyInspectionRecord fromRow(const QJsonObject& row, const QJsonObject& areas);
    // client_record_id, else the row's own id, as text.
    static QString recordIdOfRow(const QJsonObject& row);
    // The id of the organization's first building (by creation); empty when it has none.
    static QCoro::Task<QString> firstBuildingId(BackendClient* client, QString organizationId);

private:
    using Scope = TenantScopedStorage::Scope;
    static QCoro::Task<Scope> currentScope();

    static QList<PropertyInspectionRecord> readLocal(const QString& key);
    static void writeLocal(const QString& key, const QList<PropertyInspectionRecord>& records);
    static PendingQueue queue(const QString& key);

    static QCoro::Task<QStringList> readCloudIds(QString organizationId);
    static QCoro::Task<QList<PropertyInspectionRecord>> readCloud(QString organizationId);
    static QCoro::Task<void> writeCloud(PropertyInspectionRecord record, QString organizationId);

    static void adoptQueuedLocalRecords(const QString& key, QList<PropertyInspectionRecord>& local);
    QCoro::Task<QList<PropertyInspectionRecord>> sync(Scope scope, QList<PropertyInspectionRecord> local);

    SerialWriteLock m_lock;
};
