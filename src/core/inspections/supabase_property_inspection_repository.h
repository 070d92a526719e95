#pragma once

#include "core/inspections/property_inspection_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class BackendClient;

// The organization's rows of the cloud table "property_inspections", one per common-area
// inspection, keyed by (organization_id, client_record_id), and their photos in the
// organization's media storage. Each call works in the organization it is given: the store passes
// the one its operation started with. Holds no state.
class SupabasePropertyInspectionRepository {
public:
    static inline const QString Table = QStringLiteral("property_inspections");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing property inspections.");
    static inline const QString NoBuilding =
        QStringLiteral("Add a company building before syncing property inspections.");

    // The record ids of the organization's rows, without their checklists: enough to learn which
    // records the cloud holds, and no photo is fetched. Throws the state error NotConnected
    // without a backend client.
    QCoro::Task<QStringList> ids(QString organizationId);
    // The organization's rows by inspection time, each with its photos as copies on this
    // computer (a photo that cannot be fetched keeps its reference).
    QCoro::Task<QList<PropertyInspectionRecord>> list(QString organizationId);
    // Uploads the record's local photos, then upserts its row with their references. Throws the
    // state errors NotConnected (no client, user or organization) and NoBuilding (the
    // organization has none yet), the storage's refusal of a photo (a format error for a file type
    // it does not take, a BackendError for the bucket's own refusal) and the backend's error.
    QCoro::Task<void> save(PropertyInspectionRecord record, QString organizationId);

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
};
