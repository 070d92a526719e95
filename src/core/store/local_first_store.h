#pragma once

#include "core/app_error.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/owed_effects.h"
#include "core/store/parked_records.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"
#include "core/store/store_log.h"
#include "core/store/stored_list.h"
#include "core/store/stored_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

// The engine under every local-first store: records are written on this computer first, then
// mirrored to the organization's cloud table while the cloud is ready. Writes and deletions the
// cloud refused wait in queues (by record id) and are replayed by the next read of the list, which
// also uploads once what existed before the workspace was joined, merges the cloud rows (a queued
// or parked record keeps its local version), runs the store's after-write effects and carries
// out the effects its saves promised (see OwedEffects) once their records are in the cloud.
//
// Operations of one store run one at a time across the process, in the order they started: a
// read never writes back a list that lacks a save made meanwhile. The organization an operation
// starts with is the one every local key and cloud call of that operation uses; it is never asked
// again. A record saved while signed in without an organization waits in its own user's queue,
// and only that user's next organization takes it.
//
// A write refused for a reason no retry cures is parked with the reason and leaves the queue, so
// the records after it still reach the cloud; saving the record again tries once more.
//
// The default local hooks keep a list as rows beside the preferences (see stored_list.h and
// PreferencesStore), one per record; a save writes its record's row and, in cloud mode, its queue
// entry in one durable transaction. A power cut undoes no save that returned; it can undo the
// bookkeeping written after the last durable write (a queue entry's removal after its upload, a
// parked note), so at worst a write the cloud already took is sent again.

// The time an owed effect's wait is measured against (the environment's clock), ms since the epoch.
qint64 storeNowMs();

// The preferences store of this home, which keeps the lists' rows.
PreferencesStore& storePreferences();
// The preferences store's text at the key (the older layout, or a list that is no bracketed one).
QString storedTextAt(const QString& key);
bool storeTextAt(const QString& key, const QString& text);
// The sentence of rows that could not be read.
QString storedRowsUnreadable();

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

// What the engine needs of a store. The cloud calls get the operation's organization; the local
// ones its key.
template <typename Record> class RecordStoreHooks {
public:
    virtual ~RecordStoreHooks() = default;

    // ---- local list (by default one row per record beside the preferences) ----
    virtual QList<Record> decode(const QString& stored) const = 0;
    virtual QString encode(const QList<Record>& records) const = 0;
    // The sentence of a local list that could not be written.
    virtual QString listUnwritable() const = 0;
    // Whether a sorts before b in the list, which is kept newest first.
    virtual bool newer(const Record& a, const Record& b) const = 0;
    void sortNewestFirst(QList<Record>& records) const
    {
        std::stable_sort(records.begin(), records.end(),
                         [this](const Record& a, const Record& b) { return newer(a, b); });
    }
    // True for a store whose saves keep the stored order (a record in place, or first when new)
    // rather than the newest-first order.
    virtual bool keepsSavedOrder() const { return false; }
    virtual QCoro::Task<QList<Record>> readLocal(QString key) const;
    virtual QCoro::Task<void> writeLocal(QString key, QList<Record> records) const;
    // Puts one record into the list at the key: in place, else before the first record not newer
    // than it. The default writes that record's row alone.
    virtual QCoro::Task<void> putLocal(QString key, Record record) const;
    virtual QCoro::Task<void> removeLocal(QString key, QString id) const;
    // The record with the id in the list at the key (the first, should the list repeat it); none
    // when no record has it. The default finds it without reading the list again.
    virtual QCoro::Task<std::optional<Record>> findLocal(QString key, QString id) const;
    // Puts many records into the list at the key in one write, each as putLocal would.
    virtual QCoro::Task<void> putManyLocal(QString key, QList<Record> records) const;
    // Whether the list is kept in the preferences file, as the default hooks keep it: a save then
    // writes the record and its queue entry in one transaction. A store keeping its list in a
    // file of its own says no: its put waits for another thread, and a transaction of the
    // preferences left open meanwhile would take in every other preference written then.
    virtual bool listInPreferences() const { return true; }

    // ---- cloud table ----
    virtual QCoro::Task<QList<Record>> cloudList(QString organization) = 0;
    virtual QCoro::Task<void> cloudWrite(Record record, QString organization) = 0;
    // What a batch of writes came to: the ids written and those refused for good, with the
    // reason; the others still wait, kept from the cloud by a failure a retry may cure (the
    // last such failure is noted).
    struct CloudWrites {
        QStringList written;
        QMap<QString, QString> refused;
        std::exception_ptr waiting;
    };
    // Writes the records in as few requests as the table allows: a save of many, the seed and
    // the replay. Throws for a failure a retry can cure that leaves the whole batch waiting.
    // The default writes them one by one through cloudWrite.
    virtual QCoro::Task<CloudWrites> cloudWriteMany(QList<Record> records, QString organization);
    // How long after a replay the server answered with a failure the next reads leave the queue
    // alone (0: never pause), unless a save queues records again: for a store whose replay
    // writes rows that the organization's watches hear, so that each reload it causes would
    // replay again.
    virtual int replayPauseMs() const { return 0; }
    virtual QCoro::Task<void> cloudRemove(QString id, QString organization);
    // Writes only the named fields of the record onto its cloud row as that row stands, and
    // answers the row then (none when the cloud has no row of it). For a store whose records
    // change field by field (see LocalFirstStore::change()).
    virtual QCoro::Task<std::optional<Record>> cloudPatch(Record record, QStringList fields,
                                                          QString organization);
    // The ids the cloud holds before anything is written, each with whether its row is final: a
    // final row is never replaced by a queued local version (a parcel signed for on the server).
    // Rows may come along, saving a read when nothing is written. The default reads cloudList.
    struct CloudLook {
        QHash<QString, bool> final;
        std::optional<QList<Record>> rows;
    };
    virtual QCoro::Task<CloudLook> cloudLook(QString organization);
    virtual bool finalRow(const Record&) const { return false; }

    // ---- merge and effects ----
    // Whether every read uploads what the cloud lacks (records have no deletion), rather than
    // once when the workspace is joined.
    virtual bool uploadWhatTheCloudLacks() const { return false; }
    // Uploads that a read makes besides the seed and the queue (records naming local photo files
    // from before photos went to the cloud). The set holds the ids this read has uploaded so far
    // (the seed's), which need no second upload; the hook adds the ids it wrote.
    virtual QCoro::Task<void> extraUploads(StoreOperation&, const QList<Record>&, QSet<QString>&)
    {
        co_return;
    }
    // A cloud row taken over a local copy that is not queued: fields the cloud does not keep.
    virtual void keepLocalFields(Record&, const Record&) const {}
    // What a read's merge gives the store's after-write effects.
    struct SyncPass {
        QList<Record>& merged;        // as written here; effects may change it (and store it)
        const QList<Record>& local;   // the local list before the read
        const QSet<QString>& inCloud; // the ids of the cloud rows the merge read
    };
    // Runs after the merged list is written. True when the cloud changed, so the list is read
    // again (keeping what the effects stored here).
    virtual QCoro::Task<bool> afterSync(StoreOperation&, SyncPass&) { co_return false; }

    // ---- effects a save promises (a notice, an e-mail; see OwedEffects) ----
    // What an attempt at a record's owed effect came to.
    struct EffectRun {
        enum Outcome { Done, Later, Refused } outcome = Done;
        QString reason; // for Refused: the reason the page names
    };
    // Carries out the record's owed effect once (the record as stored here, its row in the cloud)
    // and keeps the outcome on the record as the store shows it. The call must carry the record's
    // id, so that the server answers a repeat without carrying it out twice. A failure thrown is
    // a Later when a retry may cure it, else a Refused. The default owes nothing.
    virtual QCoro::Task<EffectRun> runEffect(StoreOperation&, Record) { co_return EffectRun{}; }
    // A record no save noted as owing its effect, as a read sees it: one an earlier version
    // stored, which carried effects out from the record's fields alone.
    struct Unnoted {
        const Record& before; // as stored here before the read
        const Record& now;    // as the read's merge left it
        bool queued;          // its write waited in the queue when the read began
        bool inCloud;         // the read found its row in the cloud
    };
    // Whether such a record owes its effect all the same: the read then notes it as owed, and
    // it is carried out as a save's would be. The default: none does.
    virtual bool owedUnnoted(const Unnoted&) const { return false; }
    // Whether a read keeps the local records the cloud lacks that wait for nothing (neither
    // queued nor parked), rather than taking the cloud's list as the whole list: for a store
    // whose list has only ever grown by the cloud's rows, and never learnt of deletions elsewhere.
    virtual bool keepWhatTheCloudLacks() const { return false; }
    // Whether a read keeps this one local record though the cloud lacks it and it waits for
    // nothing: all of them for a store that keeps what the cloud lacks, or one the program cannot
    // read, which is kept as it was stored.
    virtual bool keepsLocally(const Record&) const { return keepWhatTheCloudLacks(); }

    static QString idOf(const Record& record) { return StoreRecordId<Record>::of(record); }

private:
    // One record's JSON as the list's encoding writes it; none when that encoding is no
    // bracketed list, which is then kept as one text.
    std::optional<QString> encodeOne(const Record& record) const;
    // The rows' texts of the records an older layout's text read as; none when the list's
    // encoding is no bracketed one.
    std::optional<QList<QString>> movedTexts(const QString& text, const QList<Record>& records) const;
    // The list at the key as rows (the older layout's text migrated on the way); none while the
    // key holds a text that stays one (no bracketed list, a text that read as nothing, or one
    // whose migration failed), whose records are then in `decoded` when it was read.
    StoredListImage<Record>* imageAt(const QString& key, std::optional<QList<Record>>* decoded) const;
    // Writes the list whole at fresh positions (and drops the older layout's text with it).
    bool rewrite(const QString& key, QList<Record> records, QList<QString> texts, bool dropText) const;
    // Writes a change of rows; fails with listUnwritable().
    void change(const QString& key, const StoredRowChange& change) const;
};

