#include "core/app_context.h"

#include "platform/environment.h"

namespace {
// Owned: install() hands the home over, uninstall() destroys it. While it is being destroyed it
// stays the current one, so what it owns can still reach its siblings.
AppContext* g_current = nullptr;
} // namespace

AppContext::AppContext(std::unique_ptr<Environment> environment) : m_environment(std::move(environment)) {}

AppContext::~AppContext()
{
    // What the upper layers attached may still use the services, and the services the environment.
    release(m_attached);
    release(m_states);
}

void AppContext::release(Slots& held)
{
    // Taken out before it goes: a destructor that reaches this home finds the rest intact.
    while (!held.empty()) {
        Owned last = std::move(held.back().second);
        held.pop_back();
        last.reset();
    }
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
    return compose(Environment::createDefault());
}
