#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// What the shell shows of the company and property settings.
struct PropertySettingsView {
    QString companyName;
    QString buildingName;
    QString website;
    QString logoBase64;
};

// Where the shell reads the company and property settings. The default source is the
// property settings store (local values with the organization's cloud overlay).
class PropertySettingsSource {
public:
    using Factory = std::function<std::unique_ptr<PropertySettingsSource>()>;

    virtual ~PropertySettingsSource() = default;

    // The current settings; throws when they cannot be read.
    virtual QCoro::Task<PropertySettingsView> load() = 0;

    // A new source of the process's settings store.
    static std::unique_ptr<PropertySettingsSource> create();
    // Replaces what create() makes in the current home; an empty factory restores the default.
    static void setFactory(Factory factory);
};
