#pragma once

#include <QString>

// A cloud configuration supplied at build time (CMake cache variables SUPABASE_URL,
// SUPABASE_PUBLISHABLE_KEY and SUPABASE_ANON_KEY). When it is valid, every start uses it.
struct SaasConfig {
    QString url;            // project URL; empty when none was supplied
    QString publishableKey; // the project's publishable key
    QString anonKey;        // an alternative key (legacy anonymous key), used when the first is empty

    // The values compiled into this build.
    static SaasConfig compiledIn();

    // The trimmed publishable key when it is not empty, else the trimmed alternative key.
    QString effectiveKey() const;
    // True when the trimmed URL begins with "https://" and there is a key.
    bool isConfigured() const;
};
