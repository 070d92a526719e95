/*
 * Keeps one pointer in each home's own state, so install() has to run for a home before current()
 * is asked there; without it qFatal() ends the program.
 */
#include "core/saas/tenant/organization_source.h"

#include "core/app_context.h"

#include <QtGlobal>

namespace {

struct InstalledOrganizationSource {
    OrganizationSource* source = nullptr;
};

} // namespace

OrganizationSource& OrganizationSource::current()
{
    OrganizationSource* source = AppContext::current().state<InstalledOrganizationSource>().source;
    if (!source)
        qFatal("No organization source: the composition root installs one in every home");
    return *source;
}

void OrganizationSource::install(AppContext& home, OrganizationSource& source)
{
    home.state<InstalledOrganizationSource>().source = &source;
}
