#pragma once

#include "core/app_context.h"
#include "core/store/serial_write_lock.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

// The one write lock of a store for the process: every instance of Store shares it, so a read
// that merges the cloud never writes back a list that lacks a save made meanwhile. It lives with
// the application's home, so each home (each test's too) starts unlocked.
template <typename Store> SerialWriteLock& storeLock()
{
    struct Holder : QObject {
        SerialWriteLock lock;
    };
    return AppContext::current().attached<Holder>().lock;
}

// The same, for a store named by its base key: every engine over one key shares one lock.
SerialWriteLock& storeLockFor(const QString& baseKey);
