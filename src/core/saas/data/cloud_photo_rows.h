#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class BackendClient;

// The photos of one cloud record kept as rows of a photo table (one row per storage object,
// pointing at the record's row): what a record's write does after its row is written.
struct CloudPhotoRows {
    QString table;       // e.g. "inventory_photos"
    QString ownerColumn; // the column naming the record's row, e.g. "inventory_item_id"
    // Further columns of a new row, given its storage path.
    std::function<QJsonObject(const QString& path)> extraColumns = {};

    // Uploads the record's local photos into the module's storage and brings the record's photo
    // rows and objects in line with them: new paths get a row, rows of paths no longer listed
    // are removed with their objects. When an entry names a local file that is gone, nothing
    // stored is removed, as that file may be one of them seen through a copy this computer lost.
    // Throws AppError (state) `notConnected` when the client goes while the photos go up, and
    // the storage's and backend's errors; what was done before a failure stays.
    QCoro::Task<void> sync(QString module, QString organizationId, QString recordId, QStringList photos,
                           QString ownerRowId, QString notConnected) const;
};
