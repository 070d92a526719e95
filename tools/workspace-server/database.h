#pragma once

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <utility>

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

// One PostgreSQL connection. Every value reaches the server as a bound parameter; the SQL text
// is only ever built from constants and identifiers checked against the catalogue.
class Database {
public:
    Database(const ServerConfig& config, QString connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(QString* error);
    QSqlDatabase handle() const;
    SqlResult exec(const QString& sql, const QVariantList& params = {});

    bool begin(PgError* error);
    bool commit(PgError* error);
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // Whether a statement found the database unreachable since the last call.
    bool takeOutage() { return std::exchange(m_outage, false); }

private:
    SqlResult run(const QString& sql, const QVariantList& params);
    static bool reopen(QSqlDatabase& db);
    QString m_name;
    bool m_inTransaction = false;
    bool m_retrying = false;
    bool m_outage = false;
};

// A transaction run as PostgREST runs a request: role and JWT claims set locally, so the
// row-level rules of that role apply. Rolls back unless committed.
class Transaction {
public:
    Transaction(Database& db, DbRole role, const QJsonObject& claims);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return !m_error.isSet(); }
    // After a failed statement the transaction is already rolled back.
    const PgError& error() const { return m_error; }
    SqlResult exec(const QString& sql, const QVariantList& params = {});
    bool commit(PgError* error = nullptr);
    void rollback();

private:
    Database& m_db;
    PgError m_error;
};

// A null text parameter (SQL NULL).
QVariant sqlNull();
