/*
 * Gives the shell a source of settings: create() calls the factory set for the current app
 * context, or makes the default source, which loads through the settings service and passes on
 * four of its fields.
 */
#include "core/directory/property_settings_source.h"

#include "core/app_context.h"
#include "core/directory/property_settings_service.h"

namespace {

class StoredPropertySettingsSource final : public PropertySettingsSource {
public:
    QCoro::Task<PropertySettingsView> load() override
    {
        const PropertySettings s = co_await PropertySettingsService().load();
        co_return PropertySettingsView{s.companyName, s.buildingName, s.website, s.logoBase64};
    }
};

// The current home's replacement source; empty: the settings store.
struct SourceFactory {
    PropertySettingsSource::Factory make;
};

PropertySettingsSource::Factory& factory()
{
    return AppContext::current().state<SourceFactory>().make;
}

} // namespace

std::unique_ptr<PropertySettingsSource> PropertySettingsSource::create()
{
    // An empty function tests false; otherwise factory()() fetches the stored function and then
    // runs it.
    if (factory())
        return factory()();
    return std::make_unique<StoredPropertySettingsSource>();
}

void PropertySettingsSource::setFactory(Factory f)
{
    factory() = std::move(f);
}
