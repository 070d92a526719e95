#pragma once

#include "core/inspections/inspection_date_time.h"
#include "core/inspections/inspection_record.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SqlWorker;

// What a save writes: one finished apartment inspection.
struct InspectionDraft {
    QString id; // creation time in microseconds, "_", the apartment number
    QString apartmentNumber;
    QString residentName;
    QString inspector;
    InspectionDateTime::Instant inspectedAt;
    int total = 0;
    int satisfactory = 0;
    int defects = 0;
    int na = 0;
    QJsonObject payload;
    // The keys of the payload's "items" in checklist order; the row keeps them in that order.
    QStringList itemOrder;
};

// The apartment inspections of the active organization on this computer: one SQLite file per
// organization in the documents folder (vantorel_<organization>.db, vantorel_local.db without
// a ready cloud), photos as copies in a folder per record. Local-first: a save writes the
// row, then the cloud copy, queuing the identifier when that fails; a delete removes the cloud
// copy first (queued when that fails), then the row and its photo folder; every list read
// first brings the file and the organization's cloud table `inspections` into step.
//
// One store per home (shared()). Its operations run one at a time: a sync, a save, a delete
// and the queue edits of each never interleave, so no queue change or row of one is lost to
// another. The file follows the active organization: when it changes, the open file is closed
// and the new organization's opened, so one organization's rows never reach another's cloud.
// SQL runs on a worker thread of the store's own.
class InspectionDatabaseService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.inspections");
    static inline const QString CloudSeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString PendingDeletesSuffix = QStringLiteral(".pending_deletes.v1");
    static inline const QString LocalMediaSeededSuffix = QStringLiteral(".local_media_seeded.v1");

    InspectionDatabaseService();
    ~InspectionDatabaseService() override;

    // The current home's store.
    static InspectionDatabaseService& shared();

    // Opens the active organization's file when it is not the open one; its path.
    QCoro::Task<QString> database();
    // Newest first by the inspection instant. A row that cannot be read is left out (and
    // logged once); the others are listed.
    QCoro::Task<QList<InspectionRecord>> allInspections();
    QCoro::Task<QList<InspectionRecord>> inspectionsForApartment(QString apartmentNumber);
    // True when the cloud copy is current (always without a ready cloud); false when the cloud
    // write failed and the record waits in the queue. The local row is written either way.
    QCoro::Task<bool> saveInspection(InspectionDraft draft);
    QCoro::Task<void> deleteInspection(QString recordId);
    // Copies a photo into the record's folder as "photo_<microseconds>_<number><extension>";
    // the source path itself when no file is there.
    QCoro::Task<QString> copyPhoto(int photoNumber, QString recordId, QString sourcePath);
    // Closes the open file; the next use opens the file of the organization then active.
    QCoro::Task<void> close();

    // The path of the open file; empty when none is open.
    QString openDatabasePath() const { return m_openPath; }

    // Documents/Vantorel/inspections.
    static QString photoRoot();
    // The record's photo folder: the root, the organization part and the identifier, each made
    // a safe folder name; none when that would not be a folder inside the root.
    static std::optional<QString> photoFolder(const QString& organizationPart, const QString& recordId);
    // The extension of a photo copy: the source file name's from its last "." on, ".jpg"
    // without one.
    static QString photoExtension(const QString& sourcePath);

private:
    // What one operation works on: the organization active when it began and the names that
    // follow from it.
    struct Scope {
        bool cloud = false;
        std::optional<QString> organizationId;
        QString part; // the organization without "-", or "local"
        QString key;  // the scoped base key of the queues and flags
    };

    QCoro::Task<Scope> currentScope();
    QCoro::Task<void> ensureOpen(const Scope& scope);
    QCoro::Task<void> closeOpen();
    QCoro::Task<QList<InspectionRecord>> readRecords(std::optional<QString> apartmentNumber);

    QCoro::Task<QList<QVariantMap>> selectRows(std::optional<QString> id);
    QCoro::Task<void> writeRows(QList<QVariantMap> rows);
    QCoro::Task<void> deleteRow(QString id);

    // Cloud side.
    QCoro::Task<void> saveToCloud(QVariantMap row, std::optional<QString> organizationId);
    QCoro::Task<void> deleteCloudInspection(QString recordId, QString organizationId);
    QCoro::Task<void> syncCloud(Scope scope);
    QCoro::Task<void> pull(Scope scope, const QHash<QString, QVariantMap>& local, const QSet<QString>& writes,
                           const QSet<QString>& deletes);

    static void removePhotoFolder(const QString& organizationPart, const QString& recordId);
    // A queue is an ordered set of identifiers, rewritten whole after each change.
    static PendingQueue queue(const QString& key);

    std::unique_ptr<SqlWorker> m_worker;
    SerialWriteLock m_guard;
    QString m_openPath;
    QString m_connection; // the open file's connection name, used on the worker
    QSet<QString> m_loggedUnreadable;
};
