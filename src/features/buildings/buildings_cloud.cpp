#include "buildings_page_state.h"

#include "core/directory/apartment_order.h"
#include "core/directory/directory_sync_service.h"

#include <algorithm>

namespace {

QCoro::Task<std::optional<BuildingDirectory>> pullBuilding()
{
    std::optional<CloudDirectorySnapshot> snapshot = co_await DirectorySyncService().pull();
    if (!snapshot)
        co_return std::nullopt;
    BuildingDirectory directory;
    directory.organizationId = snapshot->organizationId;
    directory.residents = snapshot->residents;
    directory.unitTypes = snapshot->apartmentTypes;
    directory.squareFootages = snapshot->squareFootages;
    // A resident still waiting for its push is kept in the snapshot even when the cloud lacks
    // its apartment: the page lists that apartment too.
    directory.apartments = snapshot->apartments;
    for (const Resident& resident : std::as_const(directory.residents)) {
        if (!directory.apartments.contains(resident.apartmentNumber))
            directory.apartments.append(resident.apartmentNumber);
    }
    std::sort(directory.apartments.begin(), directory.apartments.end(), apartmentLess);
    co_return directory;
}

QCoro::Task<void> insertApartment(QString number, QString type, std::optional<qint64> squareFootage)
{
    co_await DirectorySyncService().createApartment(number, type, squareFootage);
}

QCoro::Task<void> updateApartment(QString number, QString type, std::optional<qint64> squareFootage)
{
    co_await DirectorySyncService().updateApartmentMetadata(number, type, squareFootage);
}

} // namespace

// The organization's workspace as the page reaches it.
BuildingsCloud BuildingsCloud::workspace()
{
    return {&pullBuilding, &insertApartment, &updateApartment};
}
