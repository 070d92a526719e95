#pragma once

#include "core/saas/tenant/app_access_level.h"

#include <QString>

#include <qcoro/qcorotask.h>

class TenantSession;

// Maps the signed-in user's membership role to an access level. Without a ready cloud the
// local administrator works as a manager. One per home, made by the composition root over the
// home's tenant session; below the root it is seen as the OrganizationSource.
class AccessControl {
public:
    explicit AccessControl(TenantSession& session) : m_session(session) {}

    // The level of the active organization's membership; fails with the query's error
    // while the server cannot be reached.
    QCoro::Task<AppAccessLevel> currentLevel();

    // The role, trimmed and lower-cased, looked up in the role table; unknown roles and the
    // empty role are residents.
    static AppAccessLevel normalize(const QString& role);
    static QString labelFor(const QString& role);
    static QString labelOf(AppAccessLevel level);
    // The same labels in the language shown.
    static QString shownLabelOf(AppAccessLevel level);
    static QString shownLabelFor(const QString& role) { return shownLabelOf(normalize(role)); }

private:
    TenantSession& m_session;
};
