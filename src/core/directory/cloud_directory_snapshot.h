#pragma once

#include "core/directory/resident.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The organization's building as the cloud holds it: its name, its apartments (distinct, in
// apartment order), the residents of those apartments (in the server's order, name
// descending) and the apartments' unit types and square footages. The empty snapshot (no
// building) has no name, no apartments and no residents.
struct CloudDirectorySnapshot {
    QString organizationId; // the organization it was read for: its local stores take it
    QString buildingName;
    QStringList apartments;
    QList<Resident> residents;
    QMap<QString, QString> apartmentTypes; // number to unit type as stored, "Other" when null
    QMap<QString, qint64> squareFootages;  // number to footage, only values above 0

    bool hasData() const { return !apartments.isEmpty() || !residents.isEmpty(); }

    // The extra apartments that go with this snapshot: its apartments no snapshot resident
    // lives in, in apartment order.
    QStringList apartmentsWithoutResidents() const;

    bool operator==(const CloudDirectorySnapshot&) const = default;
};
