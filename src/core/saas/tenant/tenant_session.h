#pragma once

#include "core/saas/tenant/tenant_membership.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The signed-in user's active memberships and the organization the application works in.
// The active organization is remembered in the preferences store across starts; nothing else
// is kept: every call asks the server again, so a removed membership takes effect at once.
// One per home, made by the composition root; below the root it is seen as the OrganizationSource.
class TenantSession {
public:
    static inline const QString ActiveOrganizationKey = QStringLiteral("vantorel.active_org_id.v1");

    // Active memberships in the server's order; empty without a ready cloud or a signed-in
    // user. Errors of the query pass to the caller.
    QCoro::Task<QList<TenantMembership>> memberships();

    // The remembered organization while it is still among the active memberships, else the
    // first one (then remembered); none without memberships (the remembered one is dropped).
    // While the server cannot be reached the remembered one is used unchecked. Without a ready
    // cloud the result is none and the remembered organization stays for the next cloud start.
    QCoro::Task<std::optional<QString>> activeOrganizationId();

    QCoro::Task<void> setActiveOrganization(QString organizationId);
    QCoro::Task<void> clearActiveOrganization();

    // The membership of the active organization, or none.
    QCoro::Task<std::optional<TenantMembership>> currentMembership();
};
