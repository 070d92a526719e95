#include "core/app_context.h"

#include "core/directory/directory_state.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/deep_link_service.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "core/saas/auth/sign_in_activity.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/record_id.h"
#include "platform/environment.h"

namespace {
// Owned: install() hands the home over, uninstall() destroys it. While it is being destroyed it
// stays the current one, so what it owns can still reach its siblings.
AppContext* g_current = nullptr;
} // namespace

AppContext::AppContext(std::unique_ptr<Environment> environment)
    : m_environment(std::move(environment)), m_locale(std::make_unique<AppLocaleController>()),
      m_tenantSession(new TenantSession()), m_accessControl(new AccessControl()),
      m_signInActivity(new SignInActivity()), m_saasRuntime(std::make_unique<SaasRuntimeState>()),
      m_deepLinks(std::make_unique<DeepLinkState>()),
      m_loopbackCallback(std::make_unique<LoopbackCallbackState>()),
      m_mediaHashes(std::make_unique<MediaHashCache>()), m_directory(std::make_unique<DirectoryState>()),
      m_recordIds(std::make_unique<RecordIdGenerator>())
{
    // Sign-out closes the organization's inspection file, so the next user opens their own.
    inspectionCloser = [this]() { return attached<InspectionDatabaseService>().close(); };
}

AppContext::~AppContext()
{
    // What the upper layers attached may still use the services, and the services the environment.
    while (!m_attached.empty())
        m_attached.pop_back();
    m_deepLinks.reset();
    m_loopbackCallback.reset();
    m_saasRuntime.reset();
}

AppContext& AppContext::current()
{
    if (!g_current)
        install(createDefault());
    return *g_current;
}

bool AppContext::isInstalled()
{
    return g_current != nullptr;
}

void AppContext::install(std::unique_ptr<AppContext> context)
{
    // The old home goes first: two preferences stores on one file must not be open at once.
    uninstall();
    g_current = context.release();
    if (g_current)
        Environment::setCurrent(&g_current->environment());
}

void AppContext::uninstall()
{
    if (!g_current)
        return;
    delete g_current;
    g_current = nullptr;
    Environment::setCurrent(nullptr);
}

std::unique_ptr<AppContext> AppContext::createDefault()
{
    return std::make_unique<AppContext>(Environment::createDefault());
}
