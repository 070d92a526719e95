#pragma once

#include "core/saas/tenant/app_access_level.h"
#include "core/saas/tenant/tenant_membership.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppContext;

// What the services and page states need of the signed-in user's tenancy: the memberships, the
// organization the client works in and the access level there. The composition root implements
// it over the tenant session and the access control and installs it in each home it makes
// (app/composition/app_home.cpp); everything below the root asks current() for it, never the
// home for the session, so a test or another root can hand in its own.
class OrganizationSource {
public:
    virtual ~OrganizationSource() = default;

    // As TenantSession says: the active memberships, the active organization (none without one
    // or without a ready cloud), its membership, and forgetting the chosen organization.
    virtual QCoro::Task<QList<TenantMembership>> memberships() = 0;
    virtual QCoro::Task<std::optional<QString>> activeOrganizationId() = 0;
    virtual QCoro::Task<std::optional<TenantMembership>> currentMembership() = 0;
    virtual QCoro::Task<void> clearActiveOrganization() = 0;
    // As AccessControl says: the level of the active organization's membership.
    virtual QCoro::Task<AppAccessLevel> currentLevel() = 0;

    // The one the root installed in the current home.
    static OrganizationSource& current();
    // For the root: `source` answers for `home`; the home owns it or outlives it.
    static void install(AppContext& home, OrganizationSource& source);
};
