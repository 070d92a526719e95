#pragma once

#include "core/app_error.h"
#include "core/shared_list.h"
#include "core/store/json_text.h"
#include "core/store/store_log.h"
#include "core/store/store_operation.h"
#include "core/store/stored_list.h"
#include "core/store/stored_records.h"
#include "platform/prefs/preferences_store.h"
#include "platform/run_on_worker.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <concepts>
#include <functional>
#include <future>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

// The local rows: a store's list as it is kept on this computer, by default one row per record
// beside the preferences (see stored_list.h and PreferencesStore), newest first.
//
// What they promise: a write puts only the rows that changed, and every write of rows is one
// transaction, so a list is never half written. A record written over its row keeps that row's
// text while it is the record stored there, and a changed one keeps the row's fields this version
// does not read (another version wrote them), saved alone or with its whole list. A list in the
// older layout (one JSON text under the key) moves into rows in the transaction that removes the
// text, each record keeping its object's text as stored; a text that reads as nothing, or a list
// whose encoding is no bracketed one, stays a text. Rows that cannot be read fail a read, and are
// replaced whole by a write. The move's reading runs on a worker, one move per key at a time, so
// that the window keeps drawing (a page shows its ring) while a large list moves; only its one
// write holds the thread.

// The preferences store of this home, which keeps the lists' rows.
PreferencesStore& storePreferences();
// The preferences store's text at the key (the older layout, or a list that is no bracketed one).
QString storedTextAt(const QString& key);
bool storeTextAt(const QString& key, const QString& text);
// The sentence of rows that could not be read.
QString storedRowsUnreadable();

// The steps of the rows that do not depend on the record type.

// A record's JSON (UTF-8) keeping the members of its stored row's text this version does not
// read, `known` being what this version writes of the stored record (see withMembersKept()).
QByteArray withMembersKept(const QByteArray& json, const QByteArray& stored, const QByteArray& known);
// The rows' texts as one JSON array text, UTF-8 as the rows keep them: all of them, or those
// from index `from` up to `to`.
QByteArray joinedRows(const QList<StoredRow>& rows);
QByteArray joinedRows(const QList<StoredRow>& rows, qsizetype from, qsizetype to);
// How many pieces a list of `rows` rows is decoded in at once (see LocalRowHooks::decodeRows()):
// one for a short list.
int decodingPieces(qsizetype rows);
// The row each record of a decoded list takes, by id, in the rows' order: none when the records
// and the rows do not line up (a record without its row, or rows out of the records' order).
std::optional<QList<qsizetype>> rowsOfRecords(const QList<StoredRow>& rows, const QStringList& ids);
// The object of the older layout's text that each record keeps, by id (-1: none, encode it
// afresh): in order while the objects follow the records, then by id.
QList<qsizetype> matchObjects(const QList<QStringView>& objects, const QStringList& ids);
// How a list in a new order takes the stored rows: the entries kept in the same relative order
// keep their positions, the others get free positions between them.
struct RowPlacement {
    QList<qsizetype> from;   // the stored row an entry was (-1 for a new entry)
    QList<bool> kept;        // whether the entry keeps that row's position
    QList<qint64> positions; // each entry's position
};
// None when there is no room left between two kept positions: the list is then numbered afresh.
std::optional<RowPlacement> placeRows(const QStringList& storedIds, const QList<qint64>& storedPositions,
                                      const QStringList& ids, qint64 spacing);
// The change of rows that takes the stored rows to the placed ones with these texts.
StoredRowChange rowsChanged(const RowPlacement& placed, const QList<qint64>& storedPositions,
                            const QList<QByteArray>& storedTexts, const QStringList& ids,
                            const QList<QByteArray>& texts);

// A list's records counted by the values of a few members (see LocalRowHooks::countLocal()): each
// kind of record once with how many records of the list read as it, and the list's first records
// whole.
template <typename Record> struct RecordCounts {
    QList<Record> kinds;
    QList<qsizetype> counts; // empty: each kind is one record
    QList<Record> first;

    qsizetype timesOf(qsizetype kind) const { return counts.isEmpty() ? 1 : counts[kind]; }
    qsizetype total() const
    {
        return counts.isEmpty() ? kinds.size()
                                : std::accumulate(counts.cbegin(), counts.cend(), qsizetype(0));
    }
    // How many records of the list the test holds for.
    template <typename Test> qsizetype countOf(const Test& test) const
    {
        qsizetype n = 0;
        for (qsizetype i = 0; i < kinds.size(); ++i)
            n += test(kinds[i]) ? timesOf(i) : 0;
        return n;
    }
    // The counts of records read one by one, each its own kind.
    static RecordCounts ofRecords(QList<Record> records, qsizetype whole)
    {
        RecordCounts counted;
        counted.first = records.mid(0, whole);
        counted.kinds = std::move(records);
        return counted;
    }
};

// A member counted by the span its time falls in (see StoredRowGroups::Member): `bounds` are UTC
// times, ascending. The figures over such counts read the member only as one of those spans.
struct MemberSpans {
    QLatin1String member;
    QList<QDateTime> bounds;
};

