#pragma once

#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/owed_effects.h"
#include "core/store/parked_records.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"
#include "platform/prefs/preferences_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

// What every part of the engine shares: where a store keeps its list and bookkeeping, and the
// operation a call runs in. An operation holds its store's turn from start to end, and the scope
// (key and organization) it began with is the one all its local keys and cloud calls use.

// Where a store keeps its list and its bookkeeping. The suffixes follow the base key (or the
// organization's scoped key made from it); the defaults are those every store has written so far.
struct StoreKeys {
    QString base;
    QString seeded = QStringLiteral(".cloud_seeded.v1");
    QString writes = QStringLiteral(".pending_writes.v1");
    QString deletes = QStringLiteral(".pending_deletes.v1");
    QString parked = QStringLiteral(".parked.v1");
    QString patches = QStringLiteral(".pending_patches.v1");
    QString owed = QStringLiteral(".owed_effects.v1");

    QString local() const { return base + QStringLiteral(".local"); }
    // The list a record saved without an organization is queued in: its own user's, or the
    // shared local one when no user is known (older versions wrote only that one).
    QString unscopedWrites(const QString& userId) const;
};

// The store's own sentences for the failures of its local bookkeeping.
struct StoreSentences {
    QString queueUnwritable;  // a queue could not be written
    QString parkedUnwritable; // the parked records could not be noted
};

// What became of a save or a removal in the cloud.
enum class CloudOutcome {
    LocalOnly, // no cloud in use: the local copy is all there is
    Shared,    // the cloud copy is current
    Queued,    // the cloud refused for now; the next read retries
    Parked,    // the cloud refused for good; saving again retries
};

// The non-typed half of the engine: keys, queues, flags of one operation's scope.
class StoreBookkeeping {
public:
    StoreBookkeeping(StoreKeys keys, StoreSentences sentences);

    const StoreKeys& keys() const { return m_keys; }
    const StoreSentences& sentences() const { return m_sentences; }
    SerialWriteLock& lock() const;
    QCoro::Task<TenantScopedStorage::Scope> scope() const;

    // Runs `change`, a change of records' places (their queues, parked notes, waiting fields and
    // owed effects), as one write of the preferences: all of it or none, flushed to the disk
    // unless told. When `change` throws, or a write in it fails, nothing of it is kept and the
    // failure is thrown: a record is never found in neither place.
    void inOneWrite(const std::function<void()>& change,
                    PreferencesStore::Sync sync = PreferencesStore::Sync::Durable) const;

    PendingQueue writes(const QString& key) const;
    PendingQueue deletes(const QString& key) const;
    ParkedRecords parked(const QString& key) const;
    PendingPatches patches(const QString& key) const;
    OwedEffects owed(const QString& key) const;
    bool seeded(const QString& key) const;
    void markSeeded(const QString& key) const;
    // Whether reads leave the queue at the key alone for now (see replayPauseMs()).
    bool replayPaused(const QString& key) const;
    void pauseReplay(const QString& key, int ms) const;
    void resumeReplay(const QString& key) const;

private:
    StoreKeys m_keys;
    StoreSentences m_sentences;
};

// One operation of a store: its turn of the store's lock, and the scope it is bound to.
class StoreOperation {
public:
    StoreOperation(SerialWriteLock::Turn turn, TenantScopedStorage::Scope scope,
                   const StoreBookkeeping& books)
        : m_turn(std::move(turn)), m_scope(std::move(scope)), m_books(&books)
    {
    }

    const TenantScopedStorage::Scope& scope() const { return m_scope; }
    const QString& key() const { return m_scope.key; }
    bool cloud() const { return m_scope.cloud; }
    // The organization the operation is bound to; empty when none is active.
    QString organization() const { return m_scope.organizationId.value_or(QString()); }
    bool hasOrganization() const { return m_scope.cloud && m_scope.organizationId.has_value(); }

    PendingQueue writes() const { return m_books->writes(m_scope.key); }
    // The queue a save of this operation waits in: the organization's, or without one its own
    // user's (see StoreKeys::unscopedWrites()).
    PendingQueue waitingWrites() const
    {
        return hasOrganization() ? writes() : m_books->writes(m_books->keys().unscopedWrites(m_scope.userId));
    }
    PendingQueue deletes() const { return m_books->deletes(m_scope.key); }
    ParkedRecords parked() const { return m_books->parked(m_scope.key); }
    PendingPatches patches() const { return m_books->patches(m_scope.key); }
    OwedEffects owed() const { return m_books->owed(m_scope.key); }

private:
    SerialWriteLock::Turn m_turn;
    TenantScopedStorage::Scope m_scope;
    const StoreBookkeeping* m_books;
};

// The id a record is known by in its queues, its parked list and the merge: its `id` member. A
// store whose records have none specialises this (a table row kept as a map names it "id").
template <typename Record> struct StoreRecordId {
    static QString of(const Record& record) { return record.id; }
};
template <> struct StoreRecordId<QVariantMap> {
    static QString of(const QVariantMap& row) { return row.value(QStringLiteral("id")).toString(); }
};

// The place of each record in the list by id (a later duplicate wins).
template <typename Record> QHash<QString, qsizetype> indexById(const QList<Record>& records)
{
    QHash<QString, qsizetype> index;
    index.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        index.insert(StoreRecordId<Record>::of(records[i]), i);
    return index;
}