// The typed engine.
// A notification call's outcome (a `failure` when the call did not get through, else the
// server's `status` and `message`) as the owed-effects ledger keeps it: a record the server does
// not have yet, or a call that may get through later, waits; a refused call, or the server's
// `failed` state, is refused with the reason; any other answer (sent, nothing to send, a state of
// the server's own) is done.
template <typename Record, typename Result>
typename RecordStoreHooks<Record>::EffectRun notificationEffect(const Result& outcome, const QString& pending,
                                                                const QString& failed)
{
    using EffectRun = typename RecordStoreHooks<Record>::EffectRun;
    if (outcome.failure) {
        if (retryCanCure(outcome.failure))
            return {EffectRun::Later, {}};
        return {EffectRun::Refused, refusalReason(outcome.failure)};
    }
    if (outcome.status == pending)
        return {EffectRun::Later, {}};
    if (outcome.status == failed)
        return {EffectRun::Refused, outcome.message};
    return {EffectRun::Done, {}};
}

template <typename Record> class LocalFirstStore : public StoreBookkeeping {
public:
    using Hooks = RecordStoreHooks<Record>;

    struct Listing {
        QList<Record> records;
        QMap<QString, QString> parked; // id → reason, for records the cloud refused for good
        // id → reason, for records whose owed effect (a notice, an e-mail) was refused for good
        QMap<QString, QString> effectsRefused;
    };

    LocalFirstStore(StoreKeys keys, StoreSentences sentences, Hooks& hooks)
        : StoreBookkeeping(std::move(keys), std::move(sentences)), m_hooks(&hooks)
    {
    }

    // Takes the store's turn and binds the scope it finds: the start of every operation.
    QCoro::Task<StoreOperation> begin() const
    {
        auto turn = co_await lock().acquire();
        TenantScopedStorage::Scope where = co_await scope();
        co_return StoreOperation(std::move(turn), std::move(where), *this);
    }

    // The list, newest first, synchronised with the cloud when an organization is active. Cloud
    // problems never fail it (what the sync did stays done; the local list is answered); an
    // unreadable local list does.
    QCoro::Task<Listing> listing()
    {
        StoreOperation op = co_await begin();
        co_return co_await listingIn(op);
    }
    // The list as stored here, with the parked records' reasons, without asking the cloud: for a
    // page showing its own write, whose other changes arrive by realtime or the next read.
    QCoro::Task<Listing> localListing()
    {
        StoreOperation op = co_await begin();
        Listing listed;
        listed.records = co_await m_hooks->readLocal(op.key());
        listed.parked = op.parked().all();
        listed.effectsRefused = op.owed().refused();
        co_return listed;
    }
    QCoro::Task<Listing> listingIn(StoreOperation& op)
    {
        Listing listed;
        listed.records = co_await m_hooks->readLocal(op.key());
        if (op.hasOrganization()) {
            try {
                // Taken in before the cloud is asked anything: they are listed even while it is away.
                co_await adopt(op, listed.records);
                listed.records = co_await synchronise(op, listed.records);
            } catch (...) {
                // What the sync did stays done; the local list is answered.
                qCWarning(lcStore).noquote() << keys().base << "could not sync:" << currentErrorText();
            }
        }
        listed.parked = op.parked().all();
        listed.effectsRefused = op.owed().refused();
        co_return listed;
    }

    // Stores the record here, then in the cloud.
    QCoro::Task<CloudOutcome> save(Record record)
    {
        StoreOperation op = co_await begin();
        co_return co_await saveIn(op, std::move(record));
    }
    QCoro::Task<CloudOutcome> saveIn(StoreOperation& op, Record record)
    {
        co_await putQueued(op, record);
        co_return co_await share(op, std::move(record));
    }
    // Stores the record as saveIn() does, owing its effect (see RecordStoreHooks::runEffect()):
    // the note is written with the record, before the save returns, and leaves only once the
    // effect is carried out. Each read of the list tries what is owed; a page's own send notes its
    // outcome through effectRan().
    QCoro::Task<CloudOutcome> saveOwingIn(StoreOperation& op, Record record)
    {
        co_await putQueued(op, record, true);
        co_return co_await share(op, std::move(record));
    }

    // Stores the record here and, with an organization, queues it for the cloud (with its owed
    // effect when `owe`; an effect is owed only where a cloud carries it out).
    QCoro::Task<void> putQueued(StoreOperation& op, Record record, bool owe = false)
    {
        const QString id = Hooks::idOf(record);
        if (m_hooks->listInPreferences()) {
            // The record, its place in the queue and its owed effect are one durable write: no
            // record here that its queue lacks, no promise lost, and one flush to the disk.
            PreferencesStore::WriteGroup group(storePreferences());
            if (op.hasOrganization())
                op.writes().add(id);
            if (owe && op.cloud())
                op.owed().owe(id);
            co_await m_hooks->putLocal(op.key(), record);
            if (!group.commit())
                throw AppError::generic(m_hooks->listUnwritable());
        } else {
            if (op.hasOrganization())
                op.writes().add(id);
            if (owe && op.cloud())
                op.owed().owe(id);
            co_await m_hooks->putLocal(op.key(), record);
        }
    }

    // Notes what an attempt at the record's effect came to, made by the store itself (a page's
    // send): carried out, it is owed no more; failed, it is owed (again), retried by the reads.
    void effectRan(StoreOperation& op, const QString& id, const typename Hooks::EffectRun& run) const
    {
        if (!op.cloud())
            return;
        OwedEffects owed = op.owed();
        switch (run.outcome) {
        case Hooks::EffectRun::Done:
            owed.settle(id);
            break;
        case Hooks::EffectRun::Later:
            owed.retryLater(id, storeNowMs());
            break;
        case Hooks::EffectRun::Refused:
            owed.refuse(id, run.reason);
            break;
        }
    }

    // Carries out the owed effects that are due (their wait over, not refused) of the records
    // whose rows are in the cloud (neither queued nor parked); a record gone from here owes
    // nothing. True when one ran (the records it changed are stored here).
    QCoro::Task<bool> payOwedIn(StoreOperation& op)
    {
        if (!op.hasOrganization())
            co_return false;
        OwedEffects owed = op.owed();
        const QStringList due = owed.due(storeNowMs());
        if (due.isEmpty())
            co_return false;
        const QStringList queued = op.writes().ids();
        const QMap<QString, QString> parkedRecords = op.parked().all();
        const QList<Record> local = co_await m_hooks->readLocal(op.key());
        const QHash<QString, qsizetype> index = indexById(local);
        bool ran = false;
        for (const QString& id : due) {
            const auto at = index.constFind(id);
            if (at == index.constEnd()) {
                owed.settle(id);
                continue;
            }
            if (queued.contains(id) || parkedRecords.contains(id))
                continue; // its row must reach the cloud first
            const typename Hooks::EffectRun run = co_await runEffectOnce(op, local[*at]);
            effectRan(op, id, run);
            ran = true;
        }
        co_return ran;
    }

    // Stores the changed record here and notes its waiting fields, in one durable write.
    QCoro::Task<void> putPatched(StoreOperation& op, Record record, QStringList fields)
    {
        if (m_hooks->listInPreferences()) {
            PreferencesStore::WriteGroup group(storePreferences());
            op.patches().add(Hooks::idOf(record), fields);
            co_await m_hooks->putLocal(op.key(), record);
            if (!group.commit())
                throw AppError::generic(m_hooks->listUnwritable());
        } else {
            op.patches().add(Hooks::idOf(record), fields);
            co_await m_hooks->putLocal(op.key(), record);
        }
    }

    // Mirrors a record already stored here to the cloud, and notes the outcome.
    QCoro::Task<CloudOutcome> share(StoreOperation& op, Record record)
    {
        if (!op.cloud())
            co_return CloudOutcome::LocalOnly;
        const QString id = Hooks::idOf(record);
        ParkedRecords parked = op.parked();
        if (!op.hasOrganization()) {
            // Waits for its own user: no one else's company takes it.
            parked.release(id);
            PendingQueue(keys().unscopedWrites(op.scope().userId) + keys().writes,
                         sentences().queueUnwritable)
                .add(id);
            co_return CloudOutcome::Queued;
        }
        // Queued before the attempt: a save cut short (the program closed during a slow upload)
        // is still replayed by the next read instead of being dropped by its merge.
        PendingQueue writes = op.writes();
        writes.add(id);
        const QString org = op.organization();
        const Attempt tried = co_await attempt(record, org);
        const std::exception_ptr failure = tried.failure;
        if (!failure) {
            parked.release(id);
            writes.remove(id);
            op.patches().remove(id); // the whole record carried them
            co_return CloudOutcome::Shared;
        }
        if (retryCanCure(failure)) {
            parked.release(id);
            co_return CloudOutcome::Queued;
        }
        writes.remove(id);
        parked.park(id, refusalReason(failure));
        co_return CloudOutcome::Parked;
    }

    // What became of a batch in the cloud, by record id.
    struct SharedMany {
        bool localOnly = false; // no cloud in use
        QStringList shared;
        QStringList queued;
        QMap<QString, QString> parked; // refused for good by this attempt: id → reason
        std::exception_ptr failure;    // what keeps the queued ones from the cloud, when known
    };

    // Stores the records here in one write, then in the cloud in one batch: each is queued
    // before the attempt, those written leave the queue, those refused for good are parked.
    QCoro::Task<SharedMany> saveMany(QList<Record> records)
    {
        StoreOperation op = co_await begin();
        co_return co_await saveManyIn(op, std::move(records));
    }
    QCoro::Task<SharedMany> saveManyIn(StoreOperation& op, QList<Record> records)
    {
        co_await m_hooks->putManyLocal(op.key(), records);
        co_return co_await shareMany(op, std::move(records));
    }

    // Mirrors records already stored here to the cloud in one batch, as saveMany does.
    QCoro::Task<SharedMany> shareMany(StoreOperation& op, QList<Record> records)
    {
        QStringList ids;
        ids.reserve(records.size());
        for (const Record& record : records)
            ids.append(Hooks::idOf(record));
        SharedMany outcome;
        if (!op.cloud()) {
            outcome.localOnly = true;
            co_return outcome;
        }
        markWaiting(op, ids);
        if (!op.hasOrganization()) {
            outcome.queued = ids;
            co_return outcome;
        }
        co_return co_await upload(op, std::move(records));
    }

    // Notes records already stored here as waiting for the cloud, without trying it: the next
    // read replays them (a parked one is tried again). Without an organization they wait for
    // their own user, as a save's do.
    void markWaiting(StoreOperation& op, const QStringList& ids)
    {
        if (!op.cloud() || ids.isEmpty())
            return;
        resumeReplay(op.key()); // a save is worth a replay at once
        op.parked().settle(ids, {});
        PendingQueue queue = op.hasOrganization()
                                 ? op.writes()
                                 : PendingQueue(keys().unscopedWrites(op.scope().userId) + keys().writes,
                                                sentences().queueUnwritable);
        QStringList queued = queue.ids();
        QSet<QString> listed(queued.begin(), queued.end());
        const qsizetype before = queued.size();
        for (const QString& id : ids) {
            if (!id.isEmpty() && !listed.contains(id)) {
                listed.insert(id);
                queued.append(id);
            }
        }
        if (queued.size() != before)
            queue.set(queued);
    }

    // Writes records stored here to the organization's cloud in one batch, queued or not: those
    // written leave the queue and the parked list, those refused for good leave the queue for
    // the parked list. A failure a retry can cure changes no queue; it comes back in the outcome.
    QCoro::Task<SharedMany> upload(StoreOperation& op, QList<Record> records)
    {
        SharedMany outcome;
        if (!op.hasOrganization()) {
            outcome.localOnly = !op.cloud();
            co_return outcome;
        }
        QStringList ids;
        ids.reserve(records.size());
        for (const Record& record : records)
            ids.append(Hooks::idOf(record));
        const typename Hooks::CloudWrites tried = co_await attemptMany(std::move(records), op.organization());
        settle(op, tried);
        outcome.shared = tried.written;
        outcome.parked = tried.refused;
        outcome.failure = tried.waiting;
        QSet<QString> answered(tried.written.begin(), tried.written.end());
        for (auto it = tried.refused.begin(); it != tried.refused.end(); ++it)
            answered.insert(it.key());
        for (const QString& id : ids) {
            if (!answered.contains(id)) {
                answered.insert(id);
                outcome.queued.append(id);
            }
        }
        co_return outcome;
    }

    // Brings what waits here to the cloud without reading the cloud's list back: the records
    // saved without an organization are taken in and the queues replayed. For a store whose
    // reads of the cloud are its own; gives the local list as it then stands.
    QCoro::Task<QList<Record>> flushIn(StoreOperation& op)
    {
        QList<Record> local = co_await m_hooks->readLocal(op.key());
        if (!op.hasOrganization())
            co_return local;
        co_await adopt(op, local);
        const typename Hooks::CloudLook first = co_await m_hooks->cloudLook(op.organization());
        co_await replayQueues(op, local, first);
        co_return local;
    }

    // The cloud's rows as a read of this operation keeps them: without those whose deletion is
    // queued, with the local version of each queued or parked record over its row or after them.
    QList<Record> overCloud(const StoreOperation& op, QList<Record> rows, const QList<Record>& local) const
    {
        const QStringList deletes = op.deletes().ids();
        return merge(std::move(rows), QSet<QString>(deletes.begin(), deletes.end()),
                     keptIds(op, indexById(local), op.writes().ids()), local);
    }
    // The same with the kept records named.
    QList<Record> keepOver(QList<Record> rows, const QStringList& kept, const QList<Record>& local) const
    {
        return merge(std::move(rows), {}, kept, local);
    }

    // The local list where the store works now, without waiting for the store's turn: for a
    // page that only shows it.
    QCoro::Task<QList<Record>> localNow() const
    {
        const TenantScopedStorage::Scope where = co_await scope();
        co_return co_await m_hooks->readLocal(where.key);
    }

    // Removes the record here, then in the cloud; a refused deletion is queued.
    QCoro::Task<CloudOutcome> remove(QString id)
    {
        StoreOperation op = co_await begin();
        co_return co_await removeIn(op, std::move(id));
    }
    QCoro::Task<CloudOutcome> removeIn(StoreOperation& op, QString id)
    {
        co_await m_hooks->removeLocal(op.key(), id);
        op.writes().remove(id);
        op.patches().remove(id);
        op.owed().settle(id);
        op.parked().release(id);
        if (!op.cloud())
            co_return CloudOutcome::LocalOnly;
        PendingQueue deletes = op.deletes();
        bool removed = false;
        if (op.hasOrganization()) {
            try {
                co_await m_hooks->cloudRemove(id, op.organization());
                removed = true;
            } catch (...) {
                qCInfo(lcStore).noquote() << keys().base << "deletion queued:" << currentErrorText();
            }
        }
        if (removed) {
            deletes.remove(id);
            co_return CloudOutcome::Shared;
        }
        deletes.add(id);
        co_return CloudOutcome::Queued;
    }

    // A change of some of a record's fields, made on its newest copy rather than on a copy a
    // page held since it opened: `apply` changes the record as stored here (or `fallback`, the
    // caller's copy, when none is), and the cloud row takes only the named `field` (a name the
    // hooks' cloudPatch() knows), answering the row as it then stands, with what other computers
    // wrote meanwhile. When the cloud is away the change waits as that field alone, with any
    // fields of earlier changes still waiting, and the next read writes them onto the newest row.
    // A record that still waits for the cloud whole (queued or parked), or has no row there, goes
    // up whole as a save does.
    struct Changed {
        Record record; // as now stored here
        CloudOutcome outcome;
    };
    QCoro::Task<Changed> change(Record fallback, std::function<void(Record&)> apply, QString field)
    {
        StoreOperation op = co_await begin();
        const QString id = Hooks::idOf(fallback);
        Record next = std::move(fallback);
        const QList<Record> local = co_await m_hooks->readLocal(op.key());
        for (const Record& stored : local) {
            if (Hooks::idOf(stored) == id) {
                next = stored;
                break;
            }
        }
        apply(next);
        if (!op.hasOrganization() || op.writes().contains(id) || op.parked().contains(id)) {
            const CloudOutcome outcome = co_await saveIn(op, next);
            co_return Changed{std::move(next), outcome};
        }
        // Noted with the change, as a save is queued: a patch cut short is replayed by the next read.
        PendingPatches patches = op.patches();
        QStringList fields = patches.fields(id);
        if (!fields.contains(field))
            fields.append(field);
        co_await putPatched(op, next, fields);
        const QString org = op.organization();
        std::optional<Record> row;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<Record>> patched = m_hooks->cloudPatch(next, fields, org);
            row = co_await std::move(patched);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (retryCanCure(failure))
                co_return Changed{std::move(next), CloudOutcome::Queued};
            patches.remove(id);
            op.parked().park(id, refusalReason(failure));
            co_return Changed{std::move(next), CloudOutcome::Parked};
        }
        if (!row) {
            const CloudOutcome outcome = co_await share(op, next);
            co_return Changed{std::move(next), outcome};
        }
        m_hooks->keepLocalFields(*row, next);
        co_await m_hooks->putLocal(op.key(), *row);
        patches.remove(id);
        op.parked().release(id);
        co_return Changed{std::move(*row), CloudOutcome::Shared};
    }

    // The local list as stored (no cloud), for an operation's own read-change-write.
    QCoro::Task<QList<Record>> local(const StoreOperation& op) const
    {
        co_return co_await m_hooks->readLocal(op.key());
    }
    QCoro::Task<void> writeLocal(const StoreOperation& op, QList<Record> records) const
    {
        co_await m_hooks->writeLocal(op.key(), std::move(records));
    }
    // One record of the local list, and one record put into it (its row alone written).
    QCoro::Task<std::optional<Record>> findLocal(const StoreOperation& op, QString id) const
    {
        co_return co_await m_hooks->findLocal(op.key(), std::move(id));
    }
    QCoro::Task<void> putLocal(const StoreOperation& op, Record record) const
    {
        co_await m_hooks->putLocal(op.key(), std::move(record));
    }

