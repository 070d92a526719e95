#pragma once

#include "core/app_context.h"
#include "platform/prefs/preferences_store.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

// A store's list as its rows hold it (one row per record beside the preferences, see
// PreferencesStore), kept in memory so that saving one record writes that record's row alone:
// neither the list is read again nor the other records encoded. The image is used only while no
// write of rows has failed since it was read (the preferences' rows generation), and while the
// key holds no list in the older layout (one JSON text under the key), which replaces it.
template <typename Record> class StoredListImage {
public:
    // Positions are spaced this far apart, so that records inserted between two others find a
    // free position without moving any (about thirty times at one place before a renumbering).
    static constexpr qint64 Spacing = qint64(1) << 32;

    QList<Record> records;   // in the list's order
    QList<qint64> positions; // ascending, one per record
    QList<QByteArray> json;  // each record's JSON as stored (UTF-8)
    quint64 generation = 0;  // the preferences' rows generation it was read or written at

    // The image of `list`, each record's JSON in `texts`, at positions spaced evenly.
    static StoredListImage numbered(QList<Record> list, QList<QByteArray> texts, quint64 generation,
                                    QString (*idOf)(const Record&))
    {
        StoredListImage image;
        image.generation = generation;
        image.positions.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            image.positions.append(qint64(i) * Spacing);
        image.records = std::move(list);
        image.json = std::move(texts);
        image.index(idOf);
        return image;
    }

    qsizetype size() const { return records.size(); }

    // Where the first record with this id is; -1 when none has it.
    qsizetype indexOf(const QString& id) const
    {
        const auto it = m_positionOf.constFind(id);
        if (it == m_positionOf.constEnd())
            return -1;
        return std::lower_bound(positions.cbegin(), positions.cend(), *it) - positions.cbegin();
    }
    // Every place of the id, last first (older lists may repeat an id).
    QList<qsizetype> indicesOf(const QString& id, QString (*idOf)(const Record&)) const
    {
        QList<qsizetype> found;
        if (!m_repeats) {
            if (const qsizetype at = indexOf(id); at >= 0)
                found.append(at);
            return found;
        }
        for (qsizetype i = records.size() - 1; i >= 0; --i) {
            if (idOf(records[i]) == id)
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
        records[i] = std::move(record);
        json[i] = std::move(text);
    }

    void removeAt(qsizetype i, QString (*idOf)(const Record&))
    {
        const QString id = idOf(records[i]);
        const qint64 position = positions[i];
        records.removeAt(i);
        positions.removeAt(i);
        json.removeAt(i);
        const auto it = m_positionOf.find(id);
        if (it != m_positionOf.end() && *it == position) {
            m_positionOf.erase(it);
            if (m_repeats) {
                for (qsizetype k = 0; k < records.size(); ++k) {
                    if (idOf(records[k]) == id) {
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
        const QString id = idOf(record);
        records.insert(i, std::move(record));
        positions.insert(i, position);
        json.insert(i, std::move(text));
        const auto it = m_positionOf.find(id);
        if (it == m_positionOf.end())
            m_positionOf.insert(id, position);
        else {
            m_repeats = true;
            if (position < *it)
                *it = position;
        }
    }

    // Indexes the ids (after the lists were set whole).
    void index(QString (*idOf)(const Record&))
    {
        m_positionOf.clear();
        m_positionOf.reserve(records.size());
        m_repeats = false;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QString id = idOf(records[i]);
            if (m_positionOf.contains(id))
                m_repeats = true;
            else
                m_positionOf.insert(id, positions[i]);
        }
    }

private:
    QHash<QString, qint64> m_positionOf; // id → position of its first record
    bool m_repeats = false;              // some id has more than one record
};

// The images of one record type, by key, for the current home (each test's home starts empty).
template <typename Record> struct StoredListImages : QObject {
    std::map<QString, StoredListImage<Record>> byKey;
    // The keys whose older layout is moving into rows, each until its move ends.
    std::map<QString, QFuture<void>> moving;

    static StoredListImages& current() { return AppContext::current().attached<StoredListImages>(); }
};

// The positions of a list of `size` entries to keep so that the fewest rows are written again:
// `old[i]` is entry i's earlier position, or none for a new entry; the entries kept are a longest
// run of ascending earlier positions. True at the index of each entry kept.
QList<bool> keptPositions(const QList<std::optional<qint64>>& old);
