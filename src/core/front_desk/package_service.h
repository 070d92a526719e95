#pragma once

#include "core/front_desk/package_record.h"
#include "core/front_desk/supabase_package_repository.h"
#include "core/store/local_first_store.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The front desk's parcel log on this computer: one JSON list under the organization's scoped
// key, written first on every change, mirrored to the cloud table "packages" while the cloud is
// ready. A parcel whose cloud write failed is queued by identifier and written again by the next
// read, which also uploads once what existed before the workspace was joined and merges the
// cloud rows (a queued parcel keeps its local version unless the cloud row was signed for: a
// signed row is never written again). A received parcel owes its resident the arrival notice
// until the server has taken it: every read tries what is owed, and the server sends a parcel's
// notice once whatever the repeats.
//
// Operations run one at a time, in the order they were started, across every instance of the
// process: a reload that starts during a receive never drops the parcel being saved. The
// organization an operation starts with is the one its every key and cloud call uses.
class PackageService {
public:
    static inline const QString BaseKey = QStringLiteral("korvalinde.front_desk.packages.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString SeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    static inline const QString Table = SupabasePackageRepository::Table;
    static inline const QString NotifyFunction = SupabasePackageRepository::NotifyFunction;
    static inline const QString SavedLocallyMessage = QStringLiteral(
        "Parcel saved locally. Connect the cloud notification service to send email or text messages.");

    explicit PackageService(SupabasePackageRepository repository = {});

    // The parcels, newest first. Cloud problems never fail it (the local list is answered);
    // throws AppError, writing nothing, when the stored text is not JSON.
    QCoro::Task<QList<PackageRecord>> all();
    // all() for figures over the parcels: only the named members of each read while the list is
    // this computer's (see LocalFirstStore::listedWith()).
    QCoro::Task<QList<PackageRecord>> allWith(QList<QLatin1String> members);
    // The parcels of allWith() counted by the named members' values, those in `spans` by the span
    // of times they fall in (see LocalFirstStore::countedWith()).
    QCoro::Task<RecordCounts<PackageRecord>> countedWith(QList<QLatin1String> members,
                                                         QList<MemberSpans> spans = {});
    // all() with the parcels the cloud refused for a reason no retry can cure (id → reason), read
    // in the same operation. They stay here; the next cloud write of one tries it again.
    using Listing = LocalFirstStore<PackageRecord>::Listing; // records, and parked id → reason
    QCoro::Task<Listing> listing();
    // The parcels as stored here, the cloud not asked.
    QCoro::Task<Listing> localListing();
    // Reads the list as all() does, then adds or replaces the parcel here and writes its cloud
    // row: true when the cloud copy is current or there is no ready cloud, false when it was
    // queued (or parked with its reason). Throws AppError, writing nothing, when the stored text
    // is not JSON.
    QCoro::Task<bool> save(PackageRecord package);
    // save() of a parcel just received, which owes its resident the arrival notice: noted with
    // the parcel, before this returns, until notifyResident() or a later read gets it sent.
    QCoro::Task<bool> receive(PackageRecord package);
    // Asks the server to notify the resident and stores the outcome on the parcel, here and in
    // its cloud row (queued when that write fails); a notice that did not get through is owed
    // from then on. Never fails for the cloud.
    QCoro::Task<PackageNotificationResult> notifyResident(PackageRecord package);

    // The stored list's text: empty, or JSON that is not a list, reads as none; text that is not
    // JSON throws AppError. Elements that are not objects are skipped.
    static QList<PackageRecord> decode(const QString& stored);
    static QList<PackageRecord> decode(const QByteArray& utf8);
    static QString encode(const QList<PackageRecord>& packages);

private:
    class Hooks;

    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<PackageRecord>> m_store;
};
