#include "database.h"

#include "caller.h"
#include "server_config.h"

#include <QAtomicInteger>
#include <QJsonDocument>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Type oids of pg_type that come back as something other than text.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

QAtomicInteger<quint64> nextDatabaseId{1};
QAtomicInteger<quint64> nextConnectionId{1};

PgError connectionError(const QString& text)
{
    return PgError{QStringLiteral("08000"), text.trimmed(), {}, {}};
}

// What a client hears of a database that is away: that it is, nothing of the host (libpq names the
// socket's path or the address it tried). The server's log keeps the whole text, once a change.
PgError withoutHostDetails(const PgError& error)
{
    static const QString unavailable = QStringLiteral("The database is unavailable");
    static QMutex lock;
    static QString logged;
    if (error.message != unavailable) {
        QMutexLocker locker(&lock);
        if (error.message != logged) {
            logged = error.message;
            const QByteArray line = "database unavailable (" + error.code.toUtf8() +
                                    "): " + error.message.toUtf8().replace('\n', ' ') + '\n';
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
        }
    }
    return PgError{error.code, unavailable, {}, {}};
}

QString field(const PGresult* result, int code)
{
    const char* value = PQresultErrorField(result, code);
    return value ? QString::fromUtf8(value) : QString();
}

QVariant cellValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType(QMetaType::QString));
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case kBool:
        return QVariant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(QByteArray(text).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray(text).toDouble());
    default:
        return QVariant(QString::fromUtf8(text, PQgetlength(result, row, column)));
    }
}

QByteArray paramText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return value.toString().toUtf8();
}

} // namespace

// One thread's connection of one Database.
struct Database::Connection {
    QString name;
    QSqlDatabase db;
    bool inTransaction = false;
    bool outage = false; // a statement found the database unreachable
    // Statements prepared on this connection, by their text: the same few statements serve every
    // request, and PostgreSQL then parses and analyses each once. Gone with the connection.
    QHash<QString, QByteArray> prepared;
    quint64 preparedCount = 0;
    static constexpr qsizetype kMaxPrepared = 256; // later texts run unnamed

    void forgetPrepared()
    {
        prepared.clear();
        if (db.isOpen() && pg() && PQstatus(pg()) == CONNECTION_OK)
            PQclear(PQexec(pg(), "DEALLOCATE ALL"));
    }

    explicit Connection(QString n, QSqlDatabase d) : name(std::move(n)), db(std::move(d)) {}
    ~Connection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    PGconn* pg() const
    {
        const QVariant handle = db.driver()->handle();
        // The driver registers the handle under the struct's own name or its typedef.
        if (!handle.isValid() ||
            (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
            return nullptr;
        return *static_cast<PGconn* const*>(handle.constData());
    }
};

namespace {

// Connections of the calling thread, by Database id; closed when the thread ends.
std::map<quint64, std::unique_ptr<Database::Connection>>& threadConnections()
{
    thread_local std::map<quint64, std::unique_ptr<Database::Connection>> connections;
    return connections;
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

QByteArray numberedPlaceholders(const QString& sql)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int number = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            const qsizetype end = in.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? in.size() - 1 : end;
            out += in.mid(i, stop - i + 1);
            i = stop;
        } else if (c == '$' && i + 1 < in.size() && (in[i + 1] == '$' || QChar::isLetter(uchar(in[i + 1])))) {
            const qsizetype tagEnd = in.indexOf('$', i + 1);
            const QByteArray tag = tagEnd < 0 ? QByteArray() : in.mid(i, tagEnd - i + 1);
            const qsizetype close = tag.isEmpty() ? -1 : in.indexOf(tag, tagEnd + 1);
            const qsizetype stop = close < 0 ? i : close + tag.size() - 1;
            out += in.mid(i, stop - i + 1);
            i = stop;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++number);
        } else {
            out += c;
        }
    }
    return out;
}

Database::Database(const ServerConfig& config, QString connectionName)
    : m_id(nextDatabaseId.fetchAndAddRelaxed(1)), m_name(std::move(connectionName)), m_host(config.pgHost),
      m_port(config.pgPort), m_database(config.pgDatabase), m_user(config.pgUser)
{
}

Database::~Database()
{
    threadConnections().erase(m_id);
}

