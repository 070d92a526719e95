#pragma once

#include "core/app_context.h"
#include "core/store/chunked_list.h"
#include "platform/prefs/preferences_store.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// A store's list as its rows hold it (one row per record beside the preferences, see
// PreferencesStore), kept in memory so that saving one record writes that record's row alone:
// neither the list is read again nor the other records encoded. The image is used only while no
// write of rows has failed since it was read (the preferences' rows generation), and while the
// key holds no list in the older layout (one JSON text under the key), which replaces it. A
// reader is given the image's own list (no copy); the ids, positions and texts are chunked, so
// that a save anywhere moves the entries of one chunk, not of the list. A save while a reader
// holds the list notes its change rather than copying the list, and the next read makes the
// changes: on the list the reader held before, once it has let go of it (as a page does, keeping
// the list it read last), else on a copy made on a worker from the first such save on (copied on
// the thread that reads only when the read comes before the worker's copy is awaited, see
// copyUnderWay()).
template <typename Record> class StoredListImage {
public:
    // Positions are spaced this far apart, so that records inserted between two others find a
    // free position without moving any (about thirty times at one place before a renumbering).
    static constexpr qint64 Spacing = qint64(1) << 32;

    // Chunked, so that a record saved anywhere moves the entries of one chunk, not of the list.
    ChunkedList<qint64> positions; // ascending, one per record
    ChunkedList<QByteArray> json;  // each record's JSON as stored (UTF-8)
    quint64 generation = 0;        // the preferences' rows generation it was read or written at
    // Whether the records are in their store's newest-first order, while that is known: a store
    // keeping its saves' order reads them in that order (see LocalRowHooks::readLocal()). An
    // insertion or replacement forgets it, unless its saver knows the order stays.
    std::optional<bool> newestFirst;

    // The image of `list`, each record's JSON in `texts`, at positions spaced evenly.
    static StoredListImage numbered(QList<Record> list, QList<QByteArray> texts, quint64 generation,
                                    QString (*idOf)(const Record&))
    {
        StoredListImage image;
        image.generation = generation;
        image.positions.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            image.positions.append(qint64(i) * Spacing);
        image.json = std::move(texts);
        image.setRecords(std::move(list), idOf);
        return image;
    }

    qsizetype size() const { return positions.size(); }

    // The records, in the list's order, as a reader is given them: the changes noted while an
    // earlier list was held are made now. While it is still held they are made on a new list to
    // hand out: the spare (a list readers have let go of) when there is one, else a copy.
    const QList<Record>& records()
    {
        if (m_pending.isEmpty())
            return m_records;
        if (!held()) {
            for (Edit& pending : m_pending)
                made(std::move(pending));
            m_pending.clear();
            return m_records;
        }
        QList<Record> next;
        if (spareFree()) {
            // The changes since the spare's time, then those noted: no record of it is copied.
            next = std::move(m_spare);
            for (Edit& change : m_spareEdits)
                apply(next, std::move(change));
        } else if (m_copy.isValid() && m_copy.isFinished()) {
            next = m_copy.takeResult();
        } else {
            next = m_records;
        }
        m_copy = {};
        for (const Edit& change : std::as_const(m_pending))
            apply(next, Edit(change));
        // The list the reader holds becomes the spare: the noted changes take it to the new one.
        m_spare = std::exchange(m_records, std::move(next));
        m_spareEdits = std::exchange(m_pending, {});
        return m_records;
    }
    // The worker's copy of the records while it is being made (see records()): a read awaits it
    // first, so that the copy is not made again on its own thread.
    QFuture<QList<Record>> copyUnderWay() const
    {
        return m_copy.isValid() && !m_copy.isFinished() ? m_copy : QFuture<QList<Record>>();
    }
    // The record at index i, the noted changes included, without making them.
    const Record& at(qsizetype i) const
    {
        for (auto edit = m_pending.crbegin(); edit != m_pending.crend(); ++edit) {
            if (edit->kind == Edit::Remove) {
                if (i >= edit->at)
                    ++i;
            } else if (i == edit->at) {
                return edit->record;
            } else if (edit->kind == Edit::Insert && i > edit->at) {
                --i;
            }
        }
        return m_records[i];
    }
    // Each record by index, the noted changes included, without copying a record.
    QList<const Record*> view() const
    {
        QList<const Record*> view;
        view.reserve(m_records.size() + m_pending.size());
        for (const Record& record : m_records)
            view.append(&record);
        for (const Edit& edit : m_pending) {
            if (edit.kind == Edit::Replace)
                view[edit.at] = &edit.record;
            else if (edit.kind == Edit::Insert)
                view.insert(edit.at, &edit.record);
            else
                view.removeAt(edit.at);
        }
        return view;
    }
    const QString& idAt(qsizetype i) const { return m_ids[i]; }
    // Some id has more than one record.
    bool repeats() const { return m_repeats; }
    QStringList ids() const { return m_ids.toList(); }

    // Where the first record with this id is; -1 when none has it.
    qsizetype indexOf(const QString& id) const
    {
        const auto it = m_positionOf.constFind(id);
        if (it == m_positionOf.constEnd())
            return -1;
        return positions.lowerBound(*it);
    }
    // Every place of the id, last first (older lists may repeat an id).
    QList<qsizetype> indicesOf(const QString& id) const
    {
        QList<qsizetype> found;
        if (!m_repeats) {
            if (const qsizetype at = indexOf(id); at >= 0)
                found.append(at);
            return found;
        }
        for (qsizetype i = m_ids.size() - 1; i >= 0; --i) {
            if (m_ids[i] == id)
                found.append(i);
        }
        return found;
    }

    // A free position before index i (at the end when i is the size); none when its neighbours
    // are adjacent, and the list must be renumbered.
    std::optional<qint64> positionBefore(qsizetype i) const
    {
        const qsizetype n = positions.size();
        if (n == 0)
            return 0;
        if (i == 0) {
            if (positions.front() < std::numeric_limits<qint64>::min() / 2)
                return std::nullopt;
            return positions.front() - Spacing;
        }
        if (i == n) {
            if (positions.back() > std::numeric_limits<qint64>::max() / 2)
                return std::nullopt;
            return positions.back() + Spacing;
        }
        const qint64 lo = positions[i - 1];
        const qint64 hi = positions[i];
        if (hi - lo < 2)
            return std::nullopt;
        return lo + (hi - lo) / 2;
    }

    void replace(qsizetype i, Record record, QByteArray text)
    {
        newestFirst.reset();
        json[i] = std::move(text);
        edit(Edit{Edit::Replace, i, std::move(record)});
    }

    void removeAt(qsizetype i)
    {
        const QString id = m_ids[i];
        const qint64 position = positions[i];
        m_ids.removeAt(i);
        positions.removeAt(i);
        json.removeAt(i);
        edit(Edit{Edit::Remove, i, Record()});
        const auto it = m_positionOf.find(id);
        if (it != m_positionOf.end() && *it == position) {
            m_positionOf.erase(it);
            if (m_repeats) {
                for (qsizetype k = 0; k < m_ids.size(); ++k) {
                    if (m_ids[k] == id) {
                        m_positionOf.insert(id, positions[k]);
                        break;
                    }
                }
            }
        }
    }

    // Inserts the record at index i with the position positionBefore(i) gave.
    void insert(qsizetype i, qint64 position, Record record, QByteArray text, QString (*idOf)(const Record&))
    {
        newestFirst.reset();
        const QString id = idOf(record);
        m_ids.insert(i, id);
        positions.insert(i, position);
        json.insert(i, std::move(text));
        edit(Edit{Edit::Insert, i, std::move(record)});
        const auto it = m_positionOf.find(id);
        if (it == m_positionOf.end())
            m_positionOf.insert(id, position);
        else {
            m_repeats = true;
            if (position < *it)
                *it = position;
        }
    }

    // Sets the records whole (the positions and texts set beside them) and indexes their ids.
    void setRecords(QList<Record> list, QString (*idOf)(const Record&))
    {
        m_records = std::move(list);
        newestFirst.reset();
        m_copy = {};
        m_pending.clear();
        dropSpare();
        m_ids.clear();
        m_ids.reserve(m_records.size());
        m_positionOf.clear();
        m_positionOf.reserve(m_records.size());
        m_repeats = false;
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            m_ids.append(idOf(m_records[i]));
            if (m_positionOf.contains(m_ids.back()))
                m_repeats = true;
            else
                m_positionOf.insert(m_ids.back(), positions[i]);
        }
    }

