/*
 * Builds sample parcels whose resident id and barcode derive from the parcel id, and reduces a
 * list to its ids so that a test can compare content and order in one expectation.
 */
#pragma once

#include "core/front_desk/package_record.h"
#include "support/local_zone.h"

#include <QStringList>

inline PackageRecord parcel(const QString& id, const QDateTime& receivedAt,
                            const QString& status = PackageRecord::Received)
{
    PackageRecord p;
    p.id = id;
    p.residentId = QStringLiteral("res-") + id;
    p.apartmentNumber = QStringLiteral("101");
    p.residentName = QStringLiteral("Ana Ruiz");
    p.barcode = QStringLiteral("1Z") + id;
    p.carrier = QStringLiteral("UPS");
    p.status = status;
    p.receivedAt = receivedAt;
    return p;
}

inline QStringList idsOf(const QList<PackageRecord>& packages)
{
    QStringList ids;
    for (const PackageRecord& p : packages)
        ids.append(p.id);
    return ids;
}
