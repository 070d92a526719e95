/*
 * Pairs the process's backend client with the active organization for one piece of work. ready()
 * and current() differ only in how they report a missing client: an empty optional or the caller's
 * error.
 */
#include "core/saas/tenant/cloud_tenancy.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"

namespace {

// The active organization; empty when none is chosen.
QCoro::Task<QString> activeOrganization()
{
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    co_return organization.value_or(QString());
}

} // namespace

QCoro::Task<std::optional<CloudTenancy>> CloudTenancy::ready()
{
    BackendClient* client = SaasRuntime::client();
    // Returns before the organization is asked for, so without a client there is no wait.
    if (!client)
        co_return std::nullopt;
    CloudTenancy tenancy;
    tenancy.client = client;
    tenancy.organizationId = co_await activeOrganization();
    co_return tenancy;
}

BackendClient& CloudTenancy::clientOr(const AppError& notConnected)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        throw notConnected;
    return *client;
}

QCoro::Task<CloudTenancy> CloudTenancy::current(AppError notConnected)
{
    CloudTenancy tenancy;
    // Throws before the first suspension of its own; the caller meets the error when it awaits the
    // task.
    tenancy.client = &CloudTenancy::clientOr(notConnected);
    tenancy.organizationId = co_await activeOrganization();
    co_return tenancy;
}