private:
    static QHash<QString, qsizetype> indexById(const QList<Record>& records)
    {
        QHash<QString, qsizetype> index;
        index.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            index.insert(Hooks::idOf(records[i]), i); // a later duplicate wins
        return index;
    }

    // Notes as owed the effects the store's hooks find owed by records no save noted (see
    // RecordStoreHooks::owedUnnoted()), in one durable write.
    void oweUnnoted(StoreOperation& op, const QList<Record>& before, const QList<Record>& now,
                    const QSet<QString>& inCloud, const QStringList& queued) const
    {
        OwedEffects owed = op.owed();
        const QMap<QString, OwedEffects::Entry> known = owed.all();
        const QHash<QString, qsizetype> index = indexById(before);
        QStringList owing;
        for (const Record& record : now) {
            const QString id = Hooks::idOf(record);
            const auto at = index.constFind(id);
            if (known.contains(id) || at == index.constEnd())
                continue;
            if (m_hooks->owedUnnoted({before[*at], record, queued.contains(id), inCloud.contains(id)}))
                owing.append(id);
        }
        owed.owe(owing);
    }

    // One attempt at an owed effect; a failure thrown is a Later or a Refused as retryCanCure() says.
    QCoro::Task<typename Hooks::EffectRun> runEffectOnce(StoreOperation& op, Record record)
    {
        std::exception_ptr failure;
        typename Hooks::EffectRun run;
        try {
            run = co_await m_hooks->runEffect(op, std::move(record));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return run;
        if (retryCanCure(failure)) {
            qCInfo(lcStore).noquote() << keys().base << "effect still owed:" << refusalReason(failure);
            co_return typename Hooks::EffectRun{Hooks::EffectRun::Later, {}};
        }
        co_return typename Hooks::EffectRun{Hooks::EffectRun::Refused, refusalReason(failure)};
    }

    // The write's failure, if any (wrapped: a task cannot carry an exception_ptr as its value).
    struct Attempt {
        std::exception_ptr failure;
    };
    QCoro::Task<Attempt> attempt(const Record& record, const QString& organization)
    {
        try {
            co_await m_hooks->cloudWrite(record, organization);
        } catch (...) {
            co_return Attempt{std::current_exception()};
        }
        co_return Attempt{};
    }

    // One batched write; a failure thrown for the whole batch leaves every record waiting.
    QCoro::Task<typename Hooks::CloudWrites> attemptMany(QList<Record> records, QString organization)
    {
        typename Hooks::CloudWrites tried;
        if (records.isEmpty())
            co_return tried;
        std::exception_ptr failure;
        try {
            tried = co_await m_hooks->cloudWriteMany(std::move(records), std::move(organization));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            tried = {};
            tried.waiting = failure;
        }
        co_return tried;
    }

    // A batch's outcome in the queue and the parked list, one write each.
    void settle(StoreOperation& op, const typename Hooks::CloudWrites& tried) const
    {
        if (tried.written.isEmpty() && tried.refused.isEmpty())
            return;
        PendingQueue writes = op.writes();
        QStringList queued = writes.ids();
        const qsizetype before = queued.size();
        const QSet<QString> written(tried.written.begin(), tried.written.end());
        queued.removeIf(
            [&](const QString& id) { return written.contains(id) || tried.refused.contains(id); });
        if (queued.size() != before)
            writes.set(queued);
        op.patches().remove(tried.written + tried.refused.keys());
        op.parked().settle(tried.written, tried.refused);
    }

    // The ids whose local version a read keeps over the cloud's: the queued, those whose changed
    // fields still wait, then the parked that are still here (they are not in the cloud either).
    QStringList keptIds(const StoreOperation& op, const QHash<QString, qsizetype>& localIndex,
                        QStringList queued) const
    {
        for (const QString& id : op.patches().all().keys()) {
            if (localIndex.contains(id) && !queued.contains(id))
                queued.append(id);
        }
        for (const QString& id : op.parked().all().keys()) {
            if (localIndex.contains(id) && !queued.contains(id))
                queued.append(id);
        }
        return queued;
    }

    // The queues replayed: deletions one by one, then the queued writes in one batch. A record
    // whose row is final in the cloud is not written again.
    struct Replayed {
        bool wrote = false;
        QStringList writes;  // still queued
        QStringList deletes; // still queued
    };
    QCoro::Task<Replayed> replayQueues(StoreOperation& op, const QList<Record>& local,
                                       const typename Hooks::CloudLook& first)
    {
        const QString org = op.organization();
        PendingQueue writesQueue = op.writes();
        PendingQueue deletesQueue = op.deletes();
        Replayed done;
        done.writes = writesQueue.ids();
        done.deletes = deletesQueue.ids();
        const int pauseMs = m_hooks->replayPauseMs();
        if (pauseMs > 0 && replayPaused(op.key()))
            co_return done;

        for (const QString& id : QStringList(done.deletes)) {
            try {
                co_await m_hooks->cloudRemove(id, org);
                done.deletes.removeAll(id);
                done.wrote = true;
            } catch (...) {
                qCInfo(lcStore).noquote() << keys().base << "deletion still queued:" << currentErrorText();
            }
        }
        deletesQueue.set(done.deletes);

        const QHash<QString, qsizetype> localIndex = indexById(local);
        co_await replayPatches(op, local, localIndex, first, done);

        QList<Record> sending;
        QSet<QString> settled;
        for (const QString& id : std::as_const(done.writes)) {
            const auto mine = localIndex.constFind(id);
            const auto row = first.final.constFind(id);
            if (mine == localIndex.constEnd() || (row != first.final.constEnd() && *row)) {
                settled.insert(id); // deleted here meanwhile, or settled in the cloud
                continue;
            }
            sending.append(local[*mine]);
        }
        const typename Hooks::CloudWrites tried = co_await attemptMany(sending, org);
        const QSet<QString> written(tried.written.begin(), tried.written.end());
        for (const Record& record : std::as_const(sending)) {
            const QString id = Hooks::idOf(record);
            if (written.contains(id)) {
                done.wrote = true;
                settled.insert(id);
            } else if (tried.refused.contains(id)) {
                settled.insert(id);
            }
        }
        done.writes.removeIf([&](const QString& id) { return settled.contains(id); });
        writesQueue.set(done.writes);
        op.parked().settle({}, tried.refused);
        if (tried.waiting && pauseMs > 0 && failureWasAnswered(tried.waiting))
            pauseReplay(op.key(), pauseMs);
        co_return done;
    }

    // The fields changed while the cloud was away, each record's written onto its row as the row
    // now stands. A record queued whole, deleted here or final in the cloud needs none; one whose
    // row is gone joins the whole writes (in `done`), as a save of it would.
    QCoro::Task<void> replayPatches(StoreOperation& op, const QList<Record>& local,
                                    const QHash<QString, qsizetype>& localIndex,
                                    const typename Hooks::CloudLook& first, Replayed& done)
    {
        PendingPatches patchesQueue = op.patches();
        const QMap<QString, QStringList> patches = patchesQueue.all();
        if (patches.isEmpty())
            co_return;
        QStringList settled;
        QMap<QString, QString> refused;
        bool wholeAdded = false;
        for (auto it = patches.begin(); it != patches.end(); ++it) {
            const QString& id = it.key();
            const auto mine = localIndex.constFind(id);
            const auto rowFinal = first.final.constFind(id);
            if (done.writes.contains(id) || mine == localIndex.constEnd() ||
                (rowFinal != first.final.constEnd() && *rowFinal)) {
                settled.append(id);
                continue;
            }
            std::optional<Record> row;
            std::exception_ptr failure;
            try {
                QCoro::Task<std::optional<Record>> patched =
                    m_hooks->cloudPatch(local[*mine], it.value(), op.organization());
                row = co_await std::move(patched);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                if (!retryCanCure(failure)) {
                    settled.append(id);
                    refused.insert(id, refusalReason(failure));
                } else {
                    qCInfo(lcStore).noquote()
                        << keys().base << "change still waiting:" << refusalReason(failure);
                }
                continue;
            }
            settled.append(id);
            if (row) {
                done.wrote = true; // the merge reads the row back
            } else {
                done.writes.append(id);
                wholeAdded = true;
            }
        }
        // The whole writes are noted before the patches leave: a crash in between sends a record
        // whole, never drops its change.
        if (wholeAdded)
            op.writes().set(done.writes);
        patchesQueue.remove(settled);
        op.parked().settle({}, refused);
    }

    // Records saved without an organization by this operation's user (and those older versions
    // queued for anyone) join the organization's list and queue. The organization's copy is
    // written before the unscoped one is dropped: a crash in between leaves a duplicate, never a
    // loss.
    QCoro::Task<void> adopt(StoreOperation& op, QList<Record>& local)
    {
        const QString userId = op.scope().userId;
        PendingQueue shared(keys().local() + keys().writes, sentences().queueUnwritable);
        PendingQueue own(keys().unscopedWrites(userId) + keys().writes, sentences().queueUnwritable);
        QStringList queued = shared.ids();
        if (!userId.isEmpty())
            queued += own.ids();
        if (queued.isEmpty())
            co_return;
        QList<Record> unscoped = co_await m_hooks->readLocal(keys().local());
        PendingQueue scopedWrites = op.writes();
        QStringList writes = scopedWrites.ids();
        QHash<QString, qsizetype> index = indexById(local);
        QList<Record> remaining;
        QStringList moved;
        for (Record& record : unscoped) {
            const QString id = Hooks::idOf(record);
            if (!queued.contains(id)) {
                remaining.append(std::move(record));
                continue;
            }
            moved.append(id);
            if (!writes.contains(id))
                writes.append(id);
            const auto at = index.constFind(id);
            if (at != index.constEnd()) {
                local[*at] = std::move(record);
            } else {
                index.insert(id, local.size());
                local.append(std::move(record));
            }
        }
        m_hooks->sortNewestFirst(local);
        co_await m_hooks->writeLocal(op.key(), local);
        scopedWrites.set(writes);
        // The effects their saves promised go with them (the list and the queue written first).
        owed(keys().local()).moveTo(op.owed(), moved);
        co_await m_hooks->writeLocal(keys().local(), remaining);
        shared.set({});
        if (!userId.isEmpty())
            own.set({});
    }

    // Seed, replay, merge, effects, read again; every step in the operation's organization.
    QCoro::Task<QList<Record>> synchronise(StoreOperation& op, QList<Record> local)
    {
        const QString org = op.organization();
        PendingQueue writesQueue = op.writes();
        ParkedRecords parked = op.parked();
        const QStringList queuedAtStart = writesQueue.ids();

        const QHash<QString, qsizetype> localIndex = indexById(local);

        const typename Hooks::CloudLook first = co_await m_hooks->cloudLook(org);
        bool wrote = false;

        // Seed: what this computer held before the workspace was joined goes up once (or at every
        // read, for a store whose records are never deleted). An upload carries the local version,
        // so it also settles a queued write of it.
        const bool everyRead = m_hooks->uploadWhatTheCloudLacks();
        QSet<QString> uploaded;
        if (everyRead || !seeded(op.key())) {
            const QMap<QString, QString> refused = parked.all();
            QList<Record> sending;
            for (qsizetype i = 0; i < local.size(); ++i) {
                const QString id = Hooks::idOf(local[i]);
                if (first.final.contains(id) || refused.contains(id) || localIndex.value(id) != i)
                    continue;
                sending.append(local[i]);
            }
            const typename Hooks::CloudWrites tried = co_await attemptMany(sending, org);
            QStringList queued = writesQueue.ids();
            const QStringList queuedBefore = queued;
            QSet<QString> listed(queued.begin(), queued.end());
            const QSet<QString> written(tried.written.begin(), tried.written.end());
            QSet<QString> settled;
            bool failed = false;
            for (const Record& record : std::as_const(sending)) {
                const QString id = Hooks::idOf(record);
                if (written.contains(id)) {
                    uploaded.insert(id);
                    settled.insert(id);
                } else if (tried.refused.contains(id)) {
                    settled.insert(id);
                } else {
                    failed = true;
                    if (!listed.contains(id)) {
                        listed.insert(id);
                        queued.append(id);
                    }
                }
            }
            queued.removeIf([&](const QString& id) { return settled.contains(id); });
            if (queued != queuedBefore)
                writesQueue.set(queued);
            if (!settled.isEmpty())
                op.patches().remove(QStringList(settled.begin(), settled.end()));
            parked.settle({}, tried.refused);
            if (!failed && !everyRead)
                markSeeded(op.key());
        }

        co_await m_hooks->extraUploads(op, local, uploaded);
        if (!uploaded.isEmpty())
            wrote = true;

        Replayed replayed = co_await replayQueues(op, local, first);
        wrote = wrote || replayed.wrote;

        // Parked records keep their local version as queued ones do: it is not in the cloud.
        const QStringList kept = keptIds(op, localIndex, replayed.writes);
        const QSet<QString> deleted(replayed.deletes.begin(), replayed.deletes.end());

        QList<Record> rows;
        if (!wrote && first.rows)
            rows = *first.rows;
        else
            rows = co_await m_hooks->cloudList(org);
        QSet<QString> inCloud;
        inCloud.reserve(rows.size());
        for (const Record& row : rows)
            inCloud.insert(Hooks::idOf(row));
        QList<Record> merged = merge(std::move(rows), deleted, kept, local);
        co_await m_hooks->writeLocal(op.key(), merged);

        typename Hooks::SyncPass pass{merged, local, inCloud};
        if (co_await m_hooks->afterSync(op, pass)) {
            // The effects changed rows: read once more, keeping what they stored here.
            const QList<Record> latest = co_await m_hooks->readLocal(op.key());
            QList<Record> again = co_await m_hooks->cloudList(org);
            merged = merge(std::move(again), deleted, kept, latest);
            co_await m_hooks->writeLocal(op.key(), merged);
        }
        // What the saves promised (and what earlier versions left owed without a note), now that
        // their rows are in the cloud.
        oweUnnoted(op, local, merged, inCloud, queuedAtStart);
        if (co_await payOwedIn(op))
            merged = co_await m_hooks->readLocal(op.key());
        co_return merged;
    }

    // The cloud rows, except those whose deletion is queued; a kept (queued or parked) record's
    // local version over its row unless that row is final; the local copy's own fields on the rest;
    // then, for a store that keeps them, the local records the cloud lacks.
    QList<Record> merge(QList<Record> rows, const QSet<QString>& deleted, const QStringList& kept,
                        const QList<Record>& local) const
    {
        const QHash<QString, qsizetype> localIndex = indexById(local);
        const QSet<QString> keptSet(kept.begin(), kept.end());
        QList<Record> merged;
        merged.reserve(rows.size() + kept.size());
        QHash<QString, qsizetype> index;
        index.reserve(rows.size() + kept.size());
        for (Record& row : rows) {
            const QString id = Hooks::idOf(row);
            if (deleted.contains(id))
                continue;
            if (!keptSet.contains(id)) {
                const auto mine = localIndex.constFind(id);
                if (mine != localIndex.constEnd())
                    m_hooks->keepLocalFields(row, local[*mine]);
            }
            const auto at = index.constFind(id);
            if (at != index.constEnd()) {
                merged[*at] = std::move(row);
            } else {
                index.insert(id, merged.size());
                merged.append(std::move(row));
            }
        }
        for (const QString& id : kept) {
            const auto mine = localIndex.constFind(id);
            if (mine == localIndex.constEnd())
                continue;
            const auto at = index.constFind(id);
            if (at == index.constEnd()) {
                index.insert(id, merged.size());
                merged.append(local[*mine]);
            } else if (!m_hooks->finalRow(merged[*at])) {
                merged[*at] = local[*mine];
            }
        }
        for (const Record& mine : local) {
            if (!m_hooks->keepsLocally(mine))
                continue;
            const QString id = Hooks::idOf(mine);
            if (deleted.contains(id) || index.contains(id))
                continue;
            index.insert(id, merged.size());
            merged.append(mine);
        }
        m_hooks->sortNewestFirst(merged);
        return merged;
    }

    Hooks* m_hooks;
};

