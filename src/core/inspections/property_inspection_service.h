#pragma once

#include "core/inspections/property_inspection_record.h"
#include "core/inspections/supabase_property_inspection_repository.h"
#include "core/store/local_first_store.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The common-area inspections of the active organization on this computer: one JSON list under
// the organization's scoped key, written first on every save and mirrored to the cloud table
// "property_inspections" while the cloud is ready, on the local-first engine (core/store). A save
// the cloud refused is queued by identifier; every list read with an organization uploads once
// what the cloud lacks, re-uploads once the records that still name local photo files, replays
// the queue and then keeps the cloud's rows plus the records still queued. A record the cloud
// refused for good (a photo the media storage will not take) is parked with the reason, so the
// records after it still go up; saving it again tries once more.
//
// A save made while signed in without an active organization waits in its user's queue under
// the local key; that user's first read with an active organization takes it into that
// organization's list and uploads it.
//
// Saves and reads run one at a time in the order they were started, across every instance: a
// read never writes back a list it read before a save changed it, and no queue change is lost.
class PropertyInspectionService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.property_inspections");
    static inline const QString LocalKey = BaseKey + QStringLiteral(".local");
    static inline const QString CloudSeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString LocalMediaSeededSuffix = QStringLiteral(".local_media_seeded.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    // Stored list texts that could not be read, kept before a write replaces them.
    static inline const QString UnreadableSuffix = QStringLiteral(".unreadable.v1");

    static inline const QString Table = SupabasePropertyInspectionRepository::Table;

    explicit PropertyInspectionService(SupabasePropertyInspectionRepository repository = {});
    ~PropertyInspectionService() override;

    // The current home's service.
    static PropertyInspectionService& instance();

    // The records, newest first. Cloud problems never fail it: the local list is answered.
    QCoro::Task<QList<PropertyInspectionRecord>> all();
    // all() with the records the cloud refused for a reason no retry can cure (id → reason), read
    // in the same operation. They stay here; saving one again retries it.
    using Listing = LocalFirstStore<PropertyInspectionRecord>::Listing; // records, and parked id → reason
    QCoro::Task<Listing> listing();

    // Stores the record here (replacing one of the same id in place, else at the front), then in
    // the cloud: true when the cloud copy is current or the cloud is not in use; false when the
    // record waits for the cloud (queued, or parked). Errors of the local write pass.
    QCoro::Task<bool> save(PropertyInspectionRecord record);
    // save() telling what became of the record in the cloud, with the reason of a refusal no retry
    // cures (empty otherwise).
    struct Saved {
        CloudOutcome outcome = CloudOutcome::LocalOnly;
        QString refusal;
    };
    QCoro::Task<Saved> saveRecord(PropertyInspectionRecord record);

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
    static QList<PropertyInspectionRecord> decode(const QByteArray& utf8, bool* readable = nullptr);
    static QString encode(const QList<PropertyInspectionRecord>& records);

private:
    class Hooks;

    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<PropertyInspectionRecord>> m_store;
};
