#pragma once

#include "core/inspections/inspection_date_time.h"
#include "core/inspections/inspection_record.h"
#include "core/store/local_first_store.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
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
// a ready cloud or an active organization), photos as copies in a folder per record. A
// local-first store on the engine of core/store: a save writes its one row (and beside it, in a
// table of its own, whether the row reads and what the list takes from its payload), then the
// cloud copy;
// a delete removes the row and its photo folder, then the cloud copy and its photos; every list
// read first brings the file and the organization's cloud table `inspections` into step (the
// engine's queues, seed, replay and merge; rows the cloud lacks stay in the file). The engine's
// queues and flags keep the keys this store has always written (BaseKey and the suffixes below).
//
// One store per home (shared()). Its operations run one at a time under the engine's lock. The
// file follows the organization an operation starts with: a file of another organization is
// closed first, so one organization's rows never reach another's cloud. A record saved while
// signed in without an organization stays in the local file, queued for its own user, and moves
// to that user's organization's file when they next read with one active. SQL runs on a worker
// thread of the store's own.
class InspectionDatabaseService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.inspections");
    static inline const QString CloudSeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString PendingDeletesSuffix = QStringLiteral(".pending_deletes.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    static inline const QString LocalMediaSeededSuffix = QStringLiteral(".local_media_seeded.v1");

    InspectionDatabaseService();
    ~InspectionDatabaseService() override;

    // The current home's store.
    static InspectionDatabaseService& shared();

    // Opens the active organization's file when it is not the open one; its path.
    QCoro::Task<QString> database();
    // Newest first by the inspection instant, as list entries (see listing()). A row that cannot
    // be read is left out (and logged once); the others are listed.
    QCoro::Task<QList<InspectionRecord>> allInspections();
    // How many inspections allInspections() lists, without making the records: while no
    // organization is active, one SQL count of the rows found readable when written.
    QCoro::Task<int> inspectionCount();
    QCoro::Task<QList<InspectionRecord>> inspectionsForApartment(QString apartmentNumber);
    // One read of the list (every apartment's when none is named) with the records the cloud
    // refused for a reason no retry cures (id → reason): they stay here, unshared. The entries
    // are what a list shows: without the payload (an empty one) and its item order; inspection()
    // gives a record whole.
    struct Listing {
        QList<InspectionRecord> records;
        QMap<QString, QString> parked;
    };
    QCoro::Task<Listing> listing(std::optional<QString> apartmentNumber);
    // What a summary of every apartment's list shows, without making the other entries: how many
    // it holds, its newest entries (at most the number asked, in the list's order), and the
    // entries the cloud refused for good whatever their age (in the list's order, with id →
    // reason).
    struct Summary {
        int count = 0;
        QList<InspectionRecord> newest;
        QList<InspectionRecord> refused;
        QMap<QString, QString> parked;

        // The summary of a whole listing.
        static Summary of(Listing listing, int newest);
    };
    QCoro::Task<Summary> summary(int newest);
    // The record of the identifier as this computer holds it, payload and all; none when it is
    // not here or cannot be read.
    QCoro::Task<std::optional<InspectionRecord>> inspection(QString recordId);
    // True when the cloud copy is current (always without a ready cloud); false when the cloud
    // write failed and the record waits in the queue, or was refused for good (parked with the
    // reason). The local row is written either way.
    QCoro::Task<bool> saveInspection(InspectionDraft draft);
    // saveInspection() with what became of the cloud copy, and the cloud's reason when it refused
    // the inspection for good.
    struct Saved {
        CloudOutcome outcome = CloudOutcome::LocalOnly;
        QString refusal;
    };
    QCoro::Task<Saved> save(InspectionDraft draft);
    QCoro::Task<void> deleteInspection(QString recordId);
    // Copies a photo into the record's folder as "photo_<microseconds>_<number><extension>";
    // the source path itself when no file is there.
    QCoro::Task<QString> copyPhoto(int photoNumber, QString recordId, QString sourcePath);
    // Closes the open files; the next use opens the file of the organization then active.
    QCoro::Task<void> close();

    // The path of the file of the latest operation; empty when none is open.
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
    class Hooks;

    // The organization part of file and folder names ("local" without one) of a store key.
    static QString partOfKey(const QString& key);
    static QString partOf(const std::optional<QString>& organizationId);
    // The file of a store key.
    static QString fileOfKey(const QString& key);

    // The connection to the file of the key, opened when it is not.
    QCoro::Task<QString> connectionFor(QString key);
    // The operation's own file: the others are closed, this one opened and noted as the open one.
    QCoro::Task<void> ensureOpen(QString key);
    QCoro::Task<void> closeAll();
    // The engine's listing in the operation, the local rows held for the cloud's comparison.
    QCoro::Task<LocalFirstStore<QVariantMap>::Listing> rowsListedIn(StoreOperation& op);

    static void removePhotoFolder(const QString& organizationPart, const QString& recordId);

    std::unique_ptr<SqlWorker> m_worker;
    QHash<QString, QString> m_connections; // file path → connection name, used on the worker
    QString m_openPath;
    QSet<QString> m_loggedUnreadable;
    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<QVariantMap>> m_store;
};
