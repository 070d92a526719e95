#include "core/saas/tenant/tenant_scoped_storage.h"

#include "core/app_context.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"

QCoro::Task<QString> TenantScopedStorage::key(QString base)
{
    if (SaasRuntime::cloudReady()) {
        const auto org = co_await AppContext::current().tenantSession().activeOrganizationId();
        if (org && !org->isEmpty())
            co_return base + QStringLiteral(".org.") + *org;
    }
    co_return base + QStringLiteral(".local");
}