// The hooks of a store's local list. A store states its encoding and order; one keeping its list
// elsewhere (a database file of its own) replaces the reads and writes as well.
template <typename Record> class LocalRowHooks {
public:
    virtual ~LocalRowHooks() = default;

    // The records of a stored list's JSON, UTF-8: the rows' texts joined as SQLite gives them, or
    // the older layout's text.
    virtual QList<Record> decode(const QByteArray& stored) const = 0;
    virtual QString encode(const QList<Record>& records) const = 0;
    // The sentence of a local list that could not be written.
    virtual QString listUnwritable() const = 0;
    // Whether a sorts before b in the list, which is kept newest first.
    virtual bool newer(const Record& a, const Record& b) const = 0;
    void sortNewestFirst(QList<Record>& records) const
    {
        stableSortShared(records, [this](const Record& a, const Record& b) { return newer(a, b); });
    }
    // True for a store whose decode() reads each object of the list alone into one record, then
    // at most sorts the records stably by newer(): a long list's rows are then decoded in pieces
    // at once (see decodeRows()).
    virtual bool decodesEachObject() const { return false; }
    // True for a store whose saves keep the stored order (a record in place, or first when new)
    // rather than the newest-first order.
    virtual bool keepsSavedOrder() const { return false; }
    // Whether the list is kept in the preferences file, as the default hooks keep it: a save then
    // writes the record and its queue entry in one transaction. A store keeping its list in a
    // file of its own says no: its put waits for another thread, and a transaction of the
    // preferences left open meanwhile would take in every other preference written then.
    virtual bool listInPreferences() const { return true; }

    virtual QCoro::Task<QList<Record>> readLocal(QString key) const;
    // The records of the list at the key as readLocal() gives them, the first `whole` read whole
    // and the others with only the named members (see recordsWithMembers()): a reader of figures
    // over many records makes no more of each than it shows. The list's own records when they
    // are in memory already, or when it is kept as one text; asked again while its rows are
    // unchanged, the records the last such read made; readOwnFileWith() for a store keeping it in
    // a file of its own.
    QCoro::Task<QList<Record>> readLocalWith(QString key, QList<QLatin1String> members,
                                             qsizetype whole) const;
    // The records of the list at the key counted by the named members' values, each kind read as
    // readLocalWith() reads a record with those members alone, and the first `whole` records as it
    // gives them: the counts over them are those over readLocalWith()'s records. Counted in SQLite
    // over the stored rows, no record made of each, while every row is a JSON object whose named
    // members are strings or missing (a member in `spans` counted by its span); the records
    // readLocalWith() gives otherwise (a row of another kind, the older layout's text, the list in
    // memory, a store keeping a file of its own).
    QCoro::Task<RecordCounts<Record>> countLocal(QString key, QList<QLatin1String> members, qsizetype whole,
                                                 QList<MemberSpans> spans = {}) const;
    // readLocalWith() for a store keeping its list in a file of its own: the records it gives
    // them as, the whole ones unless it reads the members there itself.
    virtual QCoro::Task<QList<Record>> readOwnFileWith(QString key, QList<QLatin1String> members,
                                                       qsizetype whole) const
    {
        Q_UNUSED(members);
        Q_UNUSED(whole);
        co_return co_await readLocal(std::move(key));
    }
    virtual QCoro::Task<void> writeLocal(QString key, QList<Record> records) const;
    // Puts one record into the list at the key: in place, else before the first record not newer
    // than it. The default writes that record's row alone.
    virtual QCoro::Task<void> putLocal(QString key, Record record) const;
    virtual QCoro::Task<void> removeLocal(QString key, QString id) const;
    // The record with the id in the list at the key (the first, should the list repeat it); none
    // when no record has it. The default finds it without reading the list again.
    virtual QCoro::Task<std::optional<Record>> findLocal(QString key, QString id) const;
    // Where the record with the id is in the list at the key as the next read gives it, found
    // without a walk of the list: -1 when none has it; none when that is not known here (the
    // list not in memory as rows, or repeating ids). A store that sorts its list on reading may
    // give it in another order: the caller checks the record found.
    std::optional<qsizetype> indexInLocal(const QString& key, const QString& id) const;
    // Where a batch puts the records the list lacks, in a store keeping its saves' order.
    enum class NewRecords { First, Last };
    // Puts many records into the list at the key in one write, each as putLocal would; in a store
    // keeping its saves' order the new ones go first, or last (in the order given) with `Last`.
    virtual QCoro::Task<void> putManyLocal(QString key, QList<Record> records,
                                           NewRecords where = NewRecords::First) const;

    // Moves the older layout's text at the key into rows, its reading on a worker; the reads,
    // finds and removals start with it. Whoever comes while a move of the key runs waits for it,
    // and a text that cannot be read is left for the operation to report. putLocal moves on this
    // thread, as it runs inside a write group: a caller awaits this before opening one.
    QCoro::Task<void> moveOlderLayout(QString key) const;

private:
    using Image = StoredListImage<Record>;
    static QString idOf(const Record& record) { return StoreRecordId<Record>::of(record); }
    static QStringList idsOf(const QList<Record>& records);

    // One record's JSON (UTF-8, as its row keeps it) as the list's encoding writes it; none when
    // that encoding is no bracketed list, which is then kept as one text.
    std::optional<QByteArray> encodeOne(const Record& record) const;
    // The text of a record written over a stored row: that row's own text while the record is the
    // one stored there (whatever way it was written), else the record's JSON keeping the row's
    // members this version does not read (another version wrote them); none as encodeOne().
    // `encoded` is the record's JSON when it is known already.
    std::optional<QByteArray> textOver(const Record& record, const Record& stored,
                                       const QByteArray& storedText,
                                       std::optional<QByteArray> encoded = std::nullopt) const;
    // Each record's JSON, or none when the list is kept as one text.
    std::optional<QList<QByteArray>> encodeRows(const QList<Record>& records) const;
    // The rows' texts of the records an older layout's text read as; none when the list's
    // encoding is no bracketed one.
    std::optional<QList<QByteArray>> movedTexts(const QString& text, const QList<Record>& records) const;
    // The list at the key as rows (the older layout's text migrated on the way); none while the
    // key holds a text that stays one (no bracketed list, a text that read as nothing, or one
    // whose migration failed), whose records are then in `decoded` when it was read.
    Image* imageAt(const QString& key, std::optional<QList<Record>>* decoded) const;
    // The older layout's text moved into rows, as imageAt() says.
    Image* moveIntoRows(const QString& key, const QString& text, std::optional<QList<Record>>* decoded) const;
    // What the older layout's text reads as: its records, and their rows' texts unless it stays a text.
    struct Moved {
        QList<Record> records;
        std::optional<QList<QByteArray>> texts;
    };
    Moved readMoved(const QString& text) const;
    // Writes the rows the text read as; none when it stays a text.
    Image* storeMoved(const QString& key, Moved moved) const;
    // The rows at the key read into an image (written again when they do not line up).
    Image* readRows(const QString& key, std::optional<QList<Record>>* decoded) const;
    // What rows read as: their records, and the image of them unless they do not line up. For
    // any thread.
    struct ReadRows {
        QList<Record> records;
        std::optional<Image> image;
    };
    ReadRows readOf(const QList<StoredRow>& rows) const;
    // decode() of the rows joined. For a long list of a store that decodes each object alone, its
    // pieces decoded on several threads at once and put together: the same records, as every
    // piece gives one record for each of its rows, in an order decode() would keep (else, or when
    // a piece fails, the rows are decoded whole as before).
    QList<Record> decodeRows(const QList<StoredRow>& rows) const;
    // readRows() on a worker, so that the window keeps drawing while a large list is read and
    // decoded: the image is kept when no write of the rows came meanwhile. Nothing when the key
    // has its image or holds a text, or where only this thread can read (the operation then
    // reads here as before); one read of a key at a time, the others awaiting it.
    QCoro::Task<void> readRowsAside(QString key) const;
    // The image a write changes; none when the list is written whole (a text, or unreadable rows).
    Image* imageToChange(const QString& key) const;
    // The list put as a whole list: for a list without an image.
    QCoro::Task<void> putIntoList(QString key, Record record, std::optional<QList<Record>> decoded,
                                  NewRecords where = NewRecords::First) const;
    // The record put where it belongs among the image's rows, its row alone written.
    void putRow(const QString& key, Image& image, Record record, const QByteArray& json,
                NewRecords where = NewRecords::First) const;
    // Writes the list whole at fresh positions (and drops the older layout's text with it).
    bool rewrite(const QString& key, QList<Record> records, QList<QByteArray> texts, bool dropText) const;
    // Writes a change of rows; fails with listUnwritable().
    void change(const QString& key, const StoredRowChange& change) const;
};

