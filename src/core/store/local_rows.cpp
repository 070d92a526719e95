/*
 * Stores a list as rows at spaced integer positions, so that reordering or editing it rewrites few
 * rows. On a save, placeRows pairs the new ids with the stored rows, lets a longest run still in
 * order stay put and fits the other entries around it; rowsChanged then turns that placement into
 * removals and puts. On a read, rows are joined into one JSON array, and rowsOfRecords and
 * matchObjects lead decoded records back to the rows or objects they came from. The list functions
 * keep no state between calls; stored text goes through the current environment's preferences.
 */
#include "core/store/local_rows.h"

#include "platform/environment.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <limits>
#include <numeric>

PreferencesStore& storePreferences()
{
    return Environment::current().prefs();
}

QString storedRowsUnreadable()
{
    return QStringLiteral("The records stored on this computer could not be read.");
}

// Unset entries (new ids) are never kept. For 10, 30, 20, 40 the 20 replaces the 30 as the best
// end of a run of two, 40 extends it, and the first, third and fourth entries are kept.
QList<bool> keptPositions(const QList<std::optional<qint64>>& old)
{
    // A longest strictly ascending subsequence (patience sorting), read back from its end.
    const qsizetype n = old.size();
    QList<bool> kept(n, false);
    QList<qsizetype> tails; // tails[l]: the entry ending the best run of length l + 1 found so far
    QList<qsizetype> previous(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        if (!old[i])
            continue;
        const qint64 value = *old[i];
        // An equal value replaces its tail instead of extending the run, so no two kept entries
        // share a position.
        const auto it = std::lower_bound(tails.begin(), tails.end(), value,
                                         [&](qsizetype t, qint64 v) { return *old[t] < v; });
        const qsizetype length = it - tails.begin();
        // The link is fixed now because a later entry may take over tails[length - 1], and the run
        // ending at i must not pass through it.
        previous[i] = length > 0 ? tails[length - 1] : -1;
        if (it == tails.end())
            tails.append(i);
        else
            *it = i;
    }
    for (qsizetype i = tails.isEmpty() ? -1 : tails.back(); i >= 0; i = previous[i])
        kept[i] = true;
    return kept;
}

QString storedTextAt(const QString& key)
{
    return Environment::current().prefs().stringOr(key);
}

bool storeTextAt(const QString& key, const QString& text)
{
    return Environment::current().prefs().setString(key, text);
}

QByteArray withMembersKept(const QByteArray& json, const QByteArray& stored, const QByteArray& known)
{
    return withMembersKept(QString::fromUtf8(json), QString::fromUtf8(stored), QString::fromUtf8(known))
        .toUtf8();
}

QByteArray joinedRows(const QList<StoredRow>& rows)
{
    return joinedRows(rows, 0, rows.size());
}

// Takes the half-open range from..to; an empty one gives "[]". Row texts are copied unparsed, so
// each must already be valid JSON.
QByteArray joinedRows(const QList<StoredRow>& rows, qsizetype from, qsizetype to)
{
    QByteArray joined;
    qsizetype length = 2;
    for (qsizetype i = from; i < to; ++i)
        length += rows[i].json.size() + 1;
    joined.reserve(length);
    joined.append('[');
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            joined.append(',');
        joined.append(rows[i].json);
    }
    joined.append(']');
    return joined;
}

// Can return 0: 999 rows give 0, 2500 give 2 if there are that many cores, and 10000 give at most
// 4.
int decodingPieces(qsizetype rows)
{
    // A piece short of this many rows costs more in its thread than it saves; a few pieces take
    // most of the gain while leaving cores to the window and its drawing.
    constexpr qsizetype MinRowsPerPiece = 1000;
    constexpr int MaxPieces = 4;
    return int(std::min<qsizetype>(std::min(QThread::idealThreadCount(), MaxPieces), rows / MinRowsPerPiece));
}

std::optional<QList<qsizetype>> rowsOfRecords(const QList<StoredRow>& rows, const QStringList& ids)
{
    if (ids.size() != rows.size())
        return std::nullopt;
    // Most lists decode in their rows' order: each record takes its own row, nothing to look up.
    qsizetype same = 0;
    while (same < ids.size() && ids[same] == rows[same].id)
        ++same;
    if (same == ids.size()) {
        QList<qsizetype> places(ids.size());
        std::iota(places.begin(), places.end(), qsizetype(0));
        return places;
    }
    QHash<QString, qsizetype> rowOf;
    rowOf.reserve(rows.size());
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        rowOf.insert(rows[i].id, i); // the first row of an id wins
    QList<bool> taken(rows.size(), false);
    QList<qsizetype> places;
    places.reserve(ids.size());
    for (const QString& id : ids) {
        qsizetype at = rowOf.value(id, -1);
        // A repeated id takes its next free row by a linear scan; with none left, the whole match
        // fails.
        if (at >= 0 && taken[at]) {
            at = -1;
            for (qsizetype k = 0; k < rows.size(); ++k) {
                if (!taken[k] && rows[k].id == id) {
                    at = k;
                    break;
                }
            }
        }
        // Rows must also follow the records in strictly ascending position: with a at 10 and b at
        // 20, the order b, a gives no result.
        if (at < 0 || (!places.isEmpty() && rows[at].position <= rows[places.back()].position))
            return std::nullopt;
        taken[at] = true;
        places.append(at);
    }
    return places;
}

