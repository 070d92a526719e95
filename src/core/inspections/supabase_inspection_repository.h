#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The organization's rows of the cloud table "inspections", one per apartment inspection, keyed
// by (organization_id, client_record_id), with their photos in the organization's media storage.
// A record travels as a row of the local table: a map of its columns. Each call works in the
// organization it is given: a store passes the one its operation started with. Holds no state.
class SupabaseInspectionRepository {
public:
    static inline const QString Table = QStringLiteral("inspections");
    static inline const QString PhotosTable = QStringLiteral("inspection_photos");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    static inline const QString NotConnected =
        QStringLiteral("Sign in to a company cloud workspace before syncing inspections.");

    // The organization's rows as local rows, by inspection time, each photo reference replaced by a
    // cached copy (downloaded when none is held), except in the rows of `referencesOnly`, which the
    // caller keeps its own version of. A row with no identifier is left out. Throws the backend's
    // error when the query fails, AppError when a row's time cannot be read.
    QCoro::Task<QList<QVariantMap>> list(QString organizationId, QSet<QString> referencesOnly);
    // Uploads the row's local photo files, then upserts its cloud row, tied to the organization's
    // apartment of its number. Throws NotConnected (generic) without a backend client, an
    // organization or a signed-in user; AppError (generic) while the apartment is not in the
    // directory; the media storage's and the backend's errors.
    QCoro::Task<void> save(QVariantMap row, QString organizationId);
    // Removes the record's cloud row and the organization's photo objects it names or lists in
    // "inspection_photos"; nothing without a backend client.
    QCoro::Task<void> remove(QString recordId, QString organizationId);
};