Database::Connection& Database::connection() const
{
    auto& connections = threadConnections();
    auto it = connections.find(m_id);
    if (it != connections.end())
        return *it->second;
    const QString name = QStringLiteral("%1-%2").arg(m_name).arg(nextConnectionId.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=workspace-server"));
    return *connections.emplace(m_id, std::make_unique<Connection>(name, db)).first->second;
}

bool Database::open(QString* error)
{
    Connection& c = connection();
    QSqlDatabase db = c.db;
    if (!db.isOpen()) {
        c.prepared.clear();
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
    }
    const SqlResult r = exec(QStringLiteral("SET TIME ZONE 'UTC'"));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    return true;
}

QSqlDatabase Database::handle() const
{
    return connection().db;
}

bool Database::inTransaction() const
{
    return connection().inTransaction;
}

bool Database::takeOutage()
{
    return std::exchange(connection().outage, false);
}

SqlResult Database::exec(const QString& sql, const QVariantList& params)
{
    Connection& c = connection();
    return execute(c, {Statement{sql, params}}, !c.inTransaction, !c.inTransaction);
}

SqlResult Database::execBatch(const QList<Statement>& statements, bool begin, bool commit)
{
    Connection& c = connection();
    if (begin == c.inTransaction) {
        SqlResult r;
        r.ok = false;
        r.error = begin ? PgError{QStringLiteral("25001"), QStringLiteral("a transaction is open"), {}, {}}
                        : PgError{QStringLiteral("25P01"), QStringLiteral("no transaction"), {}, {}};
        return r;
    }
    QList<Statement> all;
    all.reserve(statements.size() + 2);
    if (begin)
        all.append(Statement{QStringLiteral("BEGIN"), {}});
    all.append(statements);
    if (commit)
        all.append(Statement{QStringLiteral("COMMIT"), {}});
    // Counted as open from the start, so that a failure on the way rolls it back. One that opens
    // its transaction may find a new connection first, and run again on one only while nothing
    // of it can have been committed.
    c.inTransaction = true;
    SqlResult r = execute(c, all, begin, begin && !commit, begin ? statements.size() : statements.size() - 1);
    if (commit)
        c.inTransaction = false;
    return r;
}

SqlResult Database::execute(Connection& c, const QList<Statement>& statements, bool mayConnect,
                            bool mayRunAgain, qsizetype wanted)
{
    const bool wasInTransaction = c.inTransaction;
    SqlResult result = run(c, statements, mayConnect, wanted);
    // A table changed under a prepared statement so that its rows look different: its plan is
    // dropped and, when the statements began their own transaction (so nothing of them is left),
    // they run again at once.
    if (!result.ok && result.error.code == QLatin1String("0A000") &&
        result.error.message.startsWith(QLatin1String("cached plan must not change result type"))) {
        c.forgetPrepared();
        if (mayConnect) {
            c.inTransaction = wasInTransaction;
            result = run(c, statements, mayConnect, wanted);
        }
    }
    if (result.ok || !result.error.isUnavailable())
        return result;
    // The connection is gone (a database restart): closed now, so that the next statement connects
    // again. One that met it outside a transaction (or a batch that opens one and commits
    // nothing) runs again at once; inside one, the transaction's work is lost and it fails.
    c.db.close();
    c.prepared.clear();
    if (mayRunAgain) {
        c.inTransaction = wasInTransaction;
        result = run(c, statements, true, wanted);
    }
    c.outage = c.outage || (!result.ok && result.error.isUnavailable());
    if (!result.ok && result.error.isUnavailable())
        result.error = withoutHostDetails(result.error);
    return result;
}

namespace {

struct BoundParams {
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;

    explicit BoundParams(const QVariantList& params)
    {
        values.reserve(size_t(params.size()));
        for (const QVariant& p : params) {
            values.push_back(p.isNull() ? QByteArray() : paramText(p));
            pointers.push_back(p.isNull() ? nullptr : values.back().constData());
        }
    }
    int count() const { return int(pointers.size()); }
    const char* const* data() const { return pointers.data(); }
};

PgError statementError(PGresult* res, PGconn* pg)
{
    PgError error;
    if (res && !field(res, PG_DIAG_SQLSTATE).isEmpty()) {
        error = PgError{field(res, PG_DIAG_SQLSTATE), field(res, PG_DIAG_MESSAGE_PRIMARY),
                        field(res, PG_DIAG_MESSAGE_DETAIL), field(res, PG_DIAG_MESSAGE_HINT)};
    } else {
        error = connectionError(QString::fromUtf8(PQerrorMessage(pg)));
    }
    if (PQstatus(pg) == CONNECTION_BAD && !error.isUnavailable())
        error.code = QStringLiteral("08000");
    return error;
}

void takeRows(PGresult* res, SqlResult& result)
{
    const char* affected = PQcmdTuples(res);
    result.affected = affected && *affected ? QByteArray(affected).toInt() : -1;
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        return;
    const int rows = PQntuples(res);
    const int columns = PQnfields(res);
    result.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int col = 0; col < columns; ++col)
            row.append(cellValue(res, r, col));
        result.rows.append(row);
    }
}