// ---- the default hooks ------------------------------------------------------------------------

template <typename Record> QStringList LocalRowHooks<Record>::idsOf(const QList<Record>& records)
{
    QStringList ids;
    ids.reserve(records.size());
    for (const Record& record : records)
        ids.append(idOf(record));
    return ids;
}

template <typename Record>
std::optional<QByteArray> LocalRowHooks<Record>::encodeOne(const Record& record) const
{
    const QString list = encode(QList<Record>{record});
    if (list.size() < 2 || list.front() != u'[' || list.back() != u']')
        return std::nullopt;
    return QStringView(list).sliced(1, list.size() - 2).toUtf8();
}

template <typename Record>
std::optional<QByteArray> LocalRowHooks<Record>::textOver(const Record& record, const Record& stored,
                                                          const QByteArray& storedText,
                                                          std::optional<QByteArray> encoded) const
{
    if constexpr (std::equality_comparable<Record>) {
        if (record == stored)
            return storedText; // nothing encoded
    }
    std::optional<QByteArray> json = encoded ? std::move(encoded) : encodeOne(record);
    if (!json || *json == storedText)
        return json;
    const std::optional<QByteArray> known = encodeOne(stored);
    if (known && *known == *json)
        return storedText;
    if (!known || *known == storedText)
        return json; // the row holds nothing but what this version writes
    return withMembersKept(*json, storedText, *known);
}

template <typename Record>
std::optional<QList<QByteArray>> LocalRowHooks<Record>::encodeRows(const QList<Record>& records) const
{
    QList<QByteArray> texts;
    texts.reserve(records.size());
    for (const Record& record : records) {
        std::optional<QByteArray> json = encodeOne(record);
        if (!json)
            return std::nullopt;
        texts.append(std::move(*json));
    }
    return texts;
}

template <typename Record>
std::optional<QList<QByteArray>> LocalRowHooks<Record>::movedTexts(const QString& text,
                                                                   const QList<Record>& records) const
{
    QList<QByteArray> texts;
    if (records.isEmpty())
        return texts;
    const std::optional<QByteArray> first = encodeOne(records.front());
    if (!first)
        return std::nullopt;
    // A store writing one object per record: each record keeps its own object's text, found by
    // its id, so that nothing is encoded again and fields this version does not know stay as
    // they were. The decoding read the objects alone, maybe in another order.
    QList<QStringView> objects;
    if (first->startsWith('{')) {
        if (std::optional<QList<QStringView>> elements = jsonArrayElements(text)) {
            objects.reserve(elements->size());
            for (QStringView element : *elements) {
                if (element.startsWith(u'{'))
                    objects.append(element);
            }
        }
    }
    const QList<qsizetype> objectOf = matchObjects(objects, idsOf(records));
    texts.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (objectOf[i] >= 0) {
            texts.append(objects[objectOf[i]].toUtf8());
            continue;
        }
        std::optional<QByteArray> json = i == 0 ? first : encodeOne(records[i]);
        if (!json)
            return std::nullopt;
        texts.append(std::move(*json));
    }
    return texts;
}

