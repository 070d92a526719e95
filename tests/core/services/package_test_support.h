/*
 * Fixes the local time zone and builds filled-in package records for package tests; idsOf reduces
 * a result list to its ids, so that content and order compare at once.
 */
#pragma once

#include "core/models/package_record.h"

#include <QByteArray>
#include <QStringList>

#include <ctime>

// Sets the process's local time zone for the life of the object.
class PinnedZone {
public:
    // The old value and whether it existed are both read before the body overwrites TZ.
    explicit PinnedZone(const char* zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~PinnedZone()
    {
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not there is removed again.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        // The C library caches the zone; without this call it could keep using the pinned one.
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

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
