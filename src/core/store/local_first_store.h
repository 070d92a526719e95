#pragma once

#include "core/app_error.h"
#include "core/store/cloud_replay.h"
#include "core/store/local_rows.h"
#include "core/store/merge_policy.h"
#include "core/store/owed_effect_runs.h"
#include "core/store/store_log.h"
#include "core/store/store_operation.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// The engine under every local-first store: records are written on this computer first, then
// mirrored to the organization's cloud table while the cloud is ready. Writes and deletions the
// cloud refused wait in queues (by record id) and are replayed by the next read of the list, which
// also uploads once what existed before the workspace was joined, merges the cloud rows (a queued
// or parked record keeps its local version), runs the store's after-write effects and carries
// out the effects its saves promised once their records are in the cloud.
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
// A save writes its record's row and, in cloud mode, its queue entry in one durable transaction,
// with or without an organization. Every later change of a record's place (queued, parked, with
// fields waiting, owing an effect) is one write too, durable when it parks or queues: a record is
// never found in no place, whatever stops the write. A power cut undoes no save that returned;
// it can undo a queue entry's removal after its upload, so at worst a write the cloud already
// took is sent again.
//
// The engine comes in four parts, each with the rule it keeps at its top: the local rows
// (local_rows.h), the cloud replay (cloud_replay.h), the merge policy (merge_policy.h) and the
// owed effects (owed_effect_runs.h). This file holds the operations a store calls, which join them.

// What the engine needs of a store: one group of hooks per part. A store overrides only what
// differs from the defaults: its encoding, order and cloud table at least. The cloud calls get
// the operation's organization; the local ones its key.
template <typename Record>
class RecordStoreHooks : public LocalRowHooks<Record>,
                         public CloudTableHooks<Record>,
                         public MergeHooks<Record>,
                         public EffectHooks<Record> {
public:
    static QString idOf(const Record& record) { return StoreRecordId<Record>::of(record); }
};