private:
    // A change of the records not made yet, by index in the list as it stood then.
    struct Edit {
        enum Kind { Replace, Insert, Remove } kind;
        qsizetype at;
        Record record; // none for a removal
    };
    // Beyond this many noted changes the records are made afresh, so that finding a record
    // through them stays quick.
    static constexpr qsizetype MaxPending = 256;

    bool held() const { return !m_records.isDetached() && !m_records.isEmpty(); }

    // A change of the records: made at once while no reader holds them, else noted, so that a
    // save while a page holds the list it shows copies none of it.
    void edit(Edit change)
    {
        if (held() && m_pending.size() < MaxPending) {
            if (!spareFree() && !m_copy.isValid())
                copyOnWorker();
            m_pending.append(std::move(change));
            return;
        }
        records();
        made(std::move(change));
    }
    // A change made on the records, kept for the spare while there is one. Beyond a quarter of
    // the list the spare is let go: a copy then costs little more than making them all again.
    void made(Edit change)
    {
        m_copy = {}; // of the records before this change
        if (m_spare.isEmpty()) {
            apply(m_records, std::move(change));
            return;
        }
        if (m_spareEdits.size() >= std::max(MaxPending, m_records.size() / 4)) {
            dropSpare();
            apply(m_records, std::move(change));
            return;
        }
        apply(m_records, Edit(change));
        m_spareEdits.append(std::move(change));
    }
    bool spareFree() const { return m_spare.isDetached() && !m_spare.isEmpty(); }
    // The records as they are now, copied on a worker for the next read to make the noted
    // changes on: the reader holds them and no spare is free. Only the worker's reference counts
    // change on the records meanwhile, none of their contents: every change is noted until then.
    void copyOnWorker()
    {
        auto promise = std::make_shared<QPromise<QList<Record>>>();
        m_copy = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, records = m_records]() mutable {
            records.detach();
            promise->addResult(std::move(records));
            promise->finish();
        });
    }
    void dropSpare()
    {
        m_spare = QList<Record>();
        m_spareEdits.clear();
    }
    static void apply(QList<Record>& list, Edit change)
    {
        switch (change.kind) {
        case Edit::Replace:
            list[change.at] = std::move(change.record);
            break;
        case Edit::Insert:
            list.insert(change.at, std::move(change.record));
            break;
        case Edit::Remove:
            list.removeAt(change.at);
            break;
        }
    }

    QList<Record> m_records;             // as last made; the pending changes turn it into the list
    QList<Edit> m_pending;               // in the order they were made
    QList<Record> m_spare;               // an earlier list, none when no reader let one go
    QList<Edit> m_spareEdits;            // the changes from the spare to m_records, in order
    QFuture<QList<Record>> m_copy;       // a copy of m_records being made, or made, on a worker
    ChunkedList<QString> m_ids;          // each record's id, in the list's order
    QHash<QString, qint64> m_positionOf; // id → position of its first record
    bool m_repeats = false;              // some id has more than one record
};

