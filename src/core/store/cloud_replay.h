#pragma once

#include "core/app_error.h"
#include "core/store/local_rows.h"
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
#include <optional>
#include <utility>

// The cloud replay: how what waits on this computer reaches the organization's cloud table.
//
// What it promises: a record is queued before the cloud is tried, and leaves the queue only once
// the cloud took it (then its parked note and waiting fields go too) or refused it for good (then
// it is parked with the reason, so the records after it still go up). A failure a retry may cure
// changes no queue. The replay sends the queued deletions one by one, then the fields changed
// while the cloud was away, then the queued writes in one batch; a record deleted here meanwhile,
// or whose row is final in the cloud, is not written again. What this computer held before the
// workspace was joined goes up once (the seed). Records saved without an organization join the
// organization's list before the unscoped copy is dropped: a crash leaves a duplicate, never a loss.

// The hooks of a store's cloud table. Every call gets the operation's organization.
template <typename Record> class CloudTableHooks {
public:
    virtual ~CloudTableHooks() = default;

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

    // How long after a replay the server answered with a failure the next reads leave the queue
    // alone (0: never pause), unless a save queues records again: for a store whose replay
    // writes rows that the organization's watches hear, so that each reload it causes would
    // replay again.
    virtual int replayPauseMs() const { return 0; }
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

private:
    static QString idOf(const Record& record) { return StoreRecordId<Record>::of(record); }
};

