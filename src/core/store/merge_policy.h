#pragma once

#include "core/store/cloud_replay.h"
#include "core/store/local_rows.h"
#include "core/store/store_operation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The merge policy: what a read keeps when the cloud's rows meet the local list.
//
// What it promises: the cloud's rows are the list, except that a record whose deletion is queued
// stays out, and a record that still waits here (queued, with changed fields waiting, or parked)
// keeps its local version over its row, unless that row is final. The other rows take the local
// copy's own fields (those the cloud does not keep). Local records the cloud lacks and that wait
// for nothing are dropped, unless the store keeps them. The list comes out newest first.

// The hooks of a store's merge: by default the cloud's rows are taken as they are.
template <typename Record> class MergeHooks {
public:
    virtual ~MergeHooks() = default;

    // A cloud row taken over a local copy that is not queued: fields the cloud does not keep.
    virtual void keepLocalFields(Record&, const Record&) const {}
    // Whether a read keeps the local records the cloud lacks that wait for nothing (neither
    // queued nor parked), rather than taking the cloud's list as the whole list: for a store
    // whose list has only ever grown by the cloud's rows, and never learnt of deletions elsewhere.
    virtual bool keepWhatTheCloudLacks() const { return false; }
    // Whether a read keeps this one local record though the cloud lacks it and it waits for
    // nothing: all of them for a store that keeps what the cloud lacks, or one the program cannot
    // read, which is kept as it was stored.
    virtual bool keepsLocally(const Record&) const { return keepWhatTheCloudLacks(); }

    // What a read's merge gives the store's after-write effects.
    struct SyncPass {
        QList<Record>& merged;        // as written here; effects may change it (and store it)
        const QList<Record>& local;   // the local list before the read
        const QSet<QString>& inCloud; // the ids of the cloud rows the merge read
    };
    // Runs after the merged list is written. True when the cloud changed, so the list is read
    // again (keeping what the effects stored here).
    virtual QCoro::Task<bool> afterSync(StoreOperation&, SyncPass&) { co_return false; }
};

// The engine's side of the merge.
template <typename Record> class StoreMerge {
public:
    StoreMerge(const LocalRowHooks<Record>& rows, const CloudTableHooks<Record>& cloud,
               const MergeHooks<Record>& policy)
        : m_rows(&rows), m_cloud(&cloud), m_policy(&policy)
    {
    }

    // The ids whose local version a read keeps over the cloud's: the queued, those whose changed
    // fields still wait, then the parked that are still here (they are not in the cloud either).
    static QStringList keptIds(const StoreOperation& op, const QHash<QString, qsizetype>& localIndex,
                               QStringList queued)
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

    // The cloud rows, except those whose deletion is queued; a kept (queued or parked) record's
    // local version over its row unless that row is final; the local copy's own fields on the rest;
    // then, for a store that keeps them, the local records the cloud lacks.
    QList<Record> merge(QList<Record> rows, const QSet<QString>& deleted, const QStringList& kept,
                        const QList<Record>& local) const
    {
        const QHash<QString, qsizetype> localIndex = indexById(local);
        QList<Record> merged;
        merged.reserve(rows.size() + kept.size());
        QHash<QString, qsizetype> index;
        index.reserve(rows.size() + kept.size());
        takeRows(merged, index, std::move(rows), deleted, kept, local, localIndex);
        for (const QString& id : kept) {
            const auto mine = localIndex.constFind(id);
            if (mine == localIndex.constEnd())
                continue;
            const auto at = index.constFind(id);
            if (at == index.constEnd()) {
                index.insert(id, merged.size());
                merged.append(local[*mine]);
            } else if (!m_cloud->finalRow(merged[*at])) {
                merged[*at] = local[*mine];
            }
        }
        for (const Record& mine : local) {
            if (!m_policy->keepsLocally(mine))
                continue;
            const QString id = StoreRecordId<Record>::of(mine);
            if (deleted.contains(id) || index.contains(id))
                continue;
            index.insert(id, merged.size());
            merged.append(mine);
        }
        m_rows->sortNewestFirst(merged);
        return merged;
    }

private:
    // The cloud rows into `merged` (one per id, the later winning), except those deleted; a row
    // whose record is not kept takes the local copy's own fields.
    void takeRows(QList<Record>& merged, QHash<QString, qsizetype>& index, QList<Record> rows,
                  const QSet<QString>& deleted, const QStringList& kept, const QList<Record>& local,
                  const QHash<QString, qsizetype>& localIndex) const
    {
        const QSet<QString> keptSet(kept.begin(), kept.end());
        for (Record& row : rows) {
            const QString id = StoreRecordId<Record>::of(row);
            if (deleted.contains(id))
                continue;
            if (!keptSet.contains(id)) {
                const auto mine = localIndex.constFind(id);
                if (mine != localIndex.constEnd())
                    m_policy->keepLocalFields(row, local[*mine]);
            }
            const auto at = index.constFind(id);
            if (at != index.constEnd()) {
                merged[*at] = std::move(row);
            } else {
                index.insert(id, merged.size());
                merged.append(std::move(row));
            }
        }
    }

    const LocalRowHooks<Record>* m_rows;
    const CloudTableHooks<Record>* m_cloud;
    const MergeHooks<Record>* m_policy;
};
