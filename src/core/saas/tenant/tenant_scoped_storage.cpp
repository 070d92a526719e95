/*
 * Separates local data by organization through the key's name: "notes" becomes "notes.org.7" for
 * organization 7 and "notes.local" without one. key() and scope() first wait for organization(),
 * then build the name with keyFor(). stillWorksIn() waits for nothing and compares with the
 * remembered id instead.
 */
#include "core/saas/tenant/tenant_scoped_storage.h"

#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

QCoro::Task<QString> TenantScopedStorage::key(QString base)
{
    const std::optional<QString> org = co_await organization();
    co_return keyFor(base, org);
}

QCoro::Task<std::optional<QString>> TenantScopedStorage::organization()
{
    if (!SaasRuntime::cloudReady())
        co_return std::nullopt;
    const auto org = co_await OrganizationSource::current().activeOrganizationId();
    // An empty id counts as none, so no key ends in a bare ".org.".
    if (!org || org->isEmpty())
        co_return std::nullopt;
    co_return org;
}

QString TenantScopedStorage::keyFor(const QString& base, const std::optional<QString>& organization)
{
    return base + (organization ? QStringLiteral(".org.") + *organization : QStringLiteral(".local"));
}

QString TenantScopedStorage::organizationOfKey(const QString& base, const QString& key)
{
    const QString prefix = base + QStringLiteral(".org.");
    return key.startsWith(prefix) ? key.mid(prefix.size()) : QString();
}

bool TenantScopedStorage::stillWorksIn(const QString& organizationId)
{
    BackendClient* client = SaasRuntime::cloudReady() ? SaasRuntime::client() : nullptr;
    const bool signedIn = client && client->auth().currentUser().has_value();
    // Without a signed-in user the id reads as empty, which matches an operation begun on the
    // local key.
    const QString active =
        signedIn ? Environment::current().prefs().stringOr(TenantSession::ActiveOrganizationKey) : QString();
    return active == organizationId;
}

QCoro::Task<TenantScopedStorage::Scope> TenantScopedStorage::scope(QString base)
{
    Scope scope;
    // Read once before the wait; the same value decides below whether a user is looked up.
    scope.cloud = SaasRuntime::cloudReady();
    scope.organizationId = co_await organization();
    scope.key = keyFor(base, scope.organizationId);
    if (BackendClient* client = scope.cloud ? SaasRuntime::client() : nullptr) {
        if (const auto user = client->auth().currentUser())
            scope.userId = user->id;
    }
    co_return scope;
}
