#include "core/saas/auth/sign_in_activity.h"

#include "core/app_context.h"

SignInActivity::Scope::Scope() : m_activity(&AppContext::current().signInActivity())
{
    ++m_activity->m_running;
}

SignInActivity::Scope::~Scope()
{
    // The home may have gone while the sign-in ran (a test ended); then nobody listens.
    if (!m_activity)
        return;
    --m_activity->m_running;
    emit m_activity->finished(m_succeeded);
}