template <typename Record>
void LocalRowHooks<Record>::change(const QString& key, const StoredRowChange& change) const
{
    if (!storePreferences().changeRows(key, change)) {
        StoredListImages<Record>::current().byKey.erase(key);
        throw AppError::generic(listUnwritable());
    }
}

template <typename Record>
bool LocalRowHooks<Record>::rewrite(const QString& key, QList<Record> records, QList<QByteArray> texts,
                                    bool dropText) const
{
    auto& images = StoredListImages<Record>::current().byKey;
    images.erase(key);
    PreferencesStore& prefs = storePreferences();
    Image image = Image::numbered(std::move(records), std::move(texts), prefs.rowsGeneration(), &idOf);
    StoredRowChange change;
    change.clear = true;
    change.dropPreferenceKey = dropText;
    change.put.reserve(image.size());
    for (qsizetype i = 0; i < image.size(); ++i)
        change.put.append(StoredRow{image.positions[i], image.idAt(i), image.json[i]});
    if (!prefs.changeRows(key, change))
        return false;
    images.insert_or_assign(key, std::move(image));
    return true;
}

template <typename Record>
StoredListImage<Record>* LocalRowHooks<Record>::imageAt(const QString& key,
                                                        std::optional<QList<Record>>* decoded) const
{
    auto& images = StoredListImages<Record>::current().byKey;
    PreferencesStore& prefs = storePreferences();
    if (const std::optional<QString> text = prefs.getString(key))
        return moveIntoRows(key, *text, decoded);
    const auto it = images.find(key);
    if (it != images.end() && it->second.generation == prefs.rowsGeneration())
        return &it->second;
    if (it != images.end())
        images.erase(it);
    return readRows(key, decoded);
}

template <typename Record>
StoredListImage<Record>* LocalRowHooks<Record>::moveIntoRows(const QString& key, const QString& text,
                                                             std::optional<QList<Record>>* decoded) const
{
    StoredListImages<Record>::current().byKey.erase(key);
    Moved moved = readMoved(text); // an unreadable text fails here and stays
    *decoded = moved.records;
    return storeMoved(key, std::move(moved));
}

template <typename Record>
typename LocalRowHooks<Record>::Moved LocalRowHooks<Record>::readMoved(const QString& text) const
{
    Moved moved;
    moved.records = decode(text.toUtf8());
    const QStringView trimmed = QStringView(text).trimmed();
    if (moved.records.isEmpty() && !trimmed.isEmpty() && trimmed != QLatin1String("[]"))
        return moved;                              // read as nothing: kept for whoever writes the key next
    moved.texts = movedTexts(text, moved.records); // none: a list that is no bracketed one stays a text
    return moved;
}

template <typename Record>
StoredListImage<Record>* LocalRowHooks<Record>::storeMoved(const QString& key, Moved moved) const
{
    // The records move into rows in one transaction with the text's removal, so the text is
    // never gone before the rows are committed.
    auto& images = StoredListImages<Record>::current().byKey;
    images.erase(key);
    if (!moved.texts)
        return nullptr;
    if (!rewrite(key, std::move(moved.records), std::move(*moved.texts), true))
        return nullptr; // read from the text until a write succeeds
    return &images.at(key);
}

template <typename Record> QCoro::Task<void> LocalRowHooks<Record>::moveOlderLayout(QString key) const
{
    using Images = StoredListImages<Record>;
    QPointer<Images> images(&Images::current());
    co_await Images::awaitTurn(images, &Images::moving, key);
    const std::optional<QString> text = images ? storePreferences().getString(key) : std::nullopt;
    if (!text || !QStringView(*text).trimmed().startsWith(u'['))
        co_return; // rows already, or a text that stays one
    const typename Images::Run run(images, &Images::moving, key);
    // Named, not a temporary in the co_await expression: g++ 12 destroys those twice.
    std::function<Moved()> reading = [this, stored = *text] { return readMoved(stored); };
    std::optional<Moved> moved;
    try {
        moved = co_await runOnWorker<Moved>(std::move(reading));
    } catch (const std::exception& error) {
        // Read again on this thread by the operation, which reports it as a read of the text does.
        qCInfo(lcStore).noquote() << key << "older layout unreadable:" << error.what();
        co_return;
    }
    // Written meanwhile (the move's reading does not hold the store): the operation moves what is there.
    if (!images || storePreferences().getString(key) != text)
        co_return;
    storeMoved(key, std::move(*moved));
}

template <typename Record>
StoredListImage<Record>* LocalRowHooks<Record>::readRows(const QString& key,
                                                         std::optional<QList<Record>>* decoded) const
{
    PreferencesStore& prefs = storePreferences();
    const std::optional<QList<StoredRow>> rows = prefs.rows(key);
    if (!rows)
        throw AppError::generic(storedRowsUnreadable());
    ReadRows read = readOf(*rows);
    if (!read.image) {
        // The rows and the records they read as do not line up: written again in the read's order.
        QList<QByteArray> texts;
        texts.reserve(read.records.size());
        for (const Record& record : std::as_const(read.records))
            texts.append(encodeOne(record).value_or(QByteArrayLiteral("{}")));
        if (!rewrite(key, read.records, std::move(texts), false)) {
            *decoded = std::move(read.records);
            return nullptr;
        }
        return &StoredListImages<Record>::current().byKey.at(key);
    }
    read.image->generation = prefs.rowsGeneration();
    return &StoredListImages<Record>::current()
                .byKey.insert_or_assign(key, std::move(*read.image))
                .first->second;
}

