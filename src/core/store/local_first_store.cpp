/*
 * Ties a store's bookkeeping to the storage under it. Turn locks and replay pauses live in memory,
 * attached to the current AppContext, while queues, parked reasons and the seeded mark sit under
 * preference keys made of the caller's key plus a suffix from StoreKeys. Locks go by the store's
 * base key, the rest by the key passed in.
 */
#include "core/store/local_first_store.h"

#include "core/app_error.h"
#include "core/store/store_lock.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QDeadlineTimer>
#include <QHash>

#include <algorithm>
#include <map>
#include <memory>

Q_LOGGING_CATEGORY(lcStore, "korvalinde.store")

namespace {

struct StoreLocksByKey : QObject {
    std::map<QString, std::unique_ptr<SerialWriteLock>> locks;
};

struct ReplayPausesByKey : QObject {
    QHash<QString, QDeadlineTimer> until;
};

} // namespace

// Made on first use and held by pointer, so the returned reference stays good when later stores
// add entries to the map.
SerialWriteLock& storeLockFor(const QString& baseKey)
{
    std::unique_ptr<SerialWriteLock>& lock = AppContext::current().attached<StoreLocksByKey>().locks[baseKey];
    if (!lock)
        lock = std::make_unique<SerialWriteLock>();
    return *lock;
}

// With no user id this is local() itself; for user "u7" it is local() followed by ".user.u7", so
// two users' waiting records stay apart.
QString StoreKeys::unscopedWrites(const QString& userId) const
{
    return userId.isEmpty() ? local() : local() + QStringLiteral(".user.") + userId;
}

StoreBookkeeping::StoreBookkeeping(StoreKeys keys, StoreSentences sentences)
    : m_keys(std::move(keys)), m_sentences(std::move(sentences))
{
}

// Keyed by the base, not the scoped key: operations for different organizations still take turns.
SerialWriteLock& StoreBookkeeping::lock() const
{
    return storeLockFor(m_keys.base);
}

QCoro::Task<TenantScopedStorage::Scope> StoreBookkeeping::scope() const
{
    co_return co_await TenantScopedStorage::scope(m_keys.base);
}

// `change` is a plain function and cannot await, so the group never stays open across a
// suspension. A failed commit throws, so callers must not report the change as stored.
void StoreBookkeeping::inOneWrite(const std::function<void()>& change, PreferencesStore::Sync sync) const
{
    PreferencesStore::WriteGroup group(Environment::current().prefs(), sync);
    change();
    if (!group.commit())
        throw AppError::generic(m_sentences.queueUnwritable);
}

PendingQueue StoreBookkeeping::writes(const QString& key) const
{
    return PendingQueue(key + m_keys.writes, m_sentences.queueUnwritable);
}

PendingQueue StoreBookkeeping::deletes(const QString& key) const
{
    return PendingQueue(key + m_keys.deletes, m_sentences.queueUnwritable);
}

ParkedRecords StoreBookkeeping::parked(const QString& key) const
{
    return ParkedRecords(key + m_keys.parked, m_sentences.parkedUnwritable);
}

PendingPatches StoreBookkeeping::patches(const QString& key) const
{
    return PendingPatches(key + m_keys.patches, m_sentences.queueUnwritable);
}

OwedEffects StoreBookkeeping::owed(const QString& key) const
{
    return OwedEffects(key + m_keys.owed, m_sentences.queueUnwritable);
}

qint64 storeNowMs()
{
    return Environment::current().clock().now().toMSecsSinceEpoch();
}

bool StoreBookkeeping::seeded(const QString& key) const
{
    return Environment::current().prefs().boolOr(key + m_keys.seeded, false);
}

void StoreBookkeeping::markSeeded(const QString& key) const
{
    Environment::current().prefs().setBool(key + m_keys.seeded, true);
}

// No entry and an expired one both mean not paused, so old entries need no clearing.
bool StoreBookkeeping::replayPaused(const QString& key) const
{
    const auto& until = AppContext::current().attached<ReplayPausesByKey>().until;
    const auto at = until.constFind(key);
    return at != until.constEnd() && !at->hasExpired();
}

// A new pause replaces the one running, even if shorter; 0 ms is over at once, and -1 lasts until
// resumeReplay().
void StoreBookkeeping::pauseReplay(const QString& key, int ms) const
{
    AppContext::current().attached<ReplayPausesByKey>().until.insert(key, QDeadlineTimer(ms));
}

void StoreBookkeeping::resumeReplay(const QString& key) const
{
    AppContext::current().attached<ReplayPausesByKey>().until.remove(key);
}