// ---- default hooks ---------------------------------------------------------------------------

template <typename Record>
std::optional<QString> RecordStoreHooks<Record>::encodeOne(const Record& record) const
{
    const QString list = encode(QList<Record>{record});
    if (list.size() < 2 || list.front() != u'[' || list.back() != u']')
        return std::nullopt;
    return list.mid(1, list.size() - 2);
}

template <typename Record>
std::optional<QList<QString>> RecordStoreHooks<Record>::movedTexts(const QString& text,
                                                                   const QList<Record>& records) const
{
    QList<QString> texts;
    if (records.isEmpty())
        return texts;
    const std::optional<QString> first = encodeOne(records.front());
    if (!first)
        return std::nullopt;
    // A store writing one object per record: each record keeps its own object's text, found by
    // its id, so that nothing is encoded again and fields this version does not know stay as
    // they were. The decoding read the objects alone, maybe in another order.
    QList<QStringView> objects;
    if (first->startsWith(u'{')) {
        if (std::optional<QList<QStringView>> elements = jsonArrayElements(text)) {
            objects.reserve(elements->size());
            for (QStringView element : *elements) {
                if (element.startsWith(u'{'))
                    objects.append(element);
            }
        }
    }
    static const QString idKey = QStringLiteral("id");
    QList<std::optional<QString>> objectIds(objects.size());
    bool indexed = false; // the objects by id, once the records left the objects' order
    QHash<QString, QList<qsizetype>> byId;
    texts.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString id = idOf(records[i]);
        qsizetype at = -1;
        if (!indexed && i < objects.size()) {
            objectIds[i] = jsonStringMember(objects[i], idKey);
            if (objectIds[i] == id)
                at = i;
        }
        if (at < 0 && !indexed && !objects.isEmpty()) {
            indexed = true; // the objects before i are taken, in order
            for (qsizetype k = i; k < objects.size(); ++k) {
                if (k > i)
                    objectIds[k] = jsonStringMember(objects[k], idKey);
                if (objectIds[k])
                    byId[*objectIds[k]].append(k);
            }
        }
        if (at < 0 && indexed) {
            const auto places = byId.find(id);
            if (places != byId.end() && !places->isEmpty())
                at = places->takeFirst();
        }
        if (at >= 0) {
            texts.append(objects[at].toString());
            continue;
        }
        std::optional<QString> json = i == 0 ? first : encodeOne(records[i]);
        if (!json)
            return std::nullopt;
        texts.append(std::move(*json));
    }
    return texts;
}

