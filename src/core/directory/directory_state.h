#pragma once

#include "core/directory/property_settings_cache.h"
#include "core/store/serial_write_lock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QString>

// What the directory stores keep beyond the preferences store: the property settings'
// 30-second cloud cache and the pauses of the pending residents' pushes. The application has
// one; a test builds its own and hands it to the services. The write locks are not here: every
// state of one home writes the same keys, so they share the home's store locks.
struct DirectoryState {
    PropertySettingsCache settingsCache;
    // Per organization, until when pulls leave its pending residents alone: a push the server
    // answered with a failure had written apartments before it, and the reloads those writes
    // cause would push again, and so on. And the organizations whose pending residents a pull
    // is pushing now: another pull meanwhile does not push them a second time.
    QHash<QString, QDeadlineTimer> pushPauses;
    QSet<QString> pushesRunning;

    // The current home's. Services made without a state use it.
    static DirectoryState& shared();
};

// The locks that make each directory store's read-change-write one step, shared by every
// service of the current home: the residents', and one for the extra apartments, unit types
// and square footages.
SerialWriteLock& residentWritesLock();
SerialWriteLock& apartmentWritesLock();

// A directory store's local key for the organization an operation began in (empty: the local
// key), as TenantScopedStorage::keyFor makes it.
QString directoryKeyOf(const QString& base, const QString& organizationId);
