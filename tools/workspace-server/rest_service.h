#pragma once

#include "caller.h"
#include "http_types.h"
#include "rest_grammar.h"
#include "rest_sql.h"

#include <QJsonArray>

class Database;
class KeyRing;
class SchemaCache;

// /rest/v1: tables and procedures in PostgREST's grammar, each request one transaction run as
// the caller's role with its JWT claims, so the row-level rules decide.
class RestService {
public:
    RestService(Database& db, const SchemaCache& schema, const KeyRing& keys);

    HttpResponse handle(const HttpRequest& request, const QString& subPath);
    // Rows one table read returns at most (0: no cap), as the hosted service's max-rows: a
    // larger or absent limit is lowered to it. Set before serving.
    void setMaxRows(int maxRows) { m_maxRows = maxRows; }

    // Status of a PostgreSQL error as PostgREST maps it.
    static int statusFor(const QString& sqlState, DbRole role);
    // The hosted service's answer for a table it does not have (PGRST205).
    static HttpResponse missingTable(const QString& name);

private:
    struct Prefs {
        QString returnMode = QStringLiteral("minimal");
        QString resolution;
        bool countExact = false;
        bool single = false;
    };
    static Prefs preferences(const HttpRequest& request);

    HttpResponse read(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                      const ParsedQuery& q);
    HttpResponse insert(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                        const ParsedQuery& q);
    HttpResponse update(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                        const ParsedQuery& q);
    HttpResponse remove(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                        const ParsedQuery& q);
    HttpResponse rpc(const HttpRequest& request, const Caller& caller, const QString& name);
    std::optional<SqlFragment> rpcStatement(const FunctionInfo& fn, const QJsonObject& args,
                                            const ParsedQuery& query, RestError* error);
    // Runs a mutation statement that yields (count, inserted, json) and shapes the reply.
    HttpResponse runWrite(const Caller& caller, const SqlFragment& statement, const Prefs& prefs,
                          int okStatus, bool upsert);
    // `json`: the rows as a JSON array, as PostgreSQL writes it; parsed only for a single object.
    HttpResponse rowsReply(int status, const QByteArray& json, const Prefs& prefs, qint64 offset,
                           qint64 total);
    HttpResponse pgError(const PgError& error, const Caller& caller);
    static HttpResponse restError(const RestError& error);

    Database& m_db;
    const SchemaCache& m_schema;
    const KeyRing& m_keys;
    int m_maxRows = 0;
};
