/*
 * Gives each create() call a new source: from the factory held in the current AppContext if one is
 * set, else one that loads a default view. setFactory() writes through the same reference that
 * create() reads.
 */
#include "core/services/property_settings_source.h"

#include "core/app_context.h"

namespace {

class BlankPropertySettingsSource final : public PropertySettingsSource {
public:
    QCoro::Task<PropertySettingsView> load() override { co_return PropertySettingsView{}; }
};

PropertySettingsSource::Factory& factory()
{
    return AppContext::current().propertySettingsSource;
}

} // namespace

std::unique_ptr<PropertySettingsSource> PropertySettingsSource::create()
{
    if (factory())
        return factory()();
    return std::make_unique<BlankPropertySettingsSource>();
}

void PropertySettingsSource::setFactory(Factory f) { factory() = std::move(f); }
