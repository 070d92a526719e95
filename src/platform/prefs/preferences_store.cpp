#include "platform/prefs/preferences_store.h"

#include "platform/files/record_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <string_view>

Q_LOGGING_CATEGORY(lcPrefs, "korvalinde.prefs")

namespace {
// SQLite's count of its memory takes one lock of the whole process at every allocation: readers
// on several threads at once (the lists counted together) waited on it longer than they read.
// Set before SQLite starts, hence at load; nothing here asks SQLite for its memory's count.
[[maybe_unused]] const int memoryCountOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
} // namespace

namespace {
QString encodeList(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList decodeList(const QString& text)
{
    QStringList out;
    const auto array = QJsonDocument::fromJson(text.toUtf8()).array();
    out.reserve(array.size());
    for (const auto& v : array)
        out.append(v.toString());
    return out;
}
// Puts rows with UTF-8 text bound straight into SQLite. Through QSqlQuery each row costs a
// QVariant per value and a UTF-16 to UTF-8 translation inside SQLite: a store's first write
// of 100,000 rows spent a second there.
bool putRows(sqlite3* db, const QString& store, const QList<StoredRow>& rows)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO store_rows(store, position, id, json) VALUES(?, ?, ?, ?)",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const QByteArray storeText = store.toUtf8();
    bool ok = sqlite3_bind_text(statement, 1, storeText.constData(), int(storeText.size()), SQLITE_STATIC) ==
              SQLITE_OK;
    QByteArray id;
    for (qsizetype i = 0; ok && i < rows.size(); ++i) {
        const StoredRow& row = rows[i];
        id = row.id.toUtf8();
        const QByteArray& json = row.json;
        ok =
            sqlite3_bind_int64(statement, 2, row.position) == SQLITE_OK &&
            sqlite3_bind_text(statement, 3, id.constData(), int(id.size()), SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_bind_text(statement, 4, json.constData(), int(json.size()), SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_DONE;
        if (!ok)
            qCWarning(lcPrefs) << "Stored row write failed:" << sqlite3_errmsg(db);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

// Reads a statement's rows with their texts as SQLite keeps them, UTF-8: through QSqlQuery each
// text is translated to UTF-16 inside SQLite, several times slower than Qt's own decoding, and
// the first read of a large list (or of a list in the older layout, one long text) spent most of
// its time there. `bound` is the statement's one parameter, if any.
template <typename Row> bool readRows(sqlite3* db, const char* sql, const QByteArray* bound, const Row& row)
{
    if (db == nullptr)
        return false;
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    if (ok && bound != nullptr)
        ok = sqlite3_bind_text(statement, 1, bound->constData(), int(bound->size()), SQLITE_STATIC) ==
             SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    ok = ok && step == SQLITE_DONE;
    if (!ok)
        qCWarning(lcPrefs) << "Preferences read failed:" << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return ok;
}

QByteArray bytesAt(sqlite3_stmt* statement, int column)
{
    // The text first: asking for it may change the size SQLite reports.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QByteArray(text, sqlite3_column_bytes(statement, column));
}

QString textAt(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A store's rows by position; none when they cannot be read.
std::optional<QList<StoredRow>> storeRows(sqlite3* db, const QByteArray& store)
{
    QList<StoredRow> rows;
    if (!readRows(db, "SELECT position, id, json FROM store_rows WHERE store = ? ORDER BY position", &store,
                  [&rows](sqlite3_stmt* q) {
                      rows.append(StoredRow{sqlite3_column_int64(q, 0), textAt(q, 1), bytesAt(q, 2)});
                  }))
        return std::nullopt;
    return rows;
}
// Whether a member's JSON text is a UTC time in the stored form (yyyy-MM-ddTHH:mm:ss.zzzZ, a
// string of no escapes) that names a real moment: such texts order as their times do.
bool storedUtcTime(QByteArrayView json)
{
    constexpr std::string_view Form = "\"dddd-dd-ddTdd:dd:dd.dddZ\"";
    if (json.size() != qsizetype(Form.size()))
        return false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (Form[size_t(i)] == 'd' ? (c < '0' || c > '9') : c != Form[size_t(i)])
            return false;
    }
    const auto number = [&json](qsizetype at, qsizetype digits) {
        int n = 0;
        for (qsizetype i = at; i < at + digits; ++i)
            n = n * 10 + (json[i] - '0');
        return n;
    };
    const int year = number(1, 4);
    const int month = number(6, 2);
    const int day = number(9, 2);
    if (year < 1000 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > Days[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    return number(12, 2) <= 23 && number(15, 2) <= 59 && number(18, 2) <= 59;
}

// A store's rows grouped by the members (see StoredRowGroups), and its first rows' texts, in one
// read transaction. SQLite reads the members of each row from one parse of its JSON, and a row
// that is no JSON fails the statement; the rows are grouped here as they come, which costs less
// than SQLite sorting them to group.
std::optional<StoredRowGroups> storeRowGroups(sqlite3* db, const QByteArray& store,
                                              const QList<StoredRowGroups::Member>& members, qsizetype first)
{
    StoredRowGroups read;
    sqlite3_stmt* statement = nullptr;
    const auto bind = [&statement](int at, const QByteArray& text) {
        return sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_STATIC) ==
               SQLITE_OK;
    };
    const auto run = [&](const QByteArray& sql, const auto& bound, const auto& row) {
        bool ok =
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK &&
            bound();
        int step = SQLITE_ROW;
        while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
            row();
        ok = ok && step == SQLITE_DONE;
        if (!ok)
            qCInfo(lcPrefs) << "Stored rows not counted here:" << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        statement = nullptr;
        return ok;
    };
    // A JSON text is an object when it starts with a brace.
    // The rows after the first ones (?2: the last first one's position).
    QByteArray sql = "SELECT json GLOB '{*' OR substr(ltrim(json, char(32, 9, 10, 13)), 1, 1) = '{'";
    QList<QByteArray> paths;
    for (qsizetype m = 0; m < members.size(); ++m) {
        sql += ", json -> ?" + QByteArray::number(m + 3);
        paths.append("$.\"" + members[m].key + '"');
    }
    sql += " FROM store_rows WHERE store = ?1 AND position > ?2";
    qint64 after = std::numeric_limits<qint64>::min();
    const auto bound = [&] {
        bool ok = bind(1, store) && sqlite3_bind_int64(statement, 2, after) == SQLITE_OK;
        for (qsizetype m = 0; ok && m < members.size(); ++m)
            ok = bind(int(m + 3), paths[m]);
        return ok;
    };
    // Each group by a key of its rows' kind and members: a member missing, its span of times, or
    // its JSON text.
    QHash<QByteArray, qsizetype> groupOf;
    QByteArray key;
    const auto row = [&] {
        key.resize(0);
        const bool object = sqlite3_column_int(statement, 0) != 0;
        key.append(object ? 'o' : '-');
        for (int m = 0; m < int(members.size()); ++m) {
            const int column = m + 1;
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                key.append('\0');
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            const QByteArrayView json(text, sqlite3_column_bytes(statement, column));
            const QList<QByteArray>& bounds = members[m].bounds;
            if (!bounds.isEmpty() && storedUtcTime(json)) {
                const QByteArrayView time = json.sliced(1, json.size() - 2);
                const auto after =
                    std::count_if(bounds.cbegin(), bounds.cend(),
                                  [&time](const QByteArray& b) { return time.compare(b) >= 0; });
                key.append('\1').append(char(after));
                continue;
            }
            const qint32 size = qint32(json.size());
            key.append('\2').append(reinterpret_cast<const char*>(&size), sizeof size).append(json);
        }
        if (const auto known = groupOf.constFind(key); known != groupOf.constEnd()) {
            ++read.groups[*known].rows;
            return;
        }
        StoredRowGroups::Group g;
        g.object = object;
        for (int m = 1; m <= int(members.size()); ++m)
            g.values.append(sqlite3_column_type(statement, m) == SQLITE_NULL
                                ? std::nullopt
                                : std::optional<QByteArray>(bytesAt(statement, m)));
        g.rows = 1;
        groupOf.insert(key, read.groups.size());
        read.groups.append(std::move(g));
    };
    const auto firstBound = [&] {
        return bind(1, store) && sqlite3_bind_int64(statement, 2, first) == SQLITE_OK;
    };
    const auto firstRow = [&] {
        read.first.append(bytesAt(statement, 0));
        after = sqlite3_column_int64(statement, 1);
    };
    const auto nothing = [] { return true; };
    const auto none = [] {};
    // One snapshot for both reads: the first rows are those of the list counted.
    if (!run("BEGIN", nothing, none))
        return std::nullopt;
    const bool ok = (first <= 0 || run("SELECT json, position FROM store_rows WHERE store = ?1 ORDER BY "
                                       "position LIMIT ?2",
                                       firstBound, firstRow)) &&
                    run(sql, bound, row);
    run("COMMIT", nothing, none);
    if (!ok)
        return std::nullopt;
    return read;
}

// What `read` gives on a connection of its own to the file, opened for it on this thread (none
// when it cannot be opened).
template <typename Read>
auto onConnectionOfItsOwn(const QByteArray& path, const Read& read) -> decltype(read(nullptr))
{
    sqlite3* db = nullptr;
    // Read and write, never created: a reader of a file in WAL mode takes part in its index.
    const int opened =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const auto close = qScopeGuard([db] { sqlite3_close(db); });
    if (opened != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(db, 5000);
    return read(db);
}
} // namespace

struct PreferencesStore::Statements {
    explicit Statements(const QSqlDatabase& db)
        : begin(db), commit(db), rollback(db), upsert(db), remove(db), clearRows(db), removeRow(db)
    {
    }
    bool prepare()
    {
        return begin.prepare(QStringLiteral("BEGIN")) && commit.prepare(QStringLiteral("COMMIT")) &&
               rollback.prepare(QStringLiteral("ROLLBACK")) &&
               upsert.prepare(QStringLiteral(
                   "INSERT INTO prefs(key, type, value) VALUES(?, ?, ?) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value")) &&
               remove.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?")) &&
               clearRows.prepare(QStringLiteral("DELETE FROM store_rows WHERE store = ?")) &&
               removeRow.prepare(QStringLiteral("DELETE FROM store_rows WHERE store = ? AND position = ?"));
    }
    QSqlQuery begin, commit, rollback, upsert, remove, clearRows, removeRow;
};

PreferencesStore::PreferencesStore(const QString& filePath)
    : m_filePath(filePath), m_file(filePath),
      m_connection(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (openFile() && loadAll()) {
        m_open = true;
        return;
    }
    // The file is corrupt or not a store: keep it for inspection and start afresh.
    closeDb();
    if (QFileInfo::exists(filePath))
        setAside();
    m_open = openFile() && loadAll();
    if (!m_open)
        qCWarning(lcPrefs) << "Preferences store could not be opened at" << filePath
                           << "; preferences are kept in memory only";
    else if (!m_setAsidePath.isEmpty())
        qCWarning(lcPrefs) << "Preferences store could not be read; set aside as" << m_setAsidePath
                           << "and started a fresh one";
}

void PreferencesStore::setAside()
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    if (!QFile::rename(m_filePath, target))
        return;
    m_setAsidePath = target;
    // Their pages belong to the file set aside; a fresh store must not replay them.
    QFile::remove(m_filePath + QStringLiteral("-wal"));
    QFile::remove(m_filePath + QStringLiteral("-shm"));
}

PreferencesStore::~PreferencesStore()
{
    closeDb();
}

void PreferencesStore::closeDb()
{
    m_sql.reset();
    if (QSqlDatabase::contains(m_connection)) {
        {
            auto db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool PreferencesStore::openFile()
{
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_filePath);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // quick_check reads every page, so a damaged file fails here instead of on a later read.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
        q.value(0).toString() != QLatin1String("ok"))
        return false;
    q.finish();
    if (!RecordFile::useLog(db).isEmpty())
        return false;
    // One b-tree ordered by (store, position): a list reads in order, and a record's write
    // changes the page it is on.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prefs ("
                               "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value BLOB)")) ||
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS store_rows (store TEXT NOT NULL, "
                               "position INTEGER NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL, "
                               "PRIMARY KEY (store, position)) WITHOUT ROWID")))
        return false;
    m_sql = std::make_unique<Statements>(db);
    return m_sql->prepare();
}

bool PreferencesStore::loadAll()
{
    m_cache.clear();
    return readRows(RecordFile::handleOf(QSqlDatabase::database(m_connection, false)),
                    "SELECT key, type, value FROM prefs", nullptr, [this](sqlite3_stmt* q) {
                        const auto type = static_cast<Type>(sqlite3_column_int(q, 1));
                        const QString raw = textAt(q, 2);
                        QVariant value;
                        switch (type) {
                        case Type::String:
                            value = raw;
                            break;
                        case Type::StringList:
                            value = decodeList(raw);
                            break;
                        case Type::Bool:
                            value = raw == QLatin1String("1");
                            break;
                        case Type::Int:
                            value = raw.toLongLong();
                            break;
                        default:
                            return;
                        }
                        m_cache.insert(textAt(q, 0), Entry{type, value});
                    });
}

template <typename Work> bool PreferencesStore::transact(Sync sync, const Work& work)
{
    if (m_groupDepth > 0)
        return groupWrite(work(), sync);
    bool ok = m_sql->begin.exec();
    ok = ok && work();
    if (ok && !m_sql->commit.exec()) {
        qCWarning(lcPrefs) << "Preferences transaction failed:" << m_sql->commit.lastError().text();
        ok = false;
    }
    if (!ok) {
        m_sql->rollback.exec();
        return false;
    }
    return sync == Sync::Normal || m_file.flushLog();
}

bool PreferencesStore::beginGroup(Sync sync)
{
    if (m_groupDepth++ == 0 && m_open) {
        m_groupFailed = false;
        m_groupDurable = false;
        m_groupWrote = false;
        m_groupTransaction = m_sql->begin.exec();
    }
    m_groupDurable = m_groupDurable || sync == Sync::Durable;
    return !m_open || m_groupTransaction;
}

bool PreferencesStore::groupWrite(bool ok, Sync sync)
{
    if (!ok)
        m_groupFailed = true;
    else
        m_groupWrote = true;
    m_groupDurable = m_groupDurable || (ok && sync == Sync::Durable);
    return ok;
}

bool PreferencesStore::endGroup(bool undo)
{
    m_groupFailed = m_groupFailed || undo;
    if (--m_groupDepth > 0 || !m_open)
        return m_open && !m_groupFailed; // a spoiled inner group is undone with the outermost
    bool ok = m_groupTransaction && !m_groupFailed;
    if (ok && !m_sql->commit.exec()) {
        qCWarning(lcPrefs) << "Preferences write group failed:" << m_sql->commit.lastError().text();
        ok = false;
    }
    if (!ok && m_groupTransaction) {
        m_sql->rollback.exec();
        // What the cache and the cached rows hold was undone with it.
        loadAll();
        ++m_rowsGeneration;
    }
    m_groupTransaction = false;
    // Committed but maybe not on the disk: reported as failed, as the save is not durable.
    return ok && (!m_groupDurable || !m_groupWrote || m_file.flushLog());
}

PreferencesStore::WriteGroup::WriteGroup(PreferencesStore& prefs, Sync sync)
    : m_prefs(&prefs), m_exceptions(std::uncaught_exceptions())
{
    m_prefs->beginGroup(sync);
}

PreferencesStore::WriteGroup::~WriteGroup()
{
    if (m_open)
        m_prefs->endGroup(std::uncaught_exceptions() > m_exceptions);
}

bool PreferencesStore::WriteGroup::commit()
{
    if (!m_open)
        return true;
    m_open = false;
    return m_prefs->endGroup(false);
}

std::optional<QList<StoredRow>> PreferencesStore::rows(const QString& store) const
{
    if (!m_open)
        return QList<StoredRow>();
    std::optional<QList<StoredRow>> rows =
        storeRows(RecordFile::handleOf(QSqlDatabase::database(m_connection, false)), store.toUtf8());
    if (!rows)
        qCWarning(lcPrefs) << "Stored rows unreadable for" << store;
    return rows;
}

PreferencesStore::RowsReader PreferencesStore::rowsReader(const QString& store) const
{
    if (!m_open || m_groupDepth > 0)
        return {};
    return [path = m_filePath.toUtf8(), storeText = store.toUtf8()] {
        return onConnectionOfItsOwn(path, [&storeText](sqlite3* db) { return storeRows(db, storeText); });
    };
}

PreferencesStore::RowsCounter PreferencesStore::rowsCounter(const QString& store,
                                                            const QList<StoredRowGroups::Member>& members,
                                                            qsizetype first) const
{
    if (!m_open || m_groupDepth > 0)
        return {};
    return [path = m_filePath.toUtf8(), storeText = store.toUtf8(), members, first] {
        return onConnectionOfItsOwn(
            path, [&](sqlite3* db) { return storeRowGroups(db, storeText, members, first); });
    };
}

bool PreferencesStore::changeRows(const QString& store, const StoredRowChange& change)
{
    if (!m_open)
        return false;
    ++m_rowsChanges[store];
    const bool ok = transact(Sync::Durable, [&]() {
        Statements& sql = *m_sql;
        if (change.clear) {
            sql.clearRows.bindValue(0, store);
            if (!sql.clearRows.exec())
                return false;
        }
        for (const qint64 position : change.removed) {
            sql.removeRow.bindValue(0, store);
            sql.removeRow.bindValue(1, position);
            if (!sql.removeRow.exec())
                return false;
        }
        if (!change.put.isEmpty()) {
            sqlite3* db = RecordFile::handleOf(QSqlDatabase::database(m_connection, false));
            if (db == nullptr || !putRows(db, store, change.put))
                return false;
        }
        if (change.dropPreferenceKey) {
            sql.remove.bindValue(0, store);
            if (!sql.remove.exec())
                return false;
        }
        return true;
    });
    if (!ok) {
        qCWarning(lcPrefs) << "Stored rows write failed for" << store;
        ++m_rowsGeneration;
        return false;
    }
    if (change.dropPreferenceKey)
        m_cache.remove(store);
    return true;
}

bool PreferencesStore::write(const QString& key, Type type, const QVariant& value, Sync sync)
{
    QString raw;
    switch (type) {
    case Type::String:
        raw = value.toString();
        break;
    case Type::StringList:
        raw = encodeList(value.toStringList());
        break;
    case Type::Bool:
        raw = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Type::Int:
        raw = QString::number(value.toLongLong());
        break;
    }
    if (m_open) {
        const auto upsert = [&]() {
            QSqlQuery& q = m_sql->upsert;
            q.bindValue(0, key);
            q.bindValue(1, static_cast<int>(type));
            q.bindValue(2, raw);
            if (q.exec())
                return true;
            qCWarning(lcPrefs) << "Preferences write failed for" << key << q.lastError().text();
            return false;
        };
        // A lone statement commits by itself; a durable one is flushed after it.
        bool ok = upsert();
        if (m_groupDepth > 0)
            groupWrite(ok, sync);
        else if (ok && sync == Sync::Durable)
            ok = m_file.flushLog();
        if (!ok)
            return false;
    }
    m_cache.insert(key, Entry{type, value});
    return m_open;
}

const PreferencesStore::Entry* PreferencesStore::find(const QString& key, Type type) const
{
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd() || it->type != type)
        return nullptr;
    return &*it;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    if (auto e = find(key, Type::String))
        return e->value.toString();
    return std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    if (auto e = find(key, Type::StringList))
        return e->value.toStringList();
    return std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    if (auto e = find(key, Type::Bool))
        return e->value.toBool();
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    if (auto e = find(key, Type::Int))
        return e->value.toLongLong();
    return std::nullopt;
}

QString PreferencesStore::stringOr(const QString& key, const QString& fallback) const
{
    return getString(key).value_or(fallback);
}

bool PreferencesStore::boolOr(const QString& key, bool fallback) const
{
    return getBool(key).value_or(fallback);
}

bool PreferencesStore::contains(const QString& key) const
{
    return m_cache.contains(key);
}

QStringList PreferencesStore::keys() const
{
    return m_cache.keys();
}

bool PreferencesStore::setString(const QString& key, const QString& value, Sync sync)
{
    return write(key, Type::String, value, sync);
}

bool PreferencesStore::setStringList(const QString& key, const QStringList& value, Sync sync)
{
    return write(key, Type::StringList, value, sync);
}

bool PreferencesStore::setBool(const QString& key, bool value)
{
    return write(key, Type::Bool, value);
}

bool PreferencesStore::setInt(const QString& key, qint64 value)
{
    return write(key, Type::Int, value);
}

bool PreferencesStore::remove(const QString& key)
{
    if (m_open) {
        QSqlQuery& q = m_sql->remove;
        q.bindValue(0, key);
        const bool ok = q.exec();
        if (m_groupDepth > 0)
            groupWrite(ok, Sync::Normal);
        if (!ok) {
            qCWarning(lcPrefs) << "Preferences remove failed for" << key << q.lastError().text();
            return false;
        }
    }
    m_cache.remove(key);
    return m_open;
}
