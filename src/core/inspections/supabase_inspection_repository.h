#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The organization's rows of the cloud table "inspections", one per apartment inspection, keyed
// by (organization_id, client_record_id), with their photos in the organization's media storage.
// A record travels as a row of the local table: a map of its columns. Each call works in the
// organization it is given: a store passes the one its operation started with. It remembers only
// what its last listing made of each row (see list()).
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
    //
    // Making a local row of a cloud row reads its record's JSON and writes it again. A row that
    // comes exactly as it came to the last listing, without photos, is not made again when `held`
    // (the local rows) still has the row that listing made of it: that row is given as it is.
    QCoro::Task<QList<QVariantMap>> list(QString organizationId, QSet<QString> referencesOnly,
                                         QList<QVariantMap> held = {});
    // Uploads the row's local photo files, then upserts its cloud row, tied to the organization's
    // apartment of its number. Throws NotConnected (generic) without a backend client, an
    // organization or a signed-in user; AppError (generic) while the apartment is not in the
    // directory; the media storage's and the backend's errors.
    QCoro::Task<void> save(QVariantMap row, QString organizationId);
    // Removes the record's cloud row and the organization's photo objects it names or lists in
    // "inspection_photos"; nothing without a backend client.
    QCoro::Task<void> remove(QString recordId, QString organizationId);

private:
    // What the last listing made of each cloud row without photos, by record id: the row's hash
    // as it came, and the local row's it made.
    struct Made {
        size_t cloud = 0;
        size_t local = 0;
    };
    QString m_madeIn; // the organization of that listing
    QHash<QString, Made> m_made;
};