template <typename Record>
typename LocalRowHooks<Record>::ReadRows LocalRowHooks<Record>::readOf(const QList<StoredRow>& rows) const
{
    ReadRows read;
    read.records = rows.isEmpty() ? QList<Record>() : decodeRows(rows);
    // Each record takes its row by id; the decoding may order them (a store's reads sort).
    const std::optional<QList<qsizetype>> taken = rowsOfRecords(rows, idsOf(read.records));
    if (!taken)
        return read;
    Image& image = read.image.emplace();
    image.positions.reserve(taken->size());
    image.json.reserve(taken->size());
    for (const qsizetype at : *taken) {
        image.positions.append(rows[at].position);
        image.json.append(rows[at].json);
    }
    image.setRecords(std::move(read.records), &idOf);
    read.records = {};
    return read;
}

template <typename Record> QList<Record> LocalRowHooks<Record>::decodeRows(const QList<StoredRow>& rows) const
{
    const int pieces = decodesEachObject() ? decodingPieces(rows.size()) : 1;
    if (pieces < 2)
        return decode(joinedRows(rows));
    const auto bound = [&](int piece) { return rows.size() * piece / pieces; };
    // A piece that fails or reads otherwise than one record a row is left for the whole decode
    // below, which reports a failure as it did.
    const auto decodePiece = [&](int piece) -> std::optional<QList<Record>> {
        try {
            QList<Record> records = decode(joinedRows(rows, bound(piece), bound(piece + 1)));
            if (records.size() != bound(piece + 1) - bound(piece))
                return std::nullopt;
            return records;
        } catch (const std::exception& error) {
            qCInfo(lcStore).noquote() << "a piece of rows unreadable, decoded whole:" << error.what();
            return std::nullopt;
        }
    };
    std::vector<std::future<std::optional<QList<Record>>>> others;
    for (int piece = 1; piece < pieces; ++piece)
        others.push_back(std::async(std::launch::async, decodePiece, piece));
    std::optional<QList<Record>> records = decodePiece(0);
    // Room for every piece at once: records are large, and each growth of a long list is a fresh
    // block whose every page faults in.
    if (records)
        records->reserve(rows.size());
    for (auto& other : others) {
        std::optional<QList<Record>> more = other.get();
        if (records && more)
            records->append(std::move(*more));
        else
            records.reset();
    }
    // Sorted pieces put together are the whole list sorted only while they stay in order.
    const auto newer = [this](const Record& a, const Record& b) { return this->newer(a, b); };
    if (!records || !std::is_sorted(records->cbegin(), records->cend(), newer))
        return decode(joinedRows(rows));
    return std::move(*records);
}

template <typename Record> QCoro::Task<void> LocalRowHooks<Record>::readRowsAside(QString key) const
{
    // Inside a write group (which no other connection sees) nothing is awaited.
    if (!storePreferences().rowsReader(key))
        co_return;
    using Images = StoredListImages<Record>;
    QPointer<Images> images(&Images::current());
    co_await Images::awaitTurn(images, &Images::reading, key);
    const auto current = [&images, &key](quint64 generation) {
        const auto image = images->byKey.find(key);
        return image != images->byKey.end() && image->second.generation == generation;
    };
    if (!images || storePreferences().getString(key) || current(storePreferences().rowsGeneration()))
        co_return;
    PreferencesStore::RowsReader reader = storePreferences().rowsReader(key);
    if (!reader)
        co_return;
    const quint64 generation = storePreferences().rowsGeneration();
    const quint64 changes = storePreferences().rowsChanges(key);
    const typename Images::Run run(images, &Images::reading, key);
    std::function<std::optional<ReadRows>()> reading = [this, reader = std::move(reader)] {
        const std::optional<QList<StoredRow>> rows = reader();
        return rows ? std::optional<ReadRows>(readOf(*rows)) : std::nullopt;
    };
    std::optional<ReadRows> read;
    try {
        read = co_await runOnWorker<std::optional<ReadRows>>(std::move(reading));
    } catch (const std::exception& error) {
        // Read again on this thread by the operation, which reports it as a read of the rows does.
        qCInfo(lcStore).noquote() << key << "rows unreadable on a worker:" << error.what();
        co_return;
    }
    // Written meanwhile, or read here already: what the worker read is left.
    if (!images || !read || !read->image || storePreferences().getString(key) ||
        storePreferences().rowsGeneration() != generation || storePreferences().rowsChanges(key) != changes ||
        current(generation))
        co_return;
    read->image->generation = generation;
    images->byKey.insert_or_assign(key, std::move(*read->image));
}

template <typename Record> QCoro::Task<QList<Record>> LocalRowHooks<Record>::readLocal(QString key) const
{
    co_await moveOlderLayout(key);
    // A copy a save set under way on a worker is awaited, not made again on this thread.
    const auto& images = StoredListImages<Record>::current().byKey;
    if (const auto image = images.find(key); image != images.end()) {
        const QFuture<QList<Record>> copying = image->second.copyUnderWay();
        if (copying.isValid())
            co_await copying;
    }
    co_await readRowsAside(key);
    std::optional<QList<Record>> decoded;
    if (Image* image = imageAt(key, &decoded)) {
        if (!keepsSavedOrder())
            co_return image->records();
        // Kept in the order of its saves, such a list reads newest first, as its text did. A list
        // in that order already is given as it is, not copied to be sorted.
        const QList<Record>& stored = image->records();
        const auto newer = [this](const Record& a, const Record& b) { return this->newer(a, b); };
        if (!image->newestFirst)
            image->newestFirst = std::is_sorted(stored.cbegin(), stored.cend(), newer);
        if (*image->newestFirst)
            co_return stored;
        // Sorted as places, then copied once in that order: records are large, and sorting a copy
        // moved each of them many times.
        QList<qsizetype> order(stored.size());
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return newer(stored[a], stored[b]); });
        QList<Record> records;
        records.reserve(stored.size());
        for (const qsizetype at : order)
            records.append(stored[at]);
        co_return records;
    }
    co_return decoded ? std::move(*decoded) : decode(storedTextAt(key).toUtf8());
}

