// The composition root: makes a home's long-lived services, wires them to each other and hands
// them in. It is built into the core library so that every program (the application, the tests,
// the benches) composes its homes the same way; nothing below it includes it.
#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/sign_in_activity.h"
#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/organization_source.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/environment.h"

namespace {

// The tenancy the services and page states see: the session's organization, the access
// control's level.
class SessionOrganizationSource final : public OrganizationSource {
public:
    SessionOrganizationSource(TenantSession& session, AccessControl& access)
        : m_session(session), m_access(access)
    {
    }

    QCoro::Task<QList<TenantMembership>> memberships() override { return m_session.memberships(); }
    QCoro::Task<std::optional<QString>> activeOrganizationId() override
    {
        return m_session.activeOrganizationId();
    }
    QCoro::Task<std::optional<TenantMembership>> currentMembership() override
    {
        return m_session.currentMembership();
    }
    QCoro::Task<void> clearActiveOrganization() override { return m_session.clearActiveOrganization(); }
    QCoro::Task<AppAccessLevel> currentLevel() override { return m_access.currentLevel(); }

private:
    TenantSession& m_session;
    AccessControl& m_access;
};

} // namespace

std::unique_ptr<AppContext> AppContext::compose(std::unique_ptr<Environment> environment)
{
    std::unique_ptr<AppContext> home(new AppContext(std::move(environment)));
    // Made first, so they go last: everything else may still use them.
    home->adopt(std::make_unique<AppLocaleController>());
    TenantSession& session = home->adopt(std::make_unique<TenantSession>());
    AccessControl& access = home->adopt(std::make_unique<AccessControl>(session));
    home->adopt(std::make_unique<SignInActivity>());
    OrganizationSource& organizations =
        home->adopt(std::make_unique<SessionOrganizationSource>(session, access));
    OrganizationSource::install(*home, organizations);
    // Sign-out closes the organization's inspection file, so the next user opens their own.
    AppContext* self = home.get();
    home->inspectionCloser = [self]() { return self->attached<InspectionDatabaseService>().close(); };
    return home;
}

AppLocaleController& AppContext::locale()
{
    return *find<AppLocaleController>(m_states);
}

TenantSession& AppContext::tenantSession()
{
    return *find<TenantSession>(m_states);
}

AccessControl& AppContext::accessControl()
{
    return *find<AccessControl>(m_states);
}

SignInActivity& AppContext::signInActivity()
{
    return *find<SignInActivity>(m_states);
}