// The engine's side of the replay, over a store's local rows and cloud table.
template <typename Record> class CloudReplay {
public:
    using Cloud = CloudTableHooks<Record>;
    using CloudWrites = typename Cloud::CloudWrites;
    using CloudLook = typename Cloud::CloudLook;

    CloudReplay(LocalRowHooks<Record>& rows, Cloud& cloud, const StoreBookkeeping& books)
        : m_rows(&rows), m_cloud(&cloud), m_books(&books)
    {
    }

    // The write's failure, if any (wrapped: a task cannot carry an exception_ptr as its value).
    struct Attempt {
        std::exception_ptr failure;
    };
    QCoro::Task<Attempt> attempt(const Record& record, const QString& organization)
    {
        try {
            co_await m_cloud->cloudWrite(record, organization);
        } catch (...) {
            co_return Attempt{std::current_exception()};
        }
        co_return Attempt{};
    }

    // One batched write; a failure thrown for the whole batch leaves every record waiting.
    QCoro::Task<CloudWrites> attemptMany(QList<Record> records, QString organization)
    {
        CloudWrites tried;
        if (records.isEmpty())
            co_return tried;
        std::exception_ptr failure;
        try {
            tried = co_await m_cloud->cloudWriteMany(std::move(records), std::move(organization));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            tried = {};
            tried.waiting = failure;
        }
        co_return tried;
    }

    // One write of some fields: the row as it then stands, or the failure.
    struct Patched {
        std::optional<Record> row;
        std::exception_ptr failure;
    };
    QCoro::Task<Patched> attemptPatch(Record record, QStringList fields, QString organization)
    {
        Patched patched;
        try {
            QCoro::Task<std::optional<Record>> call =
                m_cloud->cloudPatch(std::move(record), std::move(fields), std::move(organization));
            patched.row = co_await std::move(call);
        } catch (...) {
            patched.failure = std::current_exception();
        }
        co_return patched;
    }

    // A batch's outcome in the queue, the waiting fields and the parked list, in one write.
    void settle(StoreOperation& op, const CloudWrites& tried) const
    {
        if (tried.written.isEmpty() && tried.refused.isEmpty())
            return;
        m_books->inOneWrite([&] {
            PendingQueue writes = op.writes();
            QStringList queued = writes.ids();
            const QSet<QString> written(tried.written.begin(), tried.written.end());
            queued.removeIf(
                [&](const QString& id) { return written.contains(id) || tried.refused.contains(id); });
            writes.set(queued);
            op.patches().remove(tried.written + tried.refused.keys());
            op.parked().settle(tried.written, tried.refused);
        });
    }

    // Seed: what this computer held before the workspace was joined goes up once (or at every
    // read, for a store whose records are never deleted). An upload carries the local version,
    // so it also settles a queued write of it. Gives the ids written.
    QCoro::Task<QSet<QString>> seed(StoreOperation& op, const QList<Record>& local, const CloudLook& first)
    {
        QSet<QString> uploaded;
        const bool everyRead = m_cloud->uploadWhatTheCloudLacks();
        if (!everyRead && m_books->seeded(op.key()))
            co_return uploaded;
        const QHash<QString, qsizetype> localIndex = indexById(local);
        const QMap<QString, QString> refused = op.parked().all();
        QList<Record> sending;
        for (qsizetype i = 0; i < local.size(); ++i) {
            const QString id = StoreRecordId<Record>::of(local[i]);
            if (first.final.contains(id) || refused.contains(id) || localIndex.value(id) != i)
                continue;
            sending.append(local[i]);
        }
        const CloudWrites tried = co_await attemptMany(sending, op.organization());
        const bool failed = settleSeed(op, sending, tried, uploaded);
        if (!failed && !everyRead)
            m_books->markSeeded(op.key());
        co_return uploaded;
    }

    // The queues replayed: deletions one by one, then the queued writes in one batch. A record
    // whose row is final in the cloud is not written again.
    struct Replayed {
        bool wrote = false;
        QStringList writes;  // still queued
        QStringList deletes; // still queued
    };
    QCoro::Task<Replayed> replayQueues(StoreOperation& op, const QList<Record>& local, const CloudLook& first)
    {
        PendingQueue writesQueue = op.writes();
        Replayed done;
        done.writes = writesQueue.ids();
        done.deletes = op.deletes().ids();
        const int pauseMs = m_cloud->replayPauseMs();
        if (pauseMs > 0 && m_books->replayPaused(op.key()))
            co_return done;
        co_await replayDeletes(op, done);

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
        const CloudWrites tried = co_await attemptMany(sending, op.organization());
        const QSet<QString> written(tried.written.begin(), tried.written.end());
        for (const Record& record : std::as_const(sending)) {
            const QString id = StoreRecordId<Record>::of(record);
            if (written.contains(id)) {
                done.wrote = true;
                settled.insert(id);
            } else if (tried.refused.contains(id)) {
                settled.insert(id);
            }
        }
        done.writes.removeIf([&](const QString& id) { return settled.contains(id); });
        // Leaving the queue and being parked are one write: whatever stops it, a record refused
        // for good is still queued or parked, never dropped by the next read's merge.
        m_books->inOneWrite([&] {
            writesQueue.set(done.writes);
            op.parked().settle({}, tried.refused);
        });
        if (tried.waiting && pauseMs > 0 && failureWasAnswered(tried.waiting))
            m_books->pauseReplay(op.key(), pauseMs);
        co_return done;
    }

    // Records saved without an organization by this operation's user (and those older versions
    // queued for anyone) join the organization's list and queue. The organization's copy is
    // written before the unscoped one is dropped: a crash in between leaves a duplicate, never a
    // loss.
    QCoro::Task<void> adopt(StoreOperation& op, QList<Record>& local)
    {
        const StoreKeys& keys = m_books->keys();
        const QString userId = op.scope().userId;
        PendingQueue shared(keys.local() + keys.writes, m_books->sentences().queueUnwritable);
        PendingQueue own(keys.unscopedWrites(userId) + keys.writes, m_books->sentences().queueUnwritable);
        QStringList queued = shared.ids();
        if (!userId.isEmpty())
            queued += own.ids();
        if (queued.isEmpty())
            co_return;
        QList<Record> unscoped = co_await m_rows->readLocal(keys.local());
        PendingQueue scopedWrites = op.writes();
        QStringList writes = scopedWrites.ids();
        QList<Record> remaining;
        const QStringList moved = takeIn(local, unscoped, queued, writes, remaining);
        m_rows->sortNewestFirst(local);
        // Lists kept in the preferences move in one write with their queues and owed effects. A
        // list in a file of its own is written before the notes that follow it.
        std::optional<PreferencesStore::WriteGroup> group;
        if (m_rows->listInPreferences())
            group.emplace(storePreferences());
        co_await m_rows->writeLocal(op.key(), local);
        // The effects their saves promised go with them.
        m_books->inOneWrite([&] {
            scopedWrites.set(writes);
            m_books->owed(keys.local()).moveTo(op.owed(), moved);
        });
        co_await m_rows->writeLocal(keys.local(), remaining);
        m_books->inOneWrite([&] {
            shared.set({});
            if (!userId.isEmpty())
                own.set({});
        });
        if (group && !group->commit())
            throw AppError::generic(m_rows->listUnwritable());
    }

private:
    // The seed's outcome in the queue and the parked list: those written or refused leave the
    // queue, the others join it. Adds the ids written to `uploaded`; true when some still wait.
    bool settleSeed(StoreOperation& op, const QList<Record>& sending, const CloudWrites& tried,
                    QSet<QString>& uploaded) const
    {
        PendingQueue writesQueue = op.writes();
        QStringList queued = writesQueue.ids();
        const QStringList queuedBefore = queued;
        QSet<QString> listed(queued.begin(), queued.end());
        const QSet<QString> written(tried.written.begin(), tried.written.end());
        QSet<QString> settled;
        bool failed = false;
        for (const Record& record : sending) {
            const QString id = StoreRecordId<Record>::of(record);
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
        m_books->inOneWrite([&] {
            if (queued != queuedBefore)
                writesQueue.set(queued);
            if (!settled.isEmpty())
                op.patches().remove(QStringList(settled.begin(), settled.end()));
            op.parked().settle({}, tried.refused);
        });
        return failed;
    }

    // The queued deletions, one by one; those the cloud took leave `done.deletes` and the queue.
    QCoro::Task<void> replayDeletes(StoreOperation& op, Replayed& done)
    {
        const QString org = op.organization();
        for (const QString& id : QStringList(done.deletes)) {
            try {
                co_await m_cloud->cloudRemove(id, org);
                done.deletes.removeAll(id);
                done.wrote = true;
            } catch (...) {
                qCInfo(lcStore).noquote()
                    << m_books->keys().base << "deletion still queued:" << currentErrorText();
            }
        }
        op.deletes().set(done.deletes);
    }

    // The fields changed while the cloud was away, each record's written onto its row as the row
    // now stands. A record queued whole, deleted here or final in the cloud needs none; one whose
    // row is gone joins the whole writes (in `done`), as a save of it would.
    QCoro::Task<void> replayPatches(StoreOperation& op, const QList<Record>& local,
                                    const QHash<QString, qsizetype>& localIndex, const CloudLook& first,
                                    Replayed& done)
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
            const Patched patched = co_await attemptPatch(local[*mine], it.value(), op.organization());
            if (patched.failure) {
                if (!retryCanCure(patched.failure)) {
                    settled.append(id);
                    refused.insert(id, refusalReason(patched.failure));
                } else {
                    qCInfo(lcStore).noquote()
                        << m_books->keys().base << "change still waiting:" << refusalReason(patched.failure);
                }
                continue;
            }
            settled.append(id);
            if (patched.row) {
                done.wrote = true; // the merge reads the row back
            } else {
                done.writes.append(id);
                wholeAdded = true;
            }
        }
        // The whole writes, the patches' leaving and the refusals are one write: no change is
        // dropped between them.
        m_books->inOneWrite([&] {
            if (wholeAdded)
                op.writes().set(done.writes);
            patchesQueue.remove(settled);
            op.parked().settle({}, refused);
        });
    }

    // Moves the unscoped records whose ids are `queued` into `local` (over a copy there) and
    // `writes`; the others go to `remaining`. Gives the ids moved.
    static QStringList takeIn(QList<Record>& local, QList<Record>& unscoped, const QStringList& queued,
                              QStringList& writes, QList<Record>& remaining)
    {
        QHash<QString, qsizetype> index = indexById(local);
        QStringList moved;
        for (Record& record : unscoped) {
            const QString id = StoreRecordId<Record>::of(record);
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
        return moved;
    }

    LocalRowHooks<Record>* m_rows;
    Cloud* m_cloud;
    const StoreBookkeeping* m_books;
};

// ---- the default hooks ------------------------------------------------------------------------

template <typename Record>
QCoro::Task<typename CloudTableHooks<Record>::CloudWrites>
CloudTableHooks<Record>::cloudWriteMany(QList<Record> records, QString organization)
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

template <typename Record> QCoro::Task<void> CloudTableHooks<Record>::cloudRemove(QString, QString)
{
    throw AppError::state(QStringLiteral("These records are not deleted in the cloud."));
    co_return;
}

template <typename Record>
QCoro::Task<std::optional<Record>> CloudTableHooks<Record>::cloudPatch(Record, QStringList, QString)
{
    throw AppError::state(QStringLiteral("These records are not changed field by field in the cloud."));
    co_return std::nullopt;
}

template <typename Record>
QCoro::Task<typename CloudTableHooks<Record>::CloudLook>
CloudTableHooks<Record>::cloudLook(QString organization)
{
    CloudLook look;
    QList<Record> rows = co_await cloudList(organization);
    look.final.reserve(rows.size());
    for (const Record& row : rows)
        look.final.insert(idOf(row), finalRow(row));
    look.rows = std::move(rows);
    co_return look;
}
