#pragma once

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct Caller;
struct ServerConfig;

// A PostgreSQL error as PostgREST reports it.
struct PgError {
    QString code; // SQLSTATE, e.g. "23505"
    QString message;
    QString details;
    QString hint;
    bool isSet() const { return !code.isEmpty() || !message.isEmpty(); }
    // The database could not be reached or went away: answer 503, never a definitive "not found".
    bool isUnavailable() const;
};

struct SqlResult {
    bool ok = true;
    PgError error;
    QList<QVariantList> rows;
    int affected = -1;

    bool isEmpty() const { return rows.isEmpty(); }
    QVariant value(int row = 0, int column = 0) const;
    QString text(int row = 0, int column = 0) const { return value(row, column).toString(); }
};

// The database role a statement runs as. Owner keeps the server's own login (the auth and
// storage services' private tables); the other three are the request roles.
enum class DbRole { Anon, Authenticated, Service, Owner };

const char* roleName(DbRole role);

// The server's PostgreSQL login. Each thread that uses it gets a connection of its own, made on
// first use and kept for the thread's life, so requests served on a small set of worker threads
// share a small pool of connections and never a transaction.
//
// Values travel as real protocol parameters (never inside the statement text), so a failing
// statement logs only its placeholders, never a password or token. The SQL text is only ever
// built from constants and identifiers checked against the catalogue.
//
// A connection that PostgreSQL dropped (a restart) is made again by the thread's next statement.
// A statement that met the dead connection outside a transaction runs again once; inside one, the
// transaction's work is lost and it fails (a COMMIT is never run again). Either way the thread
// notes the outage, so that the request it serves can answer 503.
class Database {
public:
    Database(const ServerConfig& config, QString connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the calling thread's connection now (later calls open it on demand).
    bool open(QString* error);
    // The calling thread's connection (the realtime listener uses its driver for NOTIFY).
    QSqlDatabase handle() const;
    // "?" placeholders, bound in order.
    SqlResult exec(const QString& sql, const QVariantList& params = {});

    struct Statement {
        QString sql;
        QVariantList params;
    };
    // Statements sent together and answered in one round trip: with `begin` they open a
    // transaction (BEGIN first), with `commit` they end it (COMMIT last). Stops at the first
    // failure, which rolls the transaction back. The result of the last statement, or of the one
    // that failed.
    SqlResult execBatch(const QList<Statement>& statements, bool begin, bool commit);

    bool begin(PgError* error);
    bool commit(PgError* error);
    void rollback();
    bool inTransaction() const;
    // Whether a statement of the calling thread found the database unreachable since the last call.
    bool takeOutage();

    struct Connection;

private:
    Connection& connection() const;
    // The result is statement `wanted`'s (-1: the last one's), or the first failure.
    SqlResult execute(Connection& c, const QList<Statement>& statements, bool mayConnect, bool mayRunAgain,
                      qsizetype wanted = -1);
    // Any failure ends the connection's transaction.
    static SqlResult run(Connection& c, const QList<Statement>& statements, bool mayConnect,
                         qsizetype wanted = -1);
    static SqlResult send(Connection& c, const QList<Statement>& statements, bool mayConnect,
                          qsizetype wanted = -1);

    quint64 m_id;
    QString m_name;
    QString m_host;
    int m_port;
    QString m_database;
    QString m_user;
};

// A transaction run as PostgREST runs a request: role and JWT claims set locally, so the
// row-level rules of that role apply. Rolls back unless committed.
//
// Opened by its first statement and sent with it (BEGIN, role and claims, the statement: one
// round trip), so a request's transaction costs the database no extra waits.
class Transaction {
public:
    Transaction(Database& db, DbRole role, const QJsonObject& claims);
    // As the caller: its role and its claims.
    Transaction(Database& db, const Caller& caller);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False once opening it failed (its first statement included).
    bool ok() const { return !m_error.isSet(); }
    // After a failed statement the transaction is already rolled back.
    const PgError& error() const { return m_error; }
    SqlResult exec(const QString& sql, const QVariantList& params = {});
    // The statement, then COMMIT in the same round trip; a failed COMMIT fails the result.
    SqlResult execAndCommit(const QString& sql, const QVariantList& params = {});
    bool commit(PgError* error = nullptr);
    void rollback();

private:
    enum class State { NotStarted, Open, Ended };
    SqlResult run(const QString& sql, const QVariantList& params, bool commit);
    Database::Statement setup() const;

    Database& m_db;
    DbRole m_role;
    QString m_claimsText;
    State m_state = State::NotStarted;
    PgError m_error;
};

// A null text parameter (SQL NULL).
QVariant sqlNull();

// "?" placeholders as "$1", "$2"...; a "?" inside quotes or a dollar-quoted body is kept.
QByteArray numberedPlaceholders(const QString& sql);