// The images of one record type, by key, for the current home (each test's home starts empty).
template <typename Record> struct StoredListImages : QObject {
    std::map<QString, StoredListImage<Record>> byKey;
    // What the last read of named members gave at a key without an image (see
    // LocalRowHooks::readLocalWith()), with the rows' generation and count of changes then.
    struct ReadWithMembers {
        quint64 generation = 0;
        quint64 changes = 0;
        QList<QLatin1String> members;
        qsizetype whole = 0;
        QList<Record> records;
    };
    std::map<QString, ReadWithMembers> readsWithMembers;
    // The keys whose older layout is moving into rows, each until its move ends.
    std::map<QString, QFuture<void>> moving;
    // The keys whose rows are being read on a worker, each until its read ends.
    std::map<QString, QFuture<void>> reading;
    using Runs = std::map<QString, QFuture<void>> StoredListImages::*;

    static StoredListImages& current() { return AppContext::current().attached<StoredListImages>(); }

    // Waits while a run of the key is in `runs` (one run of a key at a time).
    static QCoro::Task<void> awaitTurn(QPointer<StoredListImages> images, Runs runs, QString key)
    {
        while (images) {
            const auto running = (images.data()->*runs).find(key);
            if (running == (images.data()->*runs).end())
                break;
            QFuture<void> ended = running->second;
            co_await ended;
        }
    }
    // A run of the key in `runs`, which whoever comes for the key meanwhile awaits, until it goes.
    class Run {
    public:
        Run(StoredListImages* images, Runs runs, QString key)
            : m_images(images), m_runs(runs), m_key(std::move(key))
        {
            m_ended.start();
            (images->*runs).insert_or_assign(m_key, m_ended.future());
        }
        ~Run()
        {
            if (m_images)
                (m_images.data()->*m_runs).erase(m_key);
            m_ended.finish();
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        QPointer<StoredListImages> m_images;
        Runs m_runs;
        QString m_key;
        QPromise<void> m_ended;
    };
};

// The positions of a list of `size` entries to keep so that the fewest rows are written again:
// `old[i]` is entry i's earlier position, or none for a new entry; the entries kept are a longest
// run of ascending earlier positions. True at the index of each entry kept.
QList<bool> keptPositions(const QList<std::optional<qint64>>& old);
