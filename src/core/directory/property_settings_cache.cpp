/*
 * Keeps one organization's merged settings in memory: put() replaces the entry and its time
 * together, and fresh() hands it back for the same organization until it is too old.
 */
#include "core/directory/property_settings_cache.h"

std::optional<PropertySettings> PropertySettingsCache::fresh(const QString& organizationId,
                                                             const QDateTime& now) const
{
    if (!m_settings || !m_organizationId || *m_organizationId != organizationId || !m_cachedAt.isValid())
        return std::nullopt;
    // An entry aged 29999 ms is still given; at 30000 ms it is stale.
    const qint64 age = m_cachedAt.msecsTo(now);
    // A clock set back before the cache time counts as stale rather than fresh for ever.
    if (age < 0 || age >= FreshForMs)
        return std::nullopt;
    return m_settings;
}

void PropertySettingsCache::put(const QString& organizationId, const PropertySettings& settings,
                                const QDateTime& now)
{
    m_organizationId = organizationId;
    m_settings = settings;
    m_cachedAt = now;
}

void PropertySettingsCache::clear()
{
    m_organizationId.reset();
    m_settings.reset();
    m_cachedAt = QDateTime();
}
