#include "database.h"

#include "server_config.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// QPSQL reports "ERROR:  text\nDETAIL:  ...\nHINT:  ...\n(SQLSTATE)"; split it up.
PgError toPgError(const QSqlError& e)
{
    PgError out;
    out.code = e.nativeErrorCode();
    QString text = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
    if (!out.code.isEmpty() && text.endsWith(QStringLiteral("(%1)").arg(out.code)))
        text.chop(out.code.size() + 2);
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        auto after = [&](const char* prefix) { return line.mid(qsizetype(qstrlen(prefix))).trimmed(); };
        if (line.startsWith(QLatin1String("ERROR:")) || line.startsWith(QLatin1String("FATAL:")))
            out.message = after("ERROR:");
        else if (line.startsWith(QLatin1String("DETAIL:")))
            out.details = after("DETAIL:");
        else if (line.startsWith(QLatin1String("HINT:")))
            out.hint = after("HINT:");
        else if (out.message.isEmpty() && !line.isEmpty())
            out.message = line;
    }
    if (out.code.isEmpty())
        out.code = QStringLiteral("08000");
    return out;
}

} // namespace

bool PgError::isUnavailable() const
{
    return code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")) ||
           code.startsWith(QLatin1String("53"));
}

const char* roleName(DbRole role)
{
    switch (role) {
    case DbRole::Anon:
        return "anon";
    case DbRole::Authenticated:
        return "authenticated";
    case DbRole::Service:
        return "service_role";
    case DbRole::Owner:
        return "";
    }
    return "anon";
}

QVariant sqlNull()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlResult::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

Database::Database(const ServerConfig& config, QString connectionName) : m_name(std::move(connectionName))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    db.setHostName(config.pgHost);
    db.setPort(config.pgPort);
    db.setDatabaseName(config.pgDatabase);
    db.setUserName(config.pgUser);
    db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=workspace-server"));
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool Database::open(QString* error)
{
    QSqlDatabase db = handle();
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    const SqlResult r = exec(QStringLiteral("SET TIME ZONE 'UTC'"));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    return true;
}

bool Database::reopen(QSqlDatabase& db)
{
    if (!db.open())
        return false;
    QSqlQuery(db).exec(QStringLiteral("SET TIME ZONE 'UTC'"));
    return true;
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

SqlResult Database::exec(const QString& sql, const QVariantList& params)
{
    const bool inTransaction = m_inTransaction;
    SqlResult result = run(sql, params);
    if (result.ok || !result.error.isUnavailable())
        return result;
    // The connection is gone (a database restart): the next statement connects again. One that
    // met the dead connection outside a transaction runs again at once; inside one, the
    // transaction's work is lost and it fails.
    handle().close();
    if (!inTransaction && !m_retrying) {
        m_retrying = true;
        result = run(sql, params);
        m_retrying = false;
    }
    m_outage = m_outage || (!result.ok && result.error.isUnavailable());
    return result;
}

SqlResult Database::run(const QString& sql, const QVariantList& params)
{
    SqlResult result;
    QSqlDatabase db = handle();
    if (!db.isOpen() && !reopen(db)) {
        result.ok = false;
        result.error = toPgError(db.lastError());
        if (!result.error.isUnavailable())
            result.error.code = QStringLiteral("08001");
        return result;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (params.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant& p : params)
            query.addBindValue(p);
        ok = query.exec();
    }
    if (!ok) {
        result.ok = false;
        result.error = toPgError(query.lastError());
        // End the failed transaction now: the prepared statement is freed when `query` goes,
        // which an aborted transaction would refuse.
        if (m_inTransaction)
            rollback();
        return result;
    }
    result.affected = query.numRowsAffected();
    if (query.isSelect()) {
        const int columns = query.record().count();
        while (query.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(query.value(i));
            result.rows.append(row);
        }
    }
    return result;
}

bool Database::begin(PgError* error)
{
    const SqlResult r = exec(QStringLiteral("BEGIN"));
    if (!r.ok && error)
        *error = r.error;
    m_inTransaction = r.ok;
    return r.ok;
}

bool Database::commit(PgError* error)
{
    if (!m_inTransaction)
        return false;
    // Still marked open while COMMIT runs, so that a lost connection is never retried into a
    // "commit" of nothing.
    const SqlResult r = exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
}

Transaction::Transaction(Database& db, DbRole role, const QJsonObject& claims) : m_db(db)
{
    if (!m_db.begin(&m_error))
        return;
    const QString claimsText = QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    SqlResult r;
    if (role == DbRole::Owner) {
        r = m_db.exec(QStringLiteral("SELECT set_config('request.jwt.claims', ?, true), "
                                     "set_config('statement_timeout', '15000', true)"),
                      {claimsText});
    } else {
        r = m_db.exec(QStringLiteral("SELECT set_config('role', ?, true), "
                                     "set_config('request.jwt.claims', ?, true), "
                                     "set_config('statement_timeout', '15000', true)"),
                      {QString::fromLatin1(roleName(role)), claimsText});
    }
    if (!r.ok)
        m_error = r.error;
}

Transaction::~Transaction()
{
    rollback();
}

SqlResult Transaction::exec(const QString& sql, const QVariantList& params)
{
    if (!m_db.inTransaction()) {
        SqlResult r;
        r.ok = false;
        r.error = m_error.isSet()
                      ? m_error
                      : PgError{QStringLiteral("25P01"), QStringLiteral("no transaction"), {}, {}};
        return r;
    }
    return m_db.exec(sql, params);
}

bool Transaction::commit(PgError* error)
{
    return m_db.commit(error);
}

void Transaction::rollback()
{
    m_db.rollback();
}