template <typename Record>
QCoro::Task<QList<Record>> LocalRowHooks<Record>::readLocalWith(QString key, QList<QLatin1String> members,
                                                                qsizetype whole) const
{
    if (!listInPreferences())
        co_return co_await readOwnFileWith(std::move(key), std::move(members), whole);
    if (keepsSavedOrder() && whole > 0)
        co_return co_await readLocal(key);
    co_await moveOlderLayout(key);
    PreferencesStore& prefs = storePreferences();
    const auto& images = StoredListImages<Record>::current().byKey;
    const auto image = images.find(key);
    auto& reads = StoredListImages<Record>::current().readsWithMembers;
    if (prefs.getString(key) ||
        (image != images.end() && image->second.generation == prefs.rowsGeneration())) {
        reads.erase(key);
        co_return co_await readLocal(key);
    }
    // Asked again of rows no one changed since, the same figures need no read.
    const auto kept = reads.find(key);
    if (kept != reads.end() && kept->second.generation == prefs.rowsGeneration() &&
        kept->second.changes == prefs.rowsChanges(key) && kept->second.members == members &&
        kept->second.whole == whole)
        co_return QList<Record>(kept->second.records); // a copy: QCoro moves from an lvalue given it
    // The rows keep the list's order, so the first ones are the list's first records.
    const auto readWith = [members, whole](const std::optional<QList<StoredRow>>& rows) {
        if (!rows)
            throw AppError::generic(storedRowsUnreadable());
        QList<QString> texts;
        texts.reserve(rows->size());
        for (const StoredRow& row : *rows)
            texts.append(QString::fromUtf8(row.json));
        return recordsWithMembers<Record>(texts, members, whole, storedRowsUnreadable() + u' ');
    };
    const quint64 generation = prefs.rowsGeneration();
    const quint64 changes = prefs.rowsChanges(key);
    std::optional<QList<Record>> records;
    if (PreferencesStore::RowsReader reader = prefs.rowsReader(key)) {
        // Read on a worker; kept unless a write of the rows came meanwhile, else read again here.
        QPointer<StoredListImages<Record>> images(&StoredListImages<Record>::current());
        std::function<QList<Record>()> reading = [readWith, reader = std::move(reader)] {
            return readWith(reader());
        };
        QList<Record> read = co_await runOnWorker<QList<Record>>(std::move(reading));
        if (!images)
            co_return read;
        if (storePreferences().rowsGeneration() == generation &&
            storePreferences().rowsChanges(key) == changes)
            records = std::move(read);
        else
            co_return co_await readLocalWith(std::move(key), std::move(members), whole);
    } else {
        records = readWith(prefs.rows(key));
    }
    reads.insert_or_assign(key, typename StoredListImages<Record>::ReadWithMembers{generation, changes,
                                                                                   members, whole, *records});
    co_return std::move(*records);
}

// The records StoredRowGroups read as, the first rows read whole and each a kind of its own (a
// repeated member is read as the whole record reads it, which may not be as the rows' groups do):
// none when a group is no JSON object, or holds a named member that is no string, or a first row
// is no object (readLocalWith() then reads them).
template <typename Record>
std::optional<RecordCounts<Record>> countsOfGroups(const StoredRowGroups& read,
                                                   const QList<QLatin1String>& members)
{
    RecordCounts<Record> counted;
    counted.kinds.reserve(read.groups.size());
    counted.counts.reserve(read.groups.size());
    QJsonObject picked;
    for (const StoredRowGroups::Group& group : read.groups) {
        if (!group.object)
            return std::nullopt;
        for (qsizetype m = 0; m < members.size(); ++m) {
            if (!group.values[m]) {
                picked.remove(members[m]);
                continue;
            }
            // A member's JSON text read as the element of an array (a document holds no string).
            const QJsonValue value =
                QJsonDocument::fromJson(QByteArray('[' + *group.values[m] + ']')).array().at(0);
            if (!value.isString())
                return std::nullopt;
            picked.insert(members[m], value);
        }
        counted.kinds.append(Record::fromJson(picked));
        counted.counts.append(group.rows);
    }
    for (const QByteArray& text : read.first) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        counted.first.append(Record::fromJson(doc.object()));
        counted.kinds.append(counted.first.back());
        counted.counts.append(1);
    }
    return counted;
}

