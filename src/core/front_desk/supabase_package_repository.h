#pragma once

#include "core/front_desk/package_record.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The organization's parcels in the cloud: one row of "packages" per parcel, keyed by its id, and
// the server function that tells a parcel's resident it arrived. Each call works in the
// organization it is given: a store passes the one its operation started with. Holds no state.
class SupabasePackageRepository {
public:
    static inline const QString Table = QStringLiteral("packages");
    static inline const QString NotifyFunction = QStringLiteral("notify_package_arrival");
    static inline const QString NotConnected = QStringLiteral("The cloud is not connected.");

    // The organization's rows, oldest received_at first. Throws the state error NotConnected
    // without a client, and the backend's error when the query fails.
    QCoro::Task<QList<PackageRecord>> list(QString organizationId);
    // Upserts the parcel's row (the schema keeps the pickup of a signed row). Throws the state
    // error NotConnected without a client or an organization, and the backend's errors.
    QCoro::Task<void> save(PackageRecord package, QString organizationId);
    // Asks the server to notify the parcel's resident on the parcel's channel. Never fails: a
    // failure is the outcome ("Pending", "Notification could not be sent: " and the error).
    QCoro::Task<PackageNotificationResult> notifyArrival(PackageRecord package, QString organizationId);
};