// The typed engine: the operations a store calls, each in one turn of the store's lock (or in an
// operation the caller began).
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
        : StoreBookkeeping(std::move(keys), std::move(sentences)), m_hooks(&hooks),
          m_replay(hooks, hooks, *this), m_merge(hooks, hooks, hooks), m_effects(hooks, hooks, *this)
    {
    }
    // The parts hold the store's bookkeeping by address.
    LocalFirstStore(const LocalFirstStore&) = delete;
    LocalFirstStore& operator=(const LocalFirstStore&) = delete;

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
                co_await m_replay.adopt(op, listed.records);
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

    // Stores the record here and, in cloud mode, queues it for the cloud: in the organization's
    // queue, or without one in its own user's (with its owed effect when `owe`; an effect is owed
    // only where a cloud carries it out).
    QCoro::Task<void> putQueued(StoreOperation& op, Record record, bool owe = false)
    {
        const QString id = Hooks::idOf(record);
        if (m_hooks->listInPreferences()) {
            co_await m_hooks->moveOlderLayout(op.key()); // not inside the group: it awaits a worker
            // The record, its place in the queue and its owed effect are one durable write: no
            // record here that its queue lacks, no promise lost, and one flush to the disk.
            PreferencesStore::WriteGroup group(storePreferences());
            if (op.cloud())
                op.waitingWrites().add(id);
            if (owe && op.cloud())
                op.owed().owe(id);
            co_await m_hooks->putLocal(op.key(), record);
            if (!group.commit())
                throw AppError::generic(m_hooks->listUnwritable());
        } else {
            if (op.cloud())
                op.waitingWrites().add(id);
            if (owe && op.cloud())
                op.owed().owe(id);
            co_await m_hooks->putLocal(op.key(), record);
        }
    }

    // Notes what an attempt at the record's effect came to, made by the store itself (a page's
    // send): carried out, it is owed no more; failed, it is owed (again), retried by the reads.
    void effectRan(StoreOperation& op, const QString& id, const typename Hooks::EffectRun& run) const
    {
        OwedEffectRuns<Record>::noteRun(op, id, run);
    }

    // Carries out the owed effects that are due (their wait over, not refused) of the records
    // whose rows are in the cloud (neither queued nor parked); a record gone from here owes
    // nothing. True when one ran (the records it changed are stored here).
    QCoro::Task<bool> payOwedIn(StoreOperation& op) { co_return co_await m_effects.payDue(op); }

    // Stores the changed record here and notes its waiting fields, in one durable write.
    QCoro::Task<void> putPatched(StoreOperation& op, Record record, QStringList fields)
    {
        if (m_hooks->listInPreferences()) {
            co_await m_hooks->moveOlderLayout(op.key()); // not inside the group: it awaits a worker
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
            op.waitingWrites().add(id);
            co_return CloudOutcome::Queued;
        }
        // Queued before the attempt: a save cut short (the program closed during a slow upload)
        // is still replayed by the next read instead of being dropped by its merge.
        PendingQueue writes = op.writes();
        writes.add(id);
        const QString org = op.organization();
        const auto tried = co_await m_replay.attempt(record, org);
        const std::exception_ptr failure = tried.failure;
        if (!failure) {
            // Not flushed: a power cut that undoes it sends the record again.
            inOneWrite(
                [&] {
                    parked.release(id);
                    writes.remove(id);
                    op.patches().remove(id); // the whole record carried them
                },
                PreferencesStore::Sync::Normal);
            co_return CloudOutcome::Shared;
        }
        if (retryCanCure(failure)) {
            parked.release(id);
            co_return CloudOutcome::Queued;
        }
        inOneWrite([&] {
            writes.remove(id);
            parked.park(id, refusalReason(failure));
        });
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
        inOneWrite([&] {
            op.parked().settle(ids, {});
            PendingQueue queue = op.waitingWrites();
            QStringList queued = queue.ids();
            QSet<QString> listed(queued.begin(), queued.end());
            for (const QString& id : ids) {
                if (!id.isEmpty() && !listed.contains(id)) {
                    listed.insert(id);
                    queued.append(id);
                }
            }
            queue.set(queued);
        });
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
        const typename Hooks::CloudWrites tried =
            co_await m_replay.attemptMany(std::move(records), op.organization());
        m_replay.settle(op, tried);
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
        co_await m_replay.adopt(op, local);
        const typename Hooks::CloudLook first = co_await m_hooks->cloudLook(op.organization());
        co_await m_replay.replayQueues(op, local, first);
        co_return local;
    }

    // The cloud's rows as a read of this operation keeps them: without those whose deletion is
    // queued, with the local version of each queued or parked record over its row or after them.
    QList<Record> overCloud(const StoreOperation& op, QList<Record> rows, const QList<Record>& local) const
    {
        const QStringList deletes = op.deletes().ids();
        return m_merge.merge(std::move(rows), QSet<QString>(deletes.begin(), deletes.end()),
                             StoreMerge<Record>::keptIds(op, indexById(local), op.writes().ids()), local);
    }
    // The same with the kept records named.
    QList<Record> keepOver(QList<Record> rows, const QStringList& kept, const QList<Record>& local) const
    {
        return m_merge.merge(std::move(rows), {}, kept, local);
    }

    // The local list where the store works now, without waiting for the store's turn: for a
    // page that only shows it.
    QCoro::Task<QList<Record>> localNow() const
    {
        const TenantScopedStorage::Scope where = co_await scope();
        co_return co_await m_hooks->readLocal(where.key);
    }
    // The same with only the named members of the records after the first `whole` read (see
    // LocalRowHooks::readLocalWith()): for figures over many records.
    QCoro::Task<QList<Record>> localNowWith(QList<QLatin1String> members, qsizetype whole = 0) const
    {
        const TenantScopedStorage::Scope where = co_await scope();
        co_return co_await m_hooks->readLocalWith(where.key, std::move(members), whole);
    }
    // The list as listing() gives it, with only the named members of the records after the first
    // `whole` read while no organization is active (the list is then the local one); with one,
    // the synchronised list whole.
    QCoro::Task<QList<Record>> listedWith(QList<QLatin1String> members, qsizetype whole = 0)
    {
        StoreOperation op = co_await begin();
        if (!op.hasOrganization())
            co_return co_await m_hooks->readLocalWith(op.key(), std::move(members), whole);
        Listing listed = co_await listingIn(op);
        co_return std::move(listed.records);
    }
    // The records of localNowWith() counted by the named members' values (see
    // LocalRowHooks::countLocal()).
    QCoro::Task<RecordCounts<Record>> localCountedWith(QList<QLatin1String> members, qsizetype whole = 0,
                                                       QList<MemberSpans> spans = {}) const
    {
        const TenantScopedStorage::Scope where = co_await scope();
        co_return co_await m_hooks->countLocal(where.key, std::move(members), whole, std::move(spans));
    }
    // The records of listedWith() counted as localCountedWith() counts them while no organization
    // is active; with one, the synchronised list whole, a record a kind.
    QCoro::Task<RecordCounts<Record>> countedWith(QList<QLatin1String> members, qsizetype whole = 0,
                                                  QList<MemberSpans> spans = {})
    {
        StoreOperation op = co_await begin();
        if (!op.hasOrganization())
            co_return co_await m_hooks->countLocal(op.key(), std::move(members), whole, std::move(spans));
        Listing listed = co_await listingIn(op);
        co_return RecordCounts<Record>::ofRecords(std::move(listed.records), whole);
    }

    // Removes the record here, then in the cloud; a refused deletion stays queued. The removal
    // leaves the record's other places and queues its deletion in one write.
    QCoro::Task<CloudOutcome> remove(QString id)
    {
        StoreOperation op = co_await begin();
        co_return co_await removeIn(op, std::move(id));
    }
    QCoro::Task<CloudOutcome> removeIn(StoreOperation& op, QString id)
    {
        const auto leavePlaces = [&] {
            op.writes().remove(id);
            op.patches().remove(id);
            op.owed().settle(id);
            op.parked().release(id);
            if (op.cloud())
                op.deletes().add(id);
        };
        if (m_hooks->listInPreferences()) {
            co_await m_hooks->moveOlderLayout(op.key()); // not inside the group: it awaits a worker
            PreferencesStore::WriteGroup group(storePreferences());
            co_await m_hooks->removeLocal(op.key(), id);
            leavePlaces();
            if (!group.commit())
                throw AppError::generic(m_hooks->listUnwritable());
        } else {
            // Its deletion queued first: a crash in between leaves a deletion the next read
            // carries out, never a record removed here whose row the next read brings back.
            inOneWrite(leavePlaces);
            co_await m_hooks->removeLocal(op.key(), id);
        }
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
        typename CloudReplay<Record>::Patched patched = co_await m_replay.attemptPatch(next, fields, org);
        if (patched.failure) {
            if (retryCanCure(patched.failure))
                co_return Changed{std::move(next), CloudOutcome::Queued};
            inOneWrite([&] {
                patches.remove(id);
                op.parked().park(id, refusalReason(patched.failure));
            });
            co_return Changed{std::move(next), CloudOutcome::Parked};
        }
        if (!patched.row) {
            const CloudOutcome outcome = co_await share(op, next);
            co_return Changed{std::move(next), outcome};
        }
        m_hooks->keepLocalFields(*patched.row, next);
        co_await m_hooks->putLocal(op.key(), *patched.row);
        inOneWrite(
            [&] {
                patches.remove(id);
                op.parked().release(id);
            },
            PreferencesStore::Sync::Normal);
        co_return Changed{std::move(*patched.row), CloudOutcome::Shared};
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
    // Where the record with the id is in the local list as local() gives it, without a walk of
    // it (see LocalRowHooks::indexInLocal()).
    std::optional<qsizetype> indexInLocal(const StoreOperation& op, const QString& id) const
    {
        return m_hooks->indexInLocal(op.key(), id);
    }
    QCoro::Task<void> putLocal(const StoreOperation& op, Record record) const
    {
        co_await m_hooks->putLocal(op.key(), std::move(record));
    }
    // Records put into the local list in one write, the new ones where `where` says (see
    // LocalRowHooks::putManyLocal()).
    QCoro::Task<void> putManyLocal(const StoreOperation& op, QList<Record> records,
                                   typename Hooks::NewRecords where) const
    {
        co_await m_hooks->putManyLocal(op.key(), std::move(records), where);
    }

private:
    // Seed, replay, merge, effects, read again; every step in the operation's organization.
    QCoro::Task<QList<Record>> synchronise(StoreOperation& op, QList<Record> local)
    {
        const QString org = op.organization();
        const QStringList queuedAtStart = op.writes().ids();
        const QHash<QString, qsizetype> localIndex = indexById(local);

        const typename Hooks::CloudLook first = co_await m_hooks->cloudLook(org);
        QSet<QString> uploaded = co_await m_replay.seed(op, local, first);
        co_await m_hooks->extraUploads(op, local, uploaded);
        const typename CloudReplay<Record>::Replayed replayed =
            co_await m_replay.replayQueues(op, local, first);

        // Parked records keep their local version as queued ones do: it is not in the cloud.
        Merging merging{StoreMerge<Record>::keptIds(op, localIndex, replayed.writes),
                        QSet<QString>(replayed.deletes.begin(), replayed.deletes.end()),
                        {}};
        QList<Record> rows;
        if (uploaded.isEmpty() && !replayed.wrote && first.rows)
            rows = *first.rows;
        else
            rows = co_await m_hooks->cloudList(org);
        merging.inCloud.reserve(rows.size());
        for (const Record& row : rows)
            merging.inCloud.insert(Hooks::idOf(row));
        QList<Record> merged = co_await mergeIn(op, std::move(rows), merging, local);
        // What the saves promised (and what earlier versions left owed without a note), now that
        // their rows are in the cloud.
        m_effects.oweUnnoted(op, local, merged, merging.inCloud, queuedAtStart);
        if (co_await m_effects.payDue(op))
            merged = co_await m_hooks->readLocal(op.key());
        co_return merged;
    }

    // What a read's merge keeps: the ids whose local version stays, those whose deletion is still
    // queued, and the ids of the cloud rows it read.
    struct Merging {
        QStringList kept;
        QSet<QString> deleted;
        QSet<QString> inCloud;
    };

    // The cloud rows merged over the local list and written here; the store's after-write
    // effects run then, and when they changed the cloud it is read once more.
    QCoro::Task<QList<Record>> mergeIn(StoreOperation& op, QList<Record> rows, const Merging& merging,
                                       const QList<Record>& local)
    {
        QList<Record> merged = m_merge.merge(std::move(rows), merging.deleted, merging.kept, local);
        co_await m_hooks->writeLocal(op.key(), merged);
        typename Hooks::SyncPass pass{merged, local, merging.inCloud};
        if (co_await m_hooks->afterSync(op, pass)) {
            // The effects changed rows: read once more, keeping what they stored here.
            const QList<Record> latest = co_await m_hooks->readLocal(op.key());
            QList<Record> again = co_await m_hooks->cloudList(op.organization());
            merged = m_merge.merge(std::move(again), merging.deleted, merging.kept, latest);
            co_await m_hooks->writeLocal(op.key(), merged);
        }
        co_return merged;
    }

    Hooks* m_hooks;
    CloudReplay<Record> m_replay;
    StoreMerge<Record> m_merge;
    OwedEffectRuns<Record> m_effects;
};
