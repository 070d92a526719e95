#pragma once

#include "platform/files/record_file.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// One record of a store's list as kept beside the preferences: the list's order is the order of
// the positions (unique within the store's key). The JSON is UTF-8, as the file keeps it, so that
// a list is read and parsed without a round trip through UTF-16.
struct StoredRow {
    qint64 position = 0;
    QString id;
    QByteArray json;
};

// What one write changes in a store's rows; every part goes into one transaction.
struct StoredRowChange {
    bool clear = false;             // every row of the key goes first
    QList<qint64> removed;          // positions whose rows go
    QList<StoredRow> put;           // rows written at their positions (replacing any there)
    bool dropPreferenceKey = false; // the preference under the same key goes too (a migrated list)
};

// A store's list as its first rows' texts and the other rows grouped by the values of named
// members of their JSON objects, as SQLite reads them: what counts over a long list need, no row
// carried out of SQLite. See PreferencesStore::rowsCounter().
struct StoredRowGroups {
    struct Member {
        QByteArray key;
        // UTC times in the stored form (yyyy-MM-ddTHH:mm:ss.zzzZ), ascending: the member's values
        // of that form are grouped by the span between these bounds they fall in, the others by
        // value.
        QList<QByteArray> bounds;
    };
    struct Group {
        bool object = false; // the rows are JSON objects
        // Each member's value as JSON text (UTF-8), none when the rows lack it: for a span of
        // times, one of the group's.
        QList<std::optional<QByteArray>> values;
        qsizetype rows = 0;
    };
    QList<Group> groups;     // of the rows after the first ones
    QList<QByteArray> first; // the first rows' texts, in the list's order
};

// Key-value preferences: strings, string lists, booleans and integers under string keys,
// kept in one SQLite file (WAL, one row per key, each write an atomic upsert) with an
// in-memory cache for reads. A value read as another type than it was written reads as missing.
//
// The same file keeps the local-first stores' records, one row per record (table store_rows:
// store key, position, record id, JSON), read back in the order of their positions.
//
// Durability: the file keeps the records' promise (RecordFile). A write of rows, a durable
// preference write and a write group are acknowledged ones, flushed before they return; the
// other preference writes skip the flush, surviving a crash of the program but maybe not a power
// cut.
class PreferencesStore {
public:
    enum class Type { String = 1, StringList = 2, Bool = 3, Int = 4 };
    enum class Sync { Normal, Durable };

    // Opens (or creates) the store at filePath. A file that cannot be opened as a store is
    // set aside (renamed with a timestamp) and a fresh one is started.
    explicit PreferencesStore(const QString& filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    QString filePath() const { return m_filePath; }
    // Where an unreadable earlier file was moved to at open, empty when none was moved.
    QString setAsidePath() const { return m_setAsidePath; }
    bool isOpen() const { return m_open; }

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;

    QString stringOr(const QString& key, const QString& fallback = {}) const;
    bool boolOr(const QString& key, bool fallback) const;

    bool contains(const QString& key) const;
    QStringList keys() const;

    // Each returns true once the value is written (surviving a crash of the program; with
    // Sync::Durable, a power cut too).
    bool setString(const QString& key, const QString& value, Sync sync = Sync::Normal);
    bool setStringList(const QString& key, const QStringList& value, Sync sync = Sync::Normal);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool remove(const QString& key);

    // The rows of a store's list, by position; none when the file cannot be read.
    std::optional<QList<StoredRow>> rows(const QString& store) const;
    // rows() to run on another thread, through a connection of its own opened there: it reads
    // what was committed when it runs, which is what rows() reads now unless a write of the
    // store's rows comes meanwhile (rowsChanges() tells). None while a write group is open, whose
    // writes no other connection sees yet, or while the file is not open.
    using RowsReader = std::function<std::optional<QList<StoredRow>>()>;
    RowsReader rowsReader(const QString& store) const;
    // A store's first `first` rows' texts and the groups of its other rows by the members, read at one
    // moment: to run on another thread as rowsReader(), none as it says. The counter gives none
    // when the file cannot be read or a row is no JSON.
    using RowsCounter = std::function<std::optional<StoredRowGroups>()>;
    RowsCounter rowsCounter(const QString& store, const QList<StoredRowGroups::Member>& members,
                            qsizetype first) const;
    // Writes the change in one durable transaction (or as part of the open write group).
    bool changeRows(const QString& store, const StoredRowChange& change);
    // Counts the writes of rows that failed or were rolled back: a cache of rows read before a
    // change of this number may not match the file any more.
    quint64 rowsGeneration() const { return m_rowsGeneration; }
    // Counts the changes of a store's rows asked of this object (written or not): what was made
    // of its rows at one count, in one generation, still holds while both stay.
    quint64 rowsChanges(const QString& store) const { return m_rowsChanges.value(store); }

    // Writes made while a group is open (preferences and rows) commit together when the
    // outermost group ends: one transaction, all of it or none, and one flush to the disk when a
    // group or a write in it was durable. Writes of other code made meanwhile join it. A group
    // in which a write failed, or that was left by an exception (an inner one too), commits
    // nothing: its writes are undone and the cache is read again.
    class WriteGroup {
    public:
        explicit WriteGroup(PreferencesStore& prefs, Sync sync = Sync::Durable);
        // Ends the group as commit() does, unless it is left by an exception: then it is undone.
        ~WriteGroup();
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;
        // Ends the group; false when its writes could not be committed (nothing of them is kept
        // once the outermost group ends).
        bool commit();

    private:
        PreferencesStore* m_prefs;
        int m_exceptions; // those in flight when the group began
        bool m_open = true;
    };

private:
    struct Entry {
        Type type;
        QVariant value;
    };
    bool openFile();
    // Renames the unreadable file with a timestamp; m_setAsidePath tells where it went.
    void setAside();
    bool loadAll();
    void closeDb();
    bool write(const QString& key, Type type, const QVariant& value, Sync sync = Sync::Normal);
    // Runs `work` in a transaction of its own (durably or not), or inside the open group.
    template <typename Work> bool transact(Sync sync, const Work& work);
    bool beginGroup(Sync sync);
    // `undo`: the group was left by an exception.
    bool endGroup(bool undo);
    // Notes a write made inside the open group: one that failed spoils the group.
    bool groupWrite(bool ok, Sync sync);
    const Entry* find(const QString& key, Type type) const;

    // The statements of every write, prepared once (parsing them cost more than a row's write).
    struct Statements;

    QString m_filePath;
    RecordFile m_file; // the durable writes flush its log
    QString m_connection;
    QString m_setAsidePath;
    bool m_open = false;
    QHash<QString, Entry> m_cache;
    std::unique_ptr<Statements> m_sql;
    int m_groupDepth = 0;
    bool m_groupTransaction = false;
    bool m_groupFailed = false;  // a write failed, or an inner group was undone
    bool m_groupDurable = false; // flushed once committed
    bool m_groupWrote = false;
    quint64 m_rowsGeneration = 0;
    QHash<QString, quint64> m_rowsChanges;
};