// Gives each record the index of its object, or -1. For objects a, b, c and records a, c, the
// first matches in step; c meets b, so b and c are indexed and c gets 2.
QList<qsizetype> matchObjects(const QList<QStringView>& objects, const QStringList& ids)
{
    static const QString idKey = QStringLiteral("id");
    QList<std::optional<QString>> objectIds(objects.size());
    bool indexed = false; // the objects by id, once the records left the objects' order
    QHash<QString, QList<qsizetype>> byId;
    QList<qsizetype> objectOf(ids.size(), -1);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString& id = ids[i];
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
            // Taking the first place out hands equal ids their objects in order, and no object to
            // two records.
            if (places != byId.end() && !places->isEmpty())
                at = places->takeFirst();
        }
        objectOf[i] = at;
    }
    return objectOf;
}

namespace {

// Positions for the new entries i..j-1 between the kept positions before i (none when i is the
// first) and `hi` (none at the end of the list); false when there is no room between them.
bool placeRun(QList<qint64>& positions, qsizetype i, qsizetype j, const std::optional<qint64>& hi,
              qint64 spacing)
{
    // Stops the ends of the list from drifting so far that adding or subtracting the spacings of a
    // usual run would overflow.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 4;
    const qint64 k = j - i;
    const bool hasLo = i > 0;
    const qint64 lo = hasLo ? positions[i - 1] : 0;
    if (hasLo && hi) {
        // Rounding down keeps the last entry below hi: four entries between 10 and 20 get step 2,
        // so 12, 14, 16, 18. Two entries between 10 and 12 get step 0 and fail.
        const qint64 step = (*hi - lo) / (k + 1);
        if (step < 1)
            return false;
        for (qint64 t = 0; t < k; ++t)
            positions[i + t] = lo + (t + 1) * step;
    } else if (hi) {
        if (*hi <= -limit)
            return false;
        // Counts down from hi, so positions may go negative.
        for (qint64 t = 0; t < k; ++t)
            positions[i + t] = *hi - (k - t) * spacing;
    } else if (hasLo) {
        if (lo >= limit)
            return false;
        for (qint64 t = 0; t < k; ++t)
            positions[i + t] = lo + (t + 1) * spacing;
    } else {
        for (qint64 t = 0; t < k; ++t)
            positions[i + t] = t * spacing;
    }
    return true;
}

} // namespace

// With a, b, c stored at 0, 100, 200 and spacing 100, the order c, a, b keeps a and b and moves
// only c, to -100. One run without room voids the whole placement.
std::optional<RowPlacement> placeRows(const QStringList& storedIds, const QList<qint64>& storedPositions,
                                      const QStringList& ids, qint64 spacing)
{
    const qsizetype n = ids.size();
    QHash<QString, qsizetype> oldAt;
    oldAt.reserve(storedIds.size());
    // Walking backwards lets the first stored copy of an id win; a second copy in ids then counts
    // as new.
    for (qsizetype j = storedIds.size() - 1; j >= 0; --j)
        oldAt.insert(storedIds[j], j);
    QList<bool> used(storedIds.size(), false);
    RowPlacement placed;
    placed.from = QList<qsizetype>(n, -1);
    QList<std::optional<qint64>> was(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto it = oldAt.constFind(ids[i]);
        if (it != oldAt.constEnd() && !used[*it]) {
            used[*it] = true;
            placed.from[i] = *it;
            was[i] = storedPositions[*it];
        }
    }
    placed.kept = keptPositions(was);
    placed.positions = QList<qint64>(n, 0);
    for (qsizetype i = 0; i < n;) {
        if (placed.kept[i]) {
            placed.positions[i] = *was[i];
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !placed.kept[j])
            ++j;
        // Runs are filled left to right because placeRun reads the position just before i, which
        // must be final by then.
        if (!placeRun(placed.positions, i, j, j < n ? was[j] : std::nullopt, spacing))
            return std::nullopt;
        i = j;
    }
    return placed;
}

// A moved row appears both in removed, at its old position, and in put. Removals must be applied
// first, since a put may reuse a freed position: replacing b at 100 between 0 and 200 puts the new
// row at 100 again.
StoredRowChange rowsChanged(const RowPlacement& placed, const QList<qint64>& storedPositions,
                            const QList<QByteArray>& storedTexts, const QStringList& ids,
                            const QList<QByteArray>& texts)
{
    StoredRowChange rowChange;
    QList<bool> stays(storedPositions.size(), false);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (placed.kept[i])
            stays[placed.from[i]] = true;
    }
    for (qsizetype j = 0; j < storedPositions.size(); ++j) {
        if (!stays[j])
            rowChange.removed.append(storedPositions[j]);
    }
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The kept test must come first, as from is -1 for a new entry. Texts are compared byte by
        // byte.
        if (!placed.kept[i] || texts[i] != storedTexts[placed.from[i]])
            rowChange.put.append(StoredRow{placed.positions[i], ids[i], texts[i]});
    }
    return rowChange;
}
