#pragma once

#include "core/directory/resident.h"
#include "core/work_orders/work_order.h"

#include <QList>
#include <QString>

// A large property's local records: a directory, its requests, and a whole home holding them.

namespace bench {

// Residents over 40 floors of 26 apartments, one in nine moved out.
QList<Resident> sampleDirectory(int count);
// Requests of every status and priority, one every ten minutes from the start of 2025.
QList<WorkOrder> sampleOrders(int count);

// Writes `count` residents, work orders, parcels and apartment inspections (61 checklist items)
// into the local-mode home of these folders as the application keeps them (the lists in rows,
// the inspections with what the list reads of them), through the stores. Installs a home of its
// own for it and leaves none installed.
void seedLocalHome(const QString& appDataDir, const QString& documentsDir, int count);

} // namespace bench