template <typename Record>
void RecordStoreHooks<Record>::change(const QString& key, const StoredRowChange& change) const
{
    if (!storePreferences().changeRows(key, change)) {
        StoredListImages<Record>::current().byKey.erase(key);
        throw AppError::generic(listUnwritable());
    }
}

template <typename Record>
bool RecordStoreHooks<Record>::rewrite(const QString& key, QList<Record> records, QList<QString> texts,
                                       bool dropText) const
{
    auto& images = StoredListImages<Record>::current().byKey;
    images.erase(key);
    PreferencesStore& prefs = storePreferences();
    StoredListImage<Record> image = StoredListImage<Record>::numbered(std::move(records), std::move(texts),
                                                                      prefs.rowsGeneration(), &idOf);
    StoredRowChange change;
    change.clear = true;
    change.dropPreferenceKey = dropText;
    change.put.reserve(image.size());
    for (qsizetype i = 0; i < image.size(); ++i)
        change.put.append(StoredRow{image.positions[i], idOf(image.records[i]), image.json[i]});
    if (!prefs.changeRows(key, change))
        return false;
    images.insert_or_assign(key, std::move(image));
    return true;
}

template <typename Record>
StoredListImage<Record>* RecordStoreHooks<Record>::imageAt(const QString& key,
                                                           std::optional<QList<Record>>* decoded) const
{
    auto& images = StoredListImages<Record>::current().byKey;
    PreferencesStore& prefs = storePreferences();
    if (const std::optional<QString> text = prefs.getString(key)) {
        // The older layout: its records move into rows, in one transaction with the text's
        // removal, so the text is never gone before the rows are committed.
        images.erase(key);
        QList<Record> records = decode(*text); // an unreadable text fails here and stays
        *decoded = records;
        const QStringView trimmed = QStringView(*text).trimmed();
        if (records.isEmpty() && !trimmed.isEmpty() && trimmed != QLatin1String("[]"))
            return nullptr; // read as nothing: kept for whoever writes the key next
        std::optional<QList<QString>> texts = movedTexts(*text, records);
        if (!texts)
            return nullptr; // a list that is no bracketed one stays a text
        if (!rewrite(key, std::move(records), std::move(*texts), true))
            return nullptr; // read from the text until a write succeeds
        return &images.at(key);
    }
    const auto it = images.find(key);
    if (it != images.end() && it->second.generation == prefs.rowsGeneration())
        return &it->second;
    if (it != images.end())
        images.erase(it);

    const std::optional<QList<StoredRow>> rows = prefs.rows(key);
    if (!rows)
        throw AppError::generic(storedRowsUnreadable());
    QString joined;
    qsizetype length = 2;
    for (const StoredRow& row : *rows)
        length += row.json.size() + 1;
    joined.reserve(length);
    joined.append(u'[');
    for (qsizetype i = 0; i < rows->size(); ++i) {
        if (i > 0)
            joined.append(u',');
        joined.append((*rows)[i].json);
    }
    joined.append(u']');
    QList<Record> records = rows->isEmpty() ? QList<Record>() : decode(joined);

    // Each record takes its row by id; the decoding may order them (a store's reads sort).
    StoredListImage<Record> image;
    image.generation = prefs.rowsGeneration();
    QHash<QString, qsizetype> rowOf;
    rowOf.reserve(rows->size());
    for (qsizetype i = rows->size() - 1; i >= 0; --i)
        rowOf.insert((*rows)[i].id, i); // the first row of an id wins
    QList<bool> taken(rows->size(), false);
    bool inOrder = records.size() == rows->size();
    image.positions.reserve(records.size());
    image.json.reserve(records.size());
    for (const Record& record : records) {
        const QString id = idOf(record);
        qsizetype at = rowOf.value(id, -1);
        if (at >= 0 && taken[at]) {
            at = -1;
            for (qsizetype k = 0; k < rows->size(); ++k) {
                if (!taken[k] && (*rows)[k].id == id) {
                    at = k;
                    break;
                }
            }
        }
        if (at < 0 || (!image.positions.isEmpty() && (*rows)[at].position <= image.positions.back())) {
            inOrder = false;
            break;
        }
        taken[at] = true;
        image.positions.append((*rows)[at].position);
        image.json.append((*rows)[at].json);
    }
    if (!inOrder) {
        // The rows and the records they read as do not line up: written again in the read's order.
        QList<QString> texts;
        texts.reserve(records.size());
        for (const Record& record : records)
            texts.append(encodeOne(record).value_or(QStringLiteral("{}")));
        if (!rewrite(key, records, std::move(texts), false)) {
            *decoded = std::move(records);
            return nullptr;
        }
        return &images.at(key);
    }
    image.records = std::move(records);
    image.index(&idOf);
    return &images.insert_or_assign(key, std::move(image)).first->second;
}