bool succeeded(const PGresult* res)
{
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Sends every statement, then reads every answer: the database has them all before it answers
// the first. A statement seen for the first time on the connection is prepared in the same
// pipeline. After a failure it skips the rest. The result of statement `wanted`, or the failure.
SqlResult runPipeline(Database::Connection& c, const QList<Database::Statement>& statements, qsizetype wanted)
{
    PGconn* pg = c.pg();
    SqlResult result;
    auto fail = [&](PgError error) {
        result = SqlResult{};
        result.ok = false;
        result.error = std::move(error);
    };
    if (!PQenterPipelineMode(pg)) {
        fail(connectionError(QString::fromUtf8(PQerrorMessage(pg))));
        return result;
    }
    // What each answer in the pipeline belongs to: statement `index`, or its preparation.
    struct Answer {
        qsizetype index;
        bool preparation;
        QByteArray name;
    };
    std::vector<Answer> answers;
    answers.reserve(size_t(statements.size()) * 2);
    bool allSent = true;
    for (qsizetype i = 0; i < statements.size() && allSent; ++i) {
        const Database::Statement& s = statements[i];
        const BoundParams params(s.params);
        QByteArray name = c.prepared.value(s.sql);
        if (name.isEmpty() && c.prepared.size() < Database::Connection::kMaxPrepared) {
            name = "ws_" + QByteArray::number(++c.preparedCount);
            if (!PQsendPrepare(pg, name.constData(), numberedPlaceholders(s.sql).constData(), 0, nullptr)) {
                allSent = false;
                break;
            }
            answers.push_back({i, true, name});
        }
        allSent = name.isEmpty()
                      ? PQsendQueryParams(pg, numberedPlaceholders(s.sql).constData(), params.count(),
                                          nullptr, params.data(), nullptr, nullptr, 0)
                      : PQsendQueryPrepared(pg, name.constData(), params.count(), params.data(), nullptr,
                                            nullptr, 0);
        if (allSent)
            answers.push_back({i, false, {}});
    }
    if (!allSent || !PQpipelineSync(pg)) {
        // Half a pipeline cannot be read back: reported as a lost connection, which is closed.
        fail(connectionError(QString::fromUtf8(PQerrorMessage(pg))));
        return result;
    }
    bool failed = false;
    for (const Answer& a : answers) {
        PGresult* res = PQgetResult(pg);
        if (!res) {
            if (!failed)
                fail(connectionError(QString::fromUtf8(PQerrorMessage(pg))));
            failed = true;
            break;
        }
        if (!failed && !succeeded(res)) {
            fail(statementError(res, pg));
            failed = true;
        } else if (!failed && a.preparation) {
            // Prepared statements outlive a transaction that rolls back.
            c.prepared.insert(statements[a.index].sql, a.name);
        } else if (!failed && a.index == wanted) {
            result = SqlResult{};
            takeRows(res, result);
        }
        PQclear(res);
        // The end of this answer's results.
        while (PGresult* extra = PQgetResult(pg))
            PQclear(extra);
        if (PQstatus(pg) == CONNECTION_BAD)
            break;
    }
    if (PQstatus(pg) == CONNECTION_OK) {
        // The synchronization point ends the pipeline.
        while (PGresult* res = PQgetResult(pg)) {
            const ExecStatusType status = PQresultStatus(res);
            PQclear(res);
            if (status == PGRES_PIPELINE_SYNC)
                break;
        }
        PQexitPipelineMode(pg);
    }
    if (!failed && PQstatus(pg) == CONNECTION_BAD)
        fail(connectionError(QString::fromUtf8(PQerrorMessage(pg))));
    if (!result.ok && PQstatus(pg) == CONNECTION_BAD && !result.error.isUnavailable())
        result.error.code = QStringLiteral("08000");
    return result;
}

} // namespace

SqlResult Database::run(Connection& c, const QList<Statement>& statements, bool mayConnect, qsizetype wanted)
{
    SqlResult result = send(c, statements, mayConnect, wanted);
    // Whatever failed, the transaction ends here: rolled back if the connection still stands, gone
    // with it if not. Left counted as open, it would refuse every later transaction of the thread.
    if (!result.ok && c.inTransaction) {
        c.inTransaction = false;
        PGconn* pg = c.db.isOpen() ? c.pg() : nullptr;
        if (pg && PQstatus(pg) == CONNECTION_OK)
            PQclear(PQexec(pg, "ROLLBACK"));
    }
    return result;
}

