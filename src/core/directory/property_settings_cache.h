#pragma once

#include "core/directory/property_settings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The merged property settings of one organization and when they were merged, so that the
// many readers of the settings read the cloud at most once per 30 seconds.
class PropertySettingsCache {
public:
    static constexpr qint64 FreshForMs = 30000;

    // The settings cached for this organization while they are less than 30 seconds old at now.
    std::optional<PropertySettings> fresh(const QString& organizationId, const QDateTime& now) const;
    // organizationId is empty in local mode (a save there caches nothing a read would use).
    void put(const QString& organizationId, const PropertySettings& settings, const QDateTime& now);
    // Forgets everything: the next read goes to the cloud.
    void clear();

private:
    std::optional<QString> m_organizationId;
    std::optional<PropertySettings> m_settings;
    QDateTime m_cachedAt;
};
