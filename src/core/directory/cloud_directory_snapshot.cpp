/*
 * Picks out the snapshot's apartments that none of its residents occupies, comparing numbers
 * exactly: a resident in "12 " does not occupy apartment "12".
 */
#include "core/directory/cloud_directory_snapshot.h"

#include "core/directory/apartment_order.h"

#include <QSet>

#include <algorithm>

QStringList CloudDirectorySnapshot::apartmentsWithoutResidents() const
{
    QSet<QString> occupied;
    for (const Resident& r : residents)
        occupied.insert(r.apartmentNumber);
    QStringList result;
    for (const QString& number : apartments) {
        if (!occupied.contains(number))
            result.append(number);
    }
    std::stable_sort(result.begin(), result.end(), apartmentLess);
    return result;
}
