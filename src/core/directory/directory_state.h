#pragma once

#include "core/directory/property_settings_cache.h"
#include "core/store/serial_write_lock.h"

// What the directory stores keep beyond the preferences store: the property settings'
// 30-second cloud cache and the locks that make each store's read-change-write one step.
// The application has one; a test builds its own and hands it to the services.
struct DirectoryState {
    PropertySettingsCache settingsCache;
    SerialWriteLock residentWrites;
    SerialWriteLock apartmentWrites; // extra apartments, unit types and square footages

    // The current home's. Services made without a state use it.
    static DirectoryState& shared();
};