SqlResult Database::send(Connection& c, const QList<Statement>& statements, bool mayConnect, qsizetype wanted)
{
    SqlResult result;
    QSqlDatabase& db = c.db;
    // A connection found broken between transactions is made again. Inside a transaction (or for
    // its COMMIT) a new connection would run the statement outside the lost transaction.
    if (mayConnect && db.isOpen() && (!c.pg() || PQstatus(c.pg()) == CONNECTION_BAD))
        db.close();
    if (!db.isOpen()) {
        if (!mayConnect) {
            result.ok = false;
            result.error = connectionError(QStringLiteral("the connection was lost"));
            return result;
        }
        c.prepared.clear();
        if (!db.open()) {
            result.ok = false;
            result.error = connectionError(db.lastError().text());
            return result;
        }
        PQclear(PQexec(c.pg(), "SET TIME ZONE 'UTC'"));
    }
    PGconn* pg = c.pg();
    if (!pg) {
        result.ok = false;
        result.error = connectionError(QStringLiteral("no connection"));
        return result;
    }
    result = runPipeline(c, statements, wanted < 0 ? statements.size() - 1 : wanted);
    // The driver looks for notifications that arrived during its own statements, not during these:
    // have it look now, or one read off the socket here would wait for the next.
    if (!db.driver()->subscribedToNotifications().isEmpty())
        QMetaObject::invokeMethod(db.driver(), "_q_handleNotification", Qt::QueuedConnection);
    return result;
}

bool Database::begin(PgError* error)
{
    const SqlResult r = exec(QStringLiteral("BEGIN"));
    if (!r.ok && error)
        *error = r.error;
    connection().inTransaction = r.ok;
    return r.ok;
}

bool Database::commit(PgError* error)
{
    Connection& c = connection();
    if (!c.inTransaction)
        return false;
    c.inTransaction = false;
    // Never run again on a new connection: that would "commit" nothing and report success.
    const SqlResult r = execute(c, {Statement{QStringLiteral("COMMIT"), {}}}, false, false);
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

void Database::rollback()
{
    Connection& c = connection();
    if (!c.inTransaction)
        return;
    c.inTransaction = false;
    PGconn* pg = c.pg();
    if (pg && PQstatus(pg) == CONNECTION_OK)
        PQclear(PQexec(pg, "ROLLBACK"));
}

Transaction::Transaction(Database& db, DbRole role, const QJsonObject& claims)
    : m_db(db), m_role(role),
      m_claimsText(QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact)))
{
}

Transaction::Transaction(Database& db, const Caller& caller)
    : m_db(db), m_role(caller.role),
      m_claimsText(caller.claimsText.isEmpty()
                       ? QString::fromUtf8(QJsonDocument(caller.claims).toJson(QJsonDocument::Compact))
                       : caller.claimsText)
{
}

Transaction::~Transaction()
{
    rollback();
}

Database::Statement Transaction::setup() const
{
    if (m_role == DbRole::Owner)
        return {QStringLiteral("SELECT set_config('request.jwt.claims', ?, true), "
                               "set_config('statement_timeout', '15000', true)"),
                {m_claimsText}};
    return {QStringLiteral("SELECT set_config('role', ?, true), "
                           "set_config('request.jwt.claims', ?, true), "
                           "set_config('statement_timeout', '15000', true)"),
            {QString::fromLatin1(roleName(m_role)), m_claimsText}};
}

SqlResult Transaction::run(const QString& sql, const QVariantList& params, bool commit)
{
    if (m_state == State::NotStarted) {
        const SqlResult r = m_db.execBatch({setup(), Database::Statement{sql, params}}, true, commit);
        m_state = r.ok && !commit ? State::Open : State::Ended;
        if (!r.ok)
            m_error = r.error;
        return r;
    }
    if (m_state == State::Ended || !m_db.inTransaction()) {
        m_state = State::Ended;
        SqlResult r;
        r.ok = false;
        r.error = m_error.isSet()
                      ? m_error
                      : PgError{QStringLiteral("25P01"), QStringLiteral("no transaction"), {}, {}};
        return r;
    }
    if (!commit)
        return m_db.exec(sql, params);
    m_state = State::Ended;
    return m_db.execBatch({Database::Statement{sql, params}}, false, true);
}

SqlResult Transaction::exec(const QString& sql, const QVariantList& params)
{
    return run(sql, params, false);
}

SqlResult Transaction::execAndCommit(const QString& sql, const QVariantList& params)
{
    return run(sql, params, true);
}

bool Transaction::commit(PgError* error)
{
    // Nothing was run: nothing to commit.
    if (m_state == State::NotStarted) {
        m_state = State::Ended;
        return true;
    }
    if (m_state == State::Ended) {
        if (error)
            *error = PgError{QStringLiteral("25P01"), QStringLiteral("no transaction"), {}, {}};
        return false;
    }
    m_state = State::Ended;
    return m_db.commit(error);
}

void Transaction::rollback()
{
    if (m_state == State::Open)
        m_db.rollback();
    m_state = State::Ended;
}
