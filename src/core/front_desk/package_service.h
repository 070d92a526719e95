#pragma once

#include "core/front_desk/package_record.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The front desk's parcel log on this computer: one JSON list under the organization's scoped
// key, written first on every change, mirrored to the cloud table "packages" while the cloud is
// ready. A parcel whose cloud write failed is queued by identifier and written again by the next
// read, which also uploads once what existed before the workspace was joined and merges the
// cloud rows (a queued parcel keeps its local version unless the cloud row was signed for).
//
// Operations run one at a time, in the order they were started, across every instance of the
// process: a reload that starts during a receive never drops the parcel being saved. Holds no
// state of its own.
class PackageService {
public:
    static inline const QString BaseKey = QStringLiteral("korvalinde.front_desk.packages.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString SeededSuffix = QStringLiteral(".cloud_seeded.v1");
    static inline const QString Table = QStringLiteral("packages");
    static inline const QString NotifyFunction = QStringLiteral("notify_package_arrival");
    static inline const QString SavedLocallyMessage = QStringLiteral(
        "Parcel saved locally. Connect the cloud notification service to send email or text messages.");

    // The parcels, newest first. Cloud problems never fail it (the local list is answered);
    // throws AppError, writing nothing, when the stored text is not JSON.
    QCoro::Task<QList<PackageRecord>> all();
    // Adds or replaces the parcel here, then writes its cloud row: true when the cloud copy is
    // current or there is no ready cloud, false when it was queued. Throws AppError, writing
    // nothing, when the stored text is not JSON.
    QCoro::Task<bool> save(PackageRecord package);
    // Asks the server to notify the resident and stores the outcome on the parcel. Never fails.
    QCoro::Task<PackageNotificationResult> notifyResident(PackageRecord package);

    // The stored list's text: empty, or JSON that is not a list, reads as none; text that is not
    // JSON throws AppError. Elements that are not objects are skipped.
    static QList<PackageRecord> decode(const QString& stored);
    static QString encode(const QList<PackageRecord>& packages);

private:
    static QList<PackageRecord> readAt(const QString& key);
    static void saveLocal(const QString& key, const QList<PackageRecord>& packages);
    // Upserts the parcel's row of that organization: true when written or when there is no
    // ready cloud, false when it must wait in the queue.
    static QCoro::Task<bool> saveCloud(PackageRecord package, QString organizationId);
    static QCoro::Task<QList<PackageRecord>> cloudRows(QString organizationId);
    static QCoro::Task<PackageNotificationResult> requestNotification(PackageRecord package,
                                                                      std::optional<QString> org);

    QCoro::Task<QList<PackageRecord>> allAt(QString key);
    QCoro::Task<void> syncAt(const QString& key, const QList<PackageRecord>& local,
                             QList<PackageRecord>& result);
    QCoro::Task<void> storeOutcome(QString key, PackageRecord updated);
};
