#pragma once

#include "core/directory/property_settings_cache.h"
#include "core/store/serial_write_lock.h"

#include <QString>

// What the directory stores keep beyond the preferences store: the property settings'
// 30-second cloud cache. The application has one; a test builds its own and hands it to the
// services. The write locks are not here: every state of one home writes the same keys, so they
// share the home's store locks.
struct DirectoryState {
    PropertySettingsCache settingsCache;

    // The current home's. Services made without a state use it.
    static DirectoryState& shared();
};

// The locks that make each directory store's read-change-write one step are the home's store
// locks of the stores' keys: residentWritesLock() (resident_directory_service.h) and
// apartmentWritesLock() (building_service.h).

// A directory store's local key for the organization an operation began in (empty: the local
// key), as TenantScopedStorage::keyFor makes it.
QString directoryKeyOf(const QString& base, const QString& organizationId);