template <typename Record>
QCoro::Task<RecordCounts<Record>> LocalRowHooks<Record>::countLocal(QString key, QList<QLatin1String> members,
                                                                    qsizetype whole,
                                                                    QList<MemberSpans> spans) const
{
    // (No co_await inside a conditional expression: g++ 12 miscompiles it.) A list kept in its
    // saves' order reads newest first only once sorted: its first rows are not its first records.
    bool counting = listInPreferences() && !(keepsSavedOrder() && whole > 0);
    if (counting) {
        co_await moveOlderLayout(key);
        const auto& images = StoredListImages<Record>::current().byKey;
        const auto image = images.find(key);
        counting = !storePreferences().getString(key) &&
                   (image == images.end() || image->second.generation != storePreferences().rowsGeneration());
    }
    PreferencesStore::RowsCounter counter;
    if (counting) {
        QList<StoredRowGroups::Member> grouped;
        for (const QLatin1String member : members) {
            StoredRowGroups::Member& m = grouped.emplace_back();
            m.key = QByteArray(member.data(), member.size());
            for (const MemberSpans& s : spans) {
                if (s.member != member)
                    continue;
                for (const QDateTime& bound : s.bounds)
                    m.bounds.append(bound.toUTC().toString(Qt::ISODateWithMs).toLatin1());
            }
        }
        counter = storePreferences().rowsCounter(key, grouped, whole);
    }
    if (!counter) {
        QList<Record> records = co_await readLocalWith(std::move(key), std::move(members), whole);
        co_return RecordCounts<Record>::ofRecords(std::move(records), whole);
    }
    const quint64 generation = storePreferences().rowsGeneration();
    const quint64 changes = storePreferences().rowsChanges(key);
    QPointer<StoredListImages<Record>> images(&StoredListImages<Record>::current());
    std::function<std::optional<RecordCounts<Record>>()> count = [counter = std::move(counter), members] {
        const std::optional<StoredRowGroups> read = counter();
        return read ? countsOfGroups<Record>(*read, members) : std::nullopt;
    };
    std::optional<RecordCounts<Record>> counted =
        co_await runOnWorker<std::optional<RecordCounts<Record>>>(std::move(count));
    if (!images) // the home went meanwhile
        co_return counted.value_or(RecordCounts<Record>());
    // Written meanwhile: counted again as the list is now.
    if (storePreferences().rowsGeneration() != generation || storePreferences().rowsChanges(key) != changes)
        co_return co_await countLocal(std::move(key), std::move(members), whole, std::move(spans));
    if (counted)
        co_return std::move(*counted);
    QList<Record> records = co_await readLocalWith(std::move(key), std::move(members), whole);
    co_return RecordCounts<Record>::ofRecords(std::move(records), whole);
}

template <typename Record>
StoredListImage<Record>* LocalRowHooks<Record>::imageToChange(const QString& key) const
{
    if (storePreferences().getString(key))
        return nullptr;
    try {
        std::optional<QList<Record>> decoded;
        return imageAt(key, &decoded);
    } catch (...) {
        // Rows that cannot be read are replaced whole by this write.
        qCInfo(lcStore).noquote() << key << "rows unreadable, rewritten whole:" << currentErrorText();
        return nullptr;
    }
}

template <typename Record>
QCoro::Task<void> LocalRowHooks<Record>::writeLocal(QString key, QList<Record> records) const
{
    if (!records.isEmpty() && !encodeOne(records.front())) {
        // A list that is no bracketed one is kept as one text.
        StoredListImages<Record>::current().byKey.erase(key);
        if (!storeTextAt(key, encode(records)))
            throw AppError::generic(listUnwritable());
        co_return;
    }
    Image* image = imageToChange(key);
    if (!image) {
        std::optional<QList<QByteArray>> texts = encodeRows(records);
        if (!texts || !rewrite(key, std::move(records), std::move(*texts),
                               storePreferences().getString(key).has_value()))
            throw AppError::generic(listUnwritable());
        co_return;
    }
    // Only the rows that changed are written, and a record written over its row keeps that row's
    // text while it is the record stored there.
    const QStringList ids = idsOf(records);
    const QList<qint64> storedPositions = image->positions.toList();
    const QList<QByteArray> storedTexts = image->json.toList();
    std::optional<RowPlacement> placed = placeRows(image->ids(), storedPositions, ids, Image::Spacing);
    const QList<const Record*> stored = image->view();
    QList<QByteArray> texts;
    texts.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const qsizetype from = placed ? placed->from[i] : image->indexOf(ids[i]);
        std::optional<QByteArray> text =
            from >= 0 ? textOver(records[i], *stored[from], storedTexts[from]) : encodeOne(records[i]);
        if (!text)
            throw AppError::generic(listUnwritable());
        texts.append(std::move(*text));
    }
    if (!placed) {
        if (!rewrite(key, std::move(records), std::move(texts), false))
            throw AppError::generic(listUnwritable());
        co_return;
    }
    const StoredRowChange rowChange = rowsChanged(*placed, storedPositions, storedTexts, ids, texts);
    if (!rowChange.removed.isEmpty() || !rowChange.put.isEmpty())
        change(key, rowChange);
    image->positions = std::move(placed->positions);
    image->json = std::move(texts);
    image->setRecords(std::move(records), &idOf);
}

template <typename Record>
QCoro::Task<void> LocalRowHooks<Record>::putIntoList(QString key, Record record,
                                                     std::optional<QList<Record>> decoded,
                                                     NewRecords where) const
{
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
    else if (keepsSavedOrder() && where == NewRecords::Last)
        records.append(std::move(record));
    else
        records.prepend(std::move(record));
    if (!keepsSavedOrder())
        sortNewestFirst(records);
    co_await writeLocal(key, std::move(records));
}

template <typename Record> QCoro::Task<void> LocalRowHooks<Record>::putLocal(QString key, Record record) const
{
    const std::optional<QByteArray> json = encodeOne(record);
    std::optional<QList<Record>> decoded;
    Image* image = json ? imageAt(key, &decoded) : nullptr;
    if (!image) {
        co_await putIntoList(std::move(key), std::move(record), std::move(decoded));
        co_return;
    }
    putRow(key, *image, std::move(record), *json);
}

