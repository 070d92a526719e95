#pragma once

#include "core/inventory/inventory_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The organization's rows of the cloud table "inventory_items", one per item, keyed by
// (organization_id, client_record_id), and of "inventory_photos", one per photo object of an
// item in the organization's media storage. Each call works in the organization it is given: the
// store passes the one its operation started with. Holds no state.
class SupabaseInventoryRepository {
public:
    static inline const QString Table = QStringLiteral("inventory_items");
    static inline const QString PhotosTable = QStringLiteral("inventory_photos");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    // The cloud's name of the tools inventory.
    static inline const QString CloudToolsType = QStringLiteral("Maintenance Tools");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing inventory.");

    // The organization's items, newest update first, each with its photos as copies on this
    // computer (a photo that cannot be fetched keeps its reference). Empty without a backend
    // client or an organization.
    QCoro::Task<QList<InventoryItem>> list(QString organizationId);
    // Upserts the row, uploads the local photos and brings the photo rows and objects in line
    // with them. Throws AppError (state) NotConnected without a client, user or organization,
    // the storage's refusals and the backend's errors; what was done before a failure stays.
    QCoro::Task<void> write(InventoryItem item, QString organizationId);
    // Removes the row and its photo objects; nothing without a client or an organization.
    QCoro::Task<void> remove(QString itemId, QString organizationId);

    static QJsonObject toRow(const InventoryItem& item, const QString& organizationId, const QString& userId);
    // The item of a row, its photos not read.
    static InventoryItem fromRow(const QJsonObject& row);
};
