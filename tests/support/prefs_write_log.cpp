/*
 * Records and blocks writes to an SQLite preferences file from inside the file itself. The
 * constructor opens its own connection and adds triggers that belong to the database, so they fire
 * for writes made through other connections too. The logging triggers add rows to test_write_log,
 * which entries() reads back in order; the refusing ones come from refuseWhen() and stay until
 * allowWrites() drops them by name.
 */
#include "support/prefs_write_log.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

PrefsWriteLog::PrefsWriteLog(const QString& prefsFile)
    : m_connection(QStringLiteral("prefs-write-log-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The UUID in the name keeps this connection apart from others in the process: addDatabase()
    // replaces a connection whose name is already in use.
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(prefsFile);
    if (!db.open())
        throw std::runtime_error("cannot open " + prefsFile.toStdString());
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS test_write_log ("
                        "seq INTEGER PRIMARY KEY AUTOINCREMENT, entry TEXT NOT NULL)"));
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_insert AFTER INSERT ON prefs BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('set ' || NEW.key); END"));
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_update AFTER UPDATE ON prefs BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('set ' || NEW.key); END"));
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_delete AFTER DELETE ON prefs BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('remove ' || OLD.key); END"));
}

PrefsWriteLog::~PrefsWriteLog()
{
    {
        // The handle must be gone before removeDatabase(), hence the inner block; false keeps
        // database() from opening a closed connection.
        auto db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void PrefsWriteLog::exec(const QString& sql) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(sql))
        throw std::runtime_error("write log: " + q.lastError().text().toStdString());
}

QStringList PrefsWriteLog::entries() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT entry FROM test_write_log ORDER BY seq")))
        throw std::runtime_error("write log: " + q.lastError().text().toStdString());
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

void PrefsWriteLog::clear()
{
    exec(QStringLiteral("DELETE FROM test_write_log"));
}

void PrefsWriteLog::refuseWrites()
{
    const QStringList events = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    refuseWhen(QStringLiteral("prefs"), events, {});
    refuseWhen(QStringLiteral("store_rows"), events, {});
}

namespace {
QString sqlText(QString text)
{
    // Trigger text takes no bound parameters, so values go in as literals with each quote doubled:
    // it's becomes 'it''s'.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}
} // namespace

void PrefsWriteLog::refuseKeysEndingWith(const QString& suffix)
{
    const QString length = QString::number(suffix.size());
    // For the suffix .url the condition reads substr(NEW.key, -4) = '.url', true for vtl.saas.url.
    // A deletion has only an OLD row, so it needs a trigger of its own.
    refuseWhen(QStringLiteral("prefs"), {QStringLiteral("INSERT"), QStringLiteral("UPDATE")},
               QStringLiteral("substr(NEW.key, -%1) = %2").arg(length, sqlText(suffix)));
    refuseWhen(QStringLiteral("prefs"), {QStringLiteral("DELETE")},
               QStringLiteral("substr(OLD.key, -%1) = %2").arg(length, sqlText(suffix)));
}

void PrefsWriteLog::refuseRowsOf(const QString& id)
{
    refuseWhen(QStringLiteral("store_rows"), {QStringLiteral("INSERT"), QStringLiteral("UPDATE")},
               QStringLiteral("NEW.id = ") + sqlText(id));
}

void PrefsWriteLog::refuseWhen(const QString& table, const QStringList& events, const QString& condition)
{
    for (const QString& event : events) {
        // A fresh name for each trigger lets several refusals stand together; Id128 gives bare hex
        // digits, with no hyphen to break the unquoted name.
        const QString name = QStringLiteral("test_refuse_") + QUuid::createUuid().toString(QUuid::Id128);
        // ABORT undoes the whole statement and gives the writer an error, so a refused write
        // leaves no log entry. The four-argument arg() substitutes in one pass, so a %1 within the
        // condition stays as it is.
        exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN "
                            "SELECT RAISE(ABORT, 'refused by the test'); END")
                 .arg(name, event, table,
                      condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition));
        m_refusals.append(name);
    }
}

void PrefsWriteLog::allowWrites()
{
    for (const QString& name : std::as_const(m_refusals))
        exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    m_refusals.clear();
}

void PrefsWriteLog::logRows()
{
    // Shares the table and numbering with the prefs entries, so entries() shows both kinds in the
    // order they happened.
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_row_insert AFTER INSERT ON store_rows BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('row ' || NEW.id); END"));
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_row_update AFTER UPDATE ON store_rows BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('row ' || NEW.id); END"));
    exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_log_row_delete AFTER DELETE ON store_rows BEGIN "
                        "INSERT INTO test_write_log(entry) VALUES ('row gone ' || OLD.id); END"));
}