template <typename Record> QCoro::Task<QList<Record>> RecordStoreHooks<Record>::readLocal(QString key) const
{
    std::optional<QList<Record>> decoded;
    if (const StoredListImage<Record>* image = imageAt(key, &decoded)) {
        if (!keepsSavedOrder())
            co_return image->records;
        // Kept in the order of its saves, such a list reads newest first, as its text did.
        QList<Record> records = image->records;
        sortNewestFirst(records);
        co_return records;
    }
    co_return decoded ? std::move(*decoded) : decode(storedTextAt(key));
}

template <typename Record>
QCoro::Task<void> RecordStoreHooks<Record>::writeLocal(QString key, QList<Record> records) const
{
    auto& images = StoredListImages<Record>::current().byKey;
    QList<QString> texts;
    texts.reserve(records.size());
    for (const Record& record : records) {
        std::optional<QString> json = encodeOne(record);
        if (!json) {
            // A list that is no bracketed one is kept as one text.
            images.erase(key);
            if (!storeTextAt(key, encode(records)))
                throw AppError::generic(listUnwritable());
            co_return;
        }
        texts.append(std::move(*json));
    }
    PreferencesStore& prefs = storePreferences();
    StoredListImage<Record>* image = nullptr;
    if (!prefs.getString(key)) {
        try {
            std::optional<QList<Record>> decoded;
            image = imageAt(key, &decoded);
        } catch (...) {
            // Rows that cannot be read are replaced whole by this write.
            qCInfo(lcStore).noquote() << key << "rows unreadable, rewritten whole:" << currentErrorText();
            image = nullptr;
        }
    }
    if (!image) {
        if (!rewrite(key, std::move(records), std::move(texts), prefs.getString(key).has_value()))
            throw AppError::generic(listUnwritable());
        co_return;
    }

    // Only the rows that changed are written: the records kept in the same relative order keep
    // their positions, the others get free positions between them.
    const qsizetype n = records.size();
    QHash<QString, qsizetype> oldAt;
    oldAt.reserve(image->size());
    for (qsizetype j = image->size() - 1; j >= 0; --j)
        oldAt.insert(idOf(image->records[j]), j);
    QList<bool> used(image->size(), false);
    QList<qsizetype> from(n, -1);
    QList<std::optional<qint64>> was(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto it = oldAt.constFind(idOf(records[i]));
        if (it != oldAt.constEnd() && !used[*it]) {
            used[*it] = true;
            from[i] = *it;
            was[i] = image->positions[*it];
        }
    }
    const QList<bool> kept = keptPositions(was);
    QList<qint64> positions(n, 0);
    bool room = true;
    constexpr qint64 spacing = StoredListImage<Record>::Spacing;
    for (qsizetype i = 0; i < n && room;) {
        if (kept[i]) {
            positions[i] = *was[i];
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !kept[j])
            ++j;
        const qint64 k = j - i;
        const std::optional<qint64> lo = i > 0 ? std::optional<qint64>(positions[i - 1]) : std::nullopt;
        const std::optional<qint64> hi = j < n ? was[j] : std::nullopt;
        constexpr qint64 limit = std::numeric_limits<qint64>::max() / 4;
        if (lo && hi) {
            const qint64 step = (*hi - *lo) / (k + 1);
            if (step < 1)
                room = false;
            for (qint64 t = 0; t < k && room; ++t)
                positions[i + t] = *lo + (t + 1) * step;
        } else if (hi) {
            room = *hi > -limit;
            for (qint64 t = 0; t < k && room; ++t)
                positions[i + t] = *hi - (k - t) * spacing;
        } else if (lo) {
            room = *lo < limit;
            for (qint64 t = 0; t < k && room; ++t)
                positions[i + t] = *lo + (t + 1) * spacing;
        } else {
            for (qint64 t = 0; t < k; ++t)
                positions[i + t] = t * spacing;
        }
        i = j;
    }
    if (!room) {
        if (!rewrite(key, std::move(records), std::move(texts), false))
            throw AppError::generic(listUnwritable());
        co_return;
    }
    StoredRowChange rowChange;
    QList<bool> stays(image->size(), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (kept[i])
            stays[from[i]] = true;
    }
    for (qsizetype j = 0; j < image->size(); ++j) {
        if (!stays[j])
            rowChange.removed.append(image->positions[j]);
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!kept[i] || texts[i] != image->json[from[i]])
            rowChange.put.append(StoredRow{positions[i], idOf(records[i]), texts[i]});
    }
    if (!rowChange.removed.isEmpty() || !rowChange.put.isEmpty())
        change(key, rowChange);
    image->records = std::move(records);
    image->positions = std::move(positions);
    image->json = std::move(texts);
    image->index(&idOf);
}