template <typename Record>
void LocalRowHooks<Record>::putRow(const QString& key, Image& image, Record record, const QByteArray& json,
                                   NewRecords where) const
{
    const QString id = idOf(record);
    const qsizetype at = image.indexOf(id);
    StoredRowChange rowChange;
    QByteArray text = json;
    // Whether the list stays newest first with the record at index i (see Image::newestFirst),
    // the record there replaced or not, so that the next read need not check every record.
    const auto staysNewestFirst = [&](qsizetype i, bool replaced) {
        const qsizetype next = replaced ? i + 1 : i;
        return image.newestFirst == true && (i == 0 || !newer(record, image.at(i - 1))) &&
               (next == image.size() || !newer(image.at(next), record));
    };
    if (at >= 0) {
        text = textOver(record, image.at(at), image.json[at], json).value_or(json);
        const bool inOrder =
            keepsSavedOrder() || ((at == 0 || !newer(record, image.at(at - 1))) &&
                                  (at + 1 == image.size() || !newer(image.at(at + 1), record)));
        if (inOrder) {
            if (image.json[at] != text) {
                rowChange.put.append(StoredRow{image.positions[at], id, text});
                change(key, rowChange);
            }
            const bool ordered = staysNewestFirst(at, true);
            image.replace(at, std::move(record), std::move(text));
            if (ordered)
                image.newestFirst = true;
            return;
        }
        rowChange.removed.append(image.positions[at]);
        image.removeAt(at);
    }
    // The first record not newer than it, found among the records as they are now.
    qsizetype place = keepsSavedOrder() && where == NewRecords::Last ? image.size() : 0;
    if (!keepsSavedOrder()) {
        qsizetype count = image.size();
        while (count > 0) {
            const qsizetype step = count / 2;
            if (newer(image.at(place + step), record)) {
                place += step + 1;
                count -= step + 1;
            } else {
                count = step;
            }
        }
    }
    const std::optional<qint64> position = image.positionBefore(place);
    if (!position) {
        // No free position left there: the list is numbered afresh.
        QList<Record> records = image.records();
        QList<QByteArray> texts = image.json.toList();
        records.insert(place, std::move(record));
        texts.insert(place, std::move(text));
        if (!rewrite(key, std::move(records), std::move(texts), false))
            throw AppError::generic(listUnwritable());
        return;
    }
    rowChange.put.append(StoredRow{*position, id, text});
    change(key, rowChange);
    const bool ordered = staysNewestFirst(place, false);
    image.insert(place, *position, std::move(record), std::move(text), &idOf);
    if (ordered)
        image.newestFirst = true;
}

template <typename Record> QCoro::Task<void> LocalRowHooks<Record>::removeLocal(QString key, QString id) const
{
    co_await moveOlderLayout(key);
    std::optional<QList<Record>> decoded;
    if (Image* image = imageAt(key, &decoded)) {
        const QList<qsizetype> places = image->indicesOf(id); // last first
        if (places.isEmpty())
            co_return;
        StoredRowChange rowChange;
        for (const qsizetype i : places)
            rowChange.removed.append(image->positions[i]);
        change(key, rowChange);
        for (const qsizetype i : places)
            image->removeAt(i);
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
QCoro::Task<std::optional<Record>> LocalRowHooks<Record>::findLocal(QString key, QString id) const
{
    co_await moveOlderLayout(key);
    co_await readRowsAside(key);
    std::optional<QList<Record>> decoded;
    if (const Image* image = imageAt(key, &decoded)) {
        const qsizetype at = image->indexOf(id);
        co_return at >= 0 ? std::optional<Record>(image->at(at)) : std::nullopt;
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
std::optional<qsizetype> LocalRowHooks<Record>::indexInLocal(const QString& key, const QString& id) const
{
    if (!listInPreferences())
        return std::nullopt;
    const auto& images = StoredListImages<Record>::current().byKey;
    const auto image = images.find(key);
    if (image == images.end() || image->second.generation != storePreferences().rowsGeneration() ||
        image->second.repeats() || storePreferences().getString(key))
        return std::nullopt;
    return image->second.indexOf(id);
}

template <typename Record>
QCoro::Task<void> LocalRowHooks<Record>::putManyLocal(QString key, QList<Record> records,
                                                      NewRecords where) const
{
    if (records.size() == 1 && where == NewRecords::First) {
        co_await putLocal(std::move(key), std::move(records.front()));
        co_return;
    }
    // The records are put one by one in one durable write, each row alone written, so that the
    // list a reader holds is not copied: a few of them, or any number going last (each goes in
    // place or at the end). A longer batch is otherwise merged into the list and written whole
    // (one sort, rather than a move of the list's records for each).
    constexpr qsizetype RowByRow = 64;
    if (listInPreferences() && (records.size() <= RowByRow || where == NewRecords::Last)) {
        co_await moveOlderLayout(key); // not inside the group: it awaits a worker
        PreferencesStore::WriteGroup group(storePreferences());
        for (Record& record : records) {
            if (where == NewRecords::First) {
                co_await putLocal(key, std::move(record));
                continue;
            }
            const std::optional<QByteArray> json = encodeOne(record);
            std::optional<QList<Record>> decoded;
            if (Image* image = json ? imageAt(key, &decoded) : nullptr)
                putRow(key, *image, std::move(record), *json, where);
            else
                co_await putIntoList(key, std::move(record), std::move(decoded), where);
        }
        if (!group.commit())
            throw AppError::generic(listUnwritable());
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
    if (keepsSavedOrder() && where == NewRecords::Last) {
        list.append(std::move(added));
        co_await writeLocal(key, std::move(list));
        co_return;
    }
    // New records go first, in the order given, as one save after another would leave them.
    std::reverse(added.begin(), added.end());
    added.append(std::move(list));
    if (!keepsSavedOrder())
        sortNewestFirst(added);
    co_await writeLocal(key, std::move(added));
}
