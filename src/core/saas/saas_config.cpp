/*
 * Takes the project address and keys from build-time macros and decides which key counts, ignoring
 * blanks around each value.
 */
#include "core/saas/saas_config.h"

#include "saas_build_config.h"

SaasConfig SaasConfig::compiledIn()
{
    return SaasConfig{QStringLiteral(KORVALINDE_SUPABASE_URL),
                      QStringLiteral(KORVALINDE_SUPABASE_PUBLISHABLE_KEY),
                      QStringLiteral(KORVALINDE_SUPABASE_ANON_KEY)};
}

QString SaasConfig::effectiveKey() const
{
    const QString primary = publishableKey.trimmed();
    // A publishable key of blanks only counts as missing, so "  " with the alternative "abc" gives
    // "abc".
    return primary.isEmpty() ? anonKey.trimmed() : primary;
}

bool SaasConfig::isConfigured() const
{
    return url.trimmed().startsWith(QLatin1String("https://")) && !effectiveKey().isEmpty();
}
