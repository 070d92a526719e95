/*
 * Finds the directory state in the current AppContext and builds store keys for a given
 * organization, an empty id counting as no organization.
 */
#include "core/directory/directory_state.h"

#include "core/app_context.h"
#include "core/saas/tenant/tenant_scoped_storage.h"

DirectoryState& DirectoryState::shared()
{
    return AppContext::current().state<DirectoryState>();
}

QString directoryKeyOf(const QString& base, const QString& organizationId)
{
    std::optional<QString> organization;
    if (!organizationId.isEmpty())
        organization = organizationId;
    return TenantScopedStorage::keyFor(base, organization);
}
