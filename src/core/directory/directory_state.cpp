#include "core/directory/directory_state.h"

#include "core/app_context.h"
#include "core/directory/building_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/store_lock.h"

DirectoryState& DirectoryState::shared()
{
    return AppContext::current().state<DirectoryState>();
}

SerialWriteLock& residentWritesLock()
{
    return storeLockFor(ResidentDirectoryService::BaseKey);
}

SerialWriteLock& apartmentWritesLock()
{
    return storeLockFor(BuildingService::ExtraApartmentsKey);
}

QString directoryKeyOf(const QString& base, const QString& organizationId)
{
    std::optional<QString> organization;
    if (!organizationId.isEmpty())
        organization = organizationId;
    return TenantScopedStorage::keyFor(base, organization);
}
