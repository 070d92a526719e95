#include "core/services/property_settings_source.h"

namespace {

class BlankPropertySettingsSource final : public PropertySettingsSource {
public:
    QCoro::Task<PropertySettingsView> load() override { co_return PropertySettingsView{}; }
};

PropertySettingsSource::Factory& factory()
{
    static PropertySettingsSource::Factory f;
    return f;
}

} // namespace

std::unique_ptr<PropertySettingsSource> PropertySettingsSource::create()
{
    if (factory())
        return factory()();
    return std::make_unique<BlankPropertySettingsSource>();
}

void PropertySettingsSource::setFactory(Factory f) { factory() = std::move(f); }