template <typename Record>
QCoro::Task<void> RecordStoreHooks<Record>::putLocal(QString key, Record record) const
{
    const std::optional<QString> json = encodeOne(record);
    std::optional<QList<Record>> decoded;
    StoredListImage<Record>* image = json ? imageAt(key, &decoded) : nullptr;
    if (!image) {
        // (No co_await inside a conditional expression: g++ 12 miscompiles it.)
        QList<Record> records;
        if (decoded)
            records = std::move(*decoded);
        else
            records = co_await readLocal(key);
        const QString id = idOf(record);
        const auto same =
            std::find_if(records.begin(), records.end(), [&](const Record& r) { return idOf(r) == id; });
        if (same != records.end())
            *same = std::move(record);
        else
            records.prepend(std::move(record));
        if (!keepsSavedOrder())
            sortNewestFirst(records);
        co_await writeLocal(key, std::move(records));
        co_return;
    }
    const QString id = idOf(record);
    const qsizetype at = image->indexOf(id);
    StoredRowChange rowChange;
    if (at >= 0) {
        const QList<Record>& records = image->records;
        const bool inOrder =
            keepsSavedOrder() || ((at == 0 || !newer(record, records[at - 1])) &&
                                  (at + 1 == records.size() || !newer(records[at + 1], record)));
        if (inOrder) {
            if (image->json[at] != *json) {
                rowChange.put.append(StoredRow{image->positions[at], id, *json});
                change(key, rowChange);
            }
            image->replace(at, std::move(record), *json);
            co_return;
        }
        rowChange.removed.append(image->positions[at]);
        image->removeAt(at, &idOf);
    }
    const qsizetype place = keepsSavedOrder()
                                ? 0
                                : std::partition_point(image->records.cbegin(), image->records.cend(),
                                                       [&](const Record& r) { return newer(r, record); }) -
                                      image->records.cbegin();
    const std::optional<qint64> position = image->positionBefore(place);
    if (!position) {
        // No free position left there: the list is numbered afresh.
        QList<Record> records = image->records;
        QList<QString> texts = image->json;
        records.insert(place, std::move(record));
        texts.insert(place, *json);
        if (!rewrite(key, std::move(records), std::move(texts), false))
            throw AppError::generic(listUnwritable());
        co_return;
    }
    rowChange.put.append(StoredRow{*position, id, *json});
    change(key, rowChange);
    image->insert(place, *position, std::move(record), *json, &idOf);
}

