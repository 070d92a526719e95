/*
 * Turns a membership role into one of four access levels and each level into text. currentLevel()
 * asks the tenant session for the membership and passes its role through normalize(), which the
 * label functions taking a role also use, so one table decides both rights and wording. labelOf()
 * gives fixed English, shownLabelOf() the wording from the application's strings.
 */
#include "core/saas/tenant/access_control.h"

#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"

QString toString(AppAccessLevel level)
{
    switch (level) {
    case AppAccessLevel::manager:
        return QStringLiteral("AppAccessLevel.manager");
    case AppAccessLevel::maintenanceStaff:
        return QStringLiteral("AppAccessLevel.maintenanceStaff");
    case AppAccessLevel::frontDesk:
        return QStringLiteral("AppAccessLevel.frontDesk");
    case AppAccessLevel::residentPortal:
        // Leaves the switch to share the final return, which also catches a value outside the
        // enumerators. Without a default label, compilers can warn when a new level is not
        // handled.
        break;
    }
    return QStringLiteral("AppAccessLevel.residentPortal");
}

QCoro::Task<AppAccessLevel> AccessControl::currentLevel()
{
    if (!SaasRuntime::cloudReady())
        co_return AppAccessLevel::manager;
    const auto membership = co_await m_session.currentMembership();
    // A user without a membership is treated as a resident, not as an error.
    co_return normalize(membership ? membership->role : QStringLiteral("resident_portal"));
}

AppAccessLevel AccessControl::normalize(const QString& role)
{
    // " Owner " and "owner" therefore both give manager.
    const QString r = role.trimmed().toLower();
    if (r == QLatin1String("owner") || r == QLatin1String("admin") || r == QLatin1String("manager"))
        return AppAccessLevel::manager;
    if (r == QLatin1String("technician") || r == QLatin1String("inspector") ||
        r == QLatin1String("maintenance_staff"))
        return AppAccessLevel::maintenanceStaff;
    // Two roles share this level, so labelFor("concierge") gives "Front Desk / Concierge".
    if (r == QLatin1String("front_desk") || r == QLatin1String("concierge"))
        return AppAccessLevel::frontDesk;
    return AppAccessLevel::residentPortal;
}

QString AccessControl::labelOf(AppAccessLevel level)
{
    switch (level) {
    case AppAccessLevel::manager:
        return QStringLiteral("Manager");
    case AppAccessLevel::maintenanceStaff:
        return QStringLiteral("Maintenance Staff");
    case AppAccessLevel::frontDesk:
        return QStringLiteral("Front Desk / Concierge");
    case AppAccessLevel::residentPortal:
        break;
    }
    return QStringLiteral("Resident Portal");
}

QString AccessControl::labelFor(const QString& role)
{
    return labelOf(normalize(role));
}

QString AccessControl::shownLabelOf(AppAccessLevel level)
{
    const AppStrings strings = stringsOf();
    switch (level) {
    case AppAccessLevel::manager:
        return strings.levelManager();
    case AppAccessLevel::maintenanceStaff:
        return strings.levelMaintenanceStaff();
    case AppAccessLevel::frontDesk:
        return strings.frontDesk();
    case AppAccessLevel::residentPortal:
        break;
    }
    return strings.residentPortal();
}
