/*
 * Keeps id lists in the current environment's preferences, which each call looks up afresh,
 * holding no state here.
 */
#include "core/store/stored_records.h"

#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

QStringList readStoredIds(const QString& key)
{
    return Environment::current().prefs().getStringList(key).value_or(QStringList());
}

void storeIds(const QString& key, const QStringList& ids)
{
    Environment::current().prefs().setStringList(key, ids);
}