template <typename Record>
QCoro::Task<void> RecordStoreHooks<Record>::removeLocal(QString key, QString id) const
{
    std::optional<QList<Record>> decoded;
    if (StoredListImage<Record>* image = imageAt(key, &decoded)) {
        const QList<qsizetype> places = image->indicesOf(id, &idOf); // last first
        if (places.isEmpty())
            co_return;
        StoredRowChange rowChange;
        for (const qsizetype i : places)
            rowChange.removed.append(image->positions[i]);
        change(key, rowChange);
        for (const qsizetype i : places)
            image->removeAt(i, &idOf);
        co_return;
    }
    QList<Record> records;
    if (decoded)
        records = std::move(*decoded);
    else
        records = co_await readLocal(key);
    const qsizetype before = records.size();
    records.removeIf([&](const Record& r) { return idOf(r) == id; });
    if (records.size() != before)
        co_await writeLocal(key, std::move(records));
}

template <typename Record>
QCoro::Task<std::optional<Record>> RecordStoreHooks<Record>::findLocal(QString key, QString id) const
{
    std::optional<QList<Record>> decoded;
    if (const StoredListImage<Record>* image = imageAt(key, &decoded)) {
        const qsizetype at = image->indexOf(id);
        co_return at >= 0 ? std::optional<Record>(image->records[at]) : std::nullopt;
    }
    QList<Record> records;
    if (decoded)
        records = std::move(*decoded);
    else
        records = co_await readLocal(key);
    for (Record& record : records) {
        if (idOf(record) == id)
            co_return std::move(record);
    }
    co_return std::nullopt;
}

template <typename Record>
QCoro::Task<void> RecordStoreHooks<Record>::putManyLocal(QString key, QList<Record> records) const
{
    if (records.size() == 1) {
        co_await putLocal(std::move(key), std::move(records.front()));
        co_return;
    }
    QList<Record> list = co_await readLocal(key);
    QHash<QString, qsizetype> index;
    index.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        index.insert(idOf(list[i]), i);
    QList<Record> added;
    QHash<QString, qsizetype> addedIndex;
    for (Record& record : records) {
        const QString id = idOf(record);
        if (const auto at = index.constFind(id); at != index.constEnd()) {
            list[*at] = std::move(record);
        } else if (const auto again = addedIndex.constFind(id); again != addedIndex.constEnd()) {
            added[*again] = std::move(record);
        } else {
            addedIndex.insert(id, added.size());
            added.append(std::move(record));
        }
    }
    // New records go first, in the order given, as one save after another would leave them.
    std::reverse(added.begin(), added.end());
    added.append(std::move(list));
    if (!keepsSavedOrder())
        sortNewestFirst(added);
    co_await writeLocal(key, std::move(added));
}

template <typename Record>
QCoro::Task<typename RecordStoreHooks<Record>::CloudWrites>
RecordStoreHooks<Record>::cloudWriteMany(QList<Record> records, QString organization)
{
    CloudWrites done;
    for (const Record& record : records) {
        std::exception_ptr failure;
        try {
            co_await cloudWrite(record, organization);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            done.written.append(idOf(record));
        else if (retryCanCure(failure))
            done.waiting = failure;
        else
            done.refused.insert(idOf(record), refusalReason(failure));
    }
    co_return done;
}

template <typename Record> QCoro::Task<void> RecordStoreHooks<Record>::cloudRemove(QString, QString)
{
    throw AppError::state(QStringLiteral("These records are not deleted in the cloud."));
    co_return;
}

template <typename Record>
QCoro::Task<std::optional<Record>> RecordStoreHooks<Record>::cloudPatch(Record, QStringList, QString)
{
    throw AppError::state(QStringLiteral("These records are not changed field by field in the cloud."));
    co_return std::nullopt;
}

template <typename Record>
QCoro::Task<typename RecordStoreHooks<Record>::CloudLook>
RecordStoreHooks<Record>::cloudLook(QString organization)
{
    CloudLook look;
    QList<Record> rows = co_await cloudList(organization);
    look.final.reserve(rows.size());
    for (const Record& row : rows)
        look.final.insert(idOf(row), finalRow(row));
    look.rows = std::move(rows);
    co_return look;
}
