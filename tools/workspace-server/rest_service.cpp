/*
 * Answers REST requests on tables and procedures by turning each into SQL and shaping the result
 * as an HTTP reply. handle() resolves the caller first, then sends procedure names to rpc() and
 * table names, once found in the catalogue and with the query parsed, to read(), insert(),
 * update() or remove(). Those build their whole statement before opening a transaction, so a
 * malformed request costs no database work. The three table writes share one shape: a "w" CTE
 * changes the rows, an outer SELECT yields count, inserted flag and JSON, and runWrite() reads
 * these by position. Reads, writes and set-returning procedures end in rowsReply(), which sets the
 * range header or unwraps a single object.
 */
#include "rest_service.h"

#include "database.h"
#include "schema_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The details stay empty when the body does not parse or has the wrong top-level type; insert()
// fills them when an array element is not an object.
RestError invalidBody(const QString& details = {})
{
    return {400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"), details, {}};
}

// For keys of a written payload. Unknown names in a select, filter, order or conflict target get
// columnMissing() instead, which carries a different code.
RestError columnNotInCache(const TableInfo& table, const QString& column)
{
    return {
        400,
        QStringLiteral("PGRST204"),
        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table.name),
        {},
        {}};
}

// Used for zero rows as well as for several, whenever the caller asked for exactly one object.
RestError singularError(qint64 rows)
{
    return {406,
            QStringLiteral("PGRST116"),
            QStringLiteral("Cannot coerce the result to a single JSON object"),
            QStringLiteral("The result contains %1 rows").arg(rows),
            {}};
}

// A typed NULL row gives the json_populate functions the table's row type, so PostgreSQL converts
// each JSON value to its column's type. Fields the JSON lacks come out as NULL.
QString sqlTableRows(const TableInfo& table)
{
    return QStringLiteral("NULL::") + qualified(table.name);
}

// Keys of every row, in first-seen order; an error names the first unknown one.
std::optional<QStringList> payloadColumns(const QJsonArray& rows, const std::optional<QStringList>& requested,
                                          const TableInfo& table, RestError* error)
{
    QStringList columns;
    // An explicit column list replaces the payload's keys. Keys outside it are ignored, and a
    // listed column that a row lacks is written as NULL.
    if (requested) {
        columns = *requested;
    } else {
        // QJsonObject sorts its keys, so the order is alphabetical within a row and first-seen
        // across rows: [{"b":1,"a":2},{"c":3}] gives a, b, c. The first row then writes NULL to c,
        // because all rows share one column list.
        for (const QJsonValue& row : rows) {
            for (const QString& key : row.toObject().keys()) {
                if (!columns.contains(key))
                    columns.append(key);
            }
        }
    }
    // Requested names are checked here too, so the statements built from this list name only
    // columns the catalogue knows.
    for (const QString& c : columns) {
        if (!table.column(c)) {
            *error = columnNotInCache(table, c);
            return std::nullopt;
        }
    }
    return columns;
}

// The elements of a JSON array as PostgreSQL writes it (json_agg), counted at its top level with
// strings skipped: a reply needs only their number, not the values built.
qsizetype jsonArrayLength(const QByteArray& json)
{
    const QByteArrayView body = QByteArrayView(json).trimmed();
    // An empty array has to be caught here, whitespace inside it included, because the final
    // "commas plus one" would count it as one element.
    if (body.size() < 2 || body.front() != '[' || body.sliced(1).trimmed().startsWith(']'))
        return 0;
    // Elements are separated by the commas at depth 1. In [{"a":"x,y"},{"b":[1,2]}] the comma in
    // the string is skipped and the one between 1 and 2 sits at depth 3, so one comma counts and
    // the result is 2.
    qsizetype commas = 0;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            ++commas;
        }
    }
    return commas + 1;
}

// An empty list gives an empty string, which is not valid as an SQL column list; insert() handles
// that case on its own.
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted.append(quoteIdent(n));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

RestService::RestService(Database& db, const SchemaCache& schema, const KeyRing& keys)
    : m_db(db), m_schema(schema), m_keys(keys)
{
}

// The checks run from specific codes to a general 400, and the role matters for one code only.
int RestService::statusFor(const QString& code, DbRole role)
{
    // Missing privilege: an anonymous caller may succeed after signing in, hence 401, while a
    // known role gets 403.
    if (code == QLatin1String("42501"))
        return role == DbRole::Anon ? 401 : 403;
    // A database function can choose the HTTP status by raising a code of PT plus three digits:
    // PT404 gives 404. PTabc converts to 0 and PT999 is out of range, so both fall back to 400.
    if (code.size() == 5 && code.startsWith(QLatin1String("PT"))) {
        const int status = code.mid(2).toInt();
        return status >= 100 && status <= 599 ? status : 400;
    }
    // Unique and foreign key violations are conflicts with rows already stored.
    if (code == QLatin1String("23505") || code == QLatin1String("23503"))
        return 409;
    if (code == QLatin1String("42P01") || code == QLatin1String("42883"))
        return 404;
    if (code == QLatin1String("25006"))
        return 405;
    // A temporary error holding just the code reuses PgError's own test for an unreachable
    // database, so the list of such codes lives in one place.
    if (PgError{code, {}, {}, {}}.isUnavailable())
        return 503;
    // Internal errors, cancelled statements and invalid object definitions are the server's side
    // of the problem, not the request's.
    if (code.startsWith(QLatin1String("XX")) || code == QLatin1String("57014") ||
        code == QLatin1String("42P17"))
        return 500;
    return 400;
}

RestService::Prefs RestService::preferences(const HttpRequest& request)
{
    Prefs p;
    // The header may appear several times and each may hold a comma list, such as
    // "return=representation, count=exact". All are merged into one result, a later value replaces
    // an earlier one, and unknown keys are ignored.
    for (const auto& [name, value] : request.headers) {
        if (name.compare("prefer", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& raw : value.split(',')) {
            const QList<QByteArray> kv = raw.trimmed().split('=');
            const QByteArray key = kv.value(0).trimmed();
            const QString v = QString::fromUtf8(kv.value(1).trimmed());
            if (key == "return")
                p.returnMode = v;
            else if (key == "resolution")
                p.resolution = v;
            else if (key == "count")
                p.countExact = !v.isEmpty();
        }
    }
    // A substring test, so the media type is also found within a longer Accept list or with
    // parameters after it.
    p.single = request.header("accept").contains("application/vnd.pgrst.object");
    return p;
}

HttpResponse RestService::missingTable(const QString& name)
{
    return restError({404,
                      QStringLiteral("PGRST205"),
                      QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name),
                      {},
                      {}});
}

HttpResponse RestService::restError(const RestError& error)
{
    return HttpResponse::json(error.status, error.toJson());
}

// The database's code, message, details and hint pass through unchanged; only the HTTP status is
// worked out here, which is why the caller's role is needed.
HttpResponse RestService::pgError(const PgError& e, const Caller& caller)
{
    return restError({statusFor(e.code, caller.role), e.code, e.message, e.details, e.hint});
}

HttpResponse RestService::handle(const HttpRequest& request, const QString& subPath)
{
    const CallerResult who = m_keys.resolve(request);
    // API key errors are answered in the gateway's format and before anything else, so neither
    // table names nor query errors show up in a reply to a request without a valid key.
    if (who.error == CallerError::NoApiKey || who.error == CallerError::BadApiKey)
        return KeyRing::gatewayError(who.error);
    // What remains are token errors. Expiry gets its own code and message so that a client can
    // tell it from a token that failed verification.
    if (!who.ok()) {
        const bool expired = who.error == CallerError::ExpiredJwt;
        const QString message =
            expired ? QStringLiteral("JWT expired") : QStringLiteral("JWSError JWSInvalidSignature");
        return restError(
                   {401, expired ? QStringLiteral("PGRST303") : QStringLiteral("PGRST301"), message, {}, {}})
            .withHeader("WWW-Authenticate",
                        QByteArray("Bearer error=\"invalid_token\", error_description=\"") +
                            message.toUtf8() + '"');
    }
    // Must come before the table lookup, which would take "rpc/add" for a table name. Cutting four
    // characters leaves "add".
    if (subPath.startsWith(QLatin1String("rpc/")))
        return rpc(request, who.caller, subPath.mid(4));
    // From here on the SQL uses the name held by the catalogue entry, not the text from the URL.
    const TableInfo* table = m_schema.table(subPath);
    if (!table)
        return missingTable(subPath);
    GrammarError grammar;
    // The empty argument list means that no key is set aside for a procedure, so the other keys
    // are read by the table grammar.
    const auto query = parseRestQuery(request.query(), {}, &grammar);
    if (!query)
        return restError({400, QStringLiteral("PGRST100"), grammar.message, grammar.details, {}});
    if (request.method == "GET" || request.method == "HEAD")
        return read(request, who.caller, *table, *query);
    if (request.method == "POST")
        return insert(request, who.caller, *table, *query);
    if (request.method == "PATCH")
        return update(request, who.caller, *table, *query);
    if (request.method == "DELETE")
        return remove(request, who.caller, *table, *query);
    // Reached after the table lookup and the query parse, so an unknown table answers 404 and a
    // bad query 400 even when the method is unsupported.
    return restError({405,
                      QStringLiteral("PGRST117"),
                      QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(request.method)),
                      {},
                      {}});
}

HttpResponse RestService::rowsReply(int status, const QByteArray& json, const Prefs& prefs, qint64 offset,
                                    qint64 total)
{
    // The array has to be parsed here, because its one element is sent without the brackets. Zero
    // or several rows turn into a 406 whatever status was passed in.
    if (prefs.single) {
        const QJsonArray rows = QJsonDocument::fromJson(json).array();
        if (rows.size() != 1)
            return restError(singularError(rows.size()));
        HttpResponse single = HttpResponse::json(status, rows.first());
        // Replaces the header list that json() set, so the reply carries one Content-Type.
        single.headers = {{"Content-Type", "application/vnd.pgrst.object+json; charset=utf-8"}};
        return single;
    }
    const qsizetype count = jsonArrayLength(json);
    HttpResponse r = HttpResponse::raw(status, json, "application/json; charset=utf-8");
    // A negative total means that no count was asked for, shown as "*".
    const QByteArray totalText = total < 0 ? QByteArray("*") : QByteArray::number(total);
    r.withHeader("Content-Range", count == 0 ? "*/" + totalText
                                             : QByteArray::number(offset) + '-' +
                                                   QByteArray::number(offset + count - 1) + '/' + totalText);
    return r;
}

HttpResponse RestService::read(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                               const ParsedQuery& asked)
{
    const Prefs prefs = preferences(request);
    // A copy, because the cap below changes the limit and the parsed query is const.
    ParsedQuery q = asked;
    // Indexing creates the top node when the query had no options for it, so a missing limit is
    // capped as well. With a cap of 1000, a limit of 5000 or none becomes 1000 and a limit of 20
    // stays. Embedded tables keep their own limits.
    if (m_maxRows > 0) {
        std::optional<qint64>& limit = q.nodes[QString()].limit;
        limit = std::min<qint64>(limit.value_or(m_maxRows), m_maxRows);
    }
    RestSqlBuilder builder(m_schema, q);
    RestError error;
    // The alias has to be "t0", the name under which jsonRows() and countRows() refer to the top
    // table.
    const SqlFragment from(qualified(table.name) + QStringLiteral(" AS \"t0\""));
    auto sql = builder.jsonRows(table, from, true, &error);
    std::optional<SqlFragment> count;
    if (sql && prefs.countExact)
        count = builder.countRows(table, from, &error);
    if (!sql || (prefs.countExact && !count))
        return restError(error);
    // Has to follow jsonRows(), which records the embed paths it meets. Asked earlier, it would
    // report options of embeds that do exist in the select.
    if (auto unused = builder.unusedNodes())
        return restError(*unused);
    // Committed with its last statement: a read costs the database one round trip.
    Transaction tx(m_db, caller);
    // When a count is wanted it becomes the last statement and carries the commit; the page then
    // runs as a plain statement in the same transaction and under the same role.
    SqlResult rows = count ? tx.exec(sql->text, sql->params) : tx.execAndCommit(sql->text, sql->params);
    if (!rows.ok)
        return pgError(rows.error, caller);
    // Stays at -1 without a count, which rowsReply() shows as "*" and which rules out a 206 below.
    qint64 total = -1;
    if (count) {
        const SqlResult c = tx.execAndCommit(count->text, count->params);
        if (!c.ok)
            return pgError(c.error, caller);
        total = c.value().toLongLong();
    }
    const qint64 offset = q.nodes.value(QString()).offset.value_or(0);
    const QByteArray json = rows.text().toUtf8();
    // Partial content means that rows remain after this page. Of 95 rows, offset 0 with 10 rows
    // gives 206, while offset 90 with 5 rows reaches the total and gives 200.
    const int status = total >= 0 && offset + jsonArrayLength(json) < total ? 206 : 200;
    HttpResponse reply = rowsReply(status, json, prefs, offset, total);
    // The query runs in full for HEAD too, so its status and range match those of the same GET.
    if (request.method == "HEAD")
        reply.body.clear();
    return reply;
}

HttpResponse RestService::insert(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                                 const ParsedQuery& q)
{
    const Prefs prefs = preferences(request);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!doc.isArray() && !doc.isObject()))
        return restError(invalidBody());
    // A lone object becomes an array of one, so the steps below deal with a single shape.
    const QJsonArray rows = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    for (const QJsonValue& row : rows) {
        if (!row.isObject())
            return restError(invalidBody(QStringLiteral("All object keys must match")));
    }
    RestError error;
    const auto columns = payloadColumns(rows, q.columns, table, &error);
    if (!columns)
        return restError(error);
    const bool upsert = prefs.resolution == QLatin1String("merge-duplicates") ||
                        prefs.resolution == QLatin1String("ignore-duplicates");
    // Without an explicit conflict target the primary key decides what counts as a duplicate. The
    // names are checked only for an upsert, since a plain insert does not use them.
    const QStringList target = q.onConflict.value_or(table.primaryKey);
    for (const QString& c : target) {
        if (upsert && !table.column(c))
            return restError(columnMissing(table, c));
    }
    const QString list = quotedList(*columns);
    // The column list appears twice, as insert target and as select list, so both sides match by
    // position. Columns left out of it get their defaults, because the INSERT does not mention
    // them.
    SqlFragment stmt(
        QStringLiteral(
            "WITH \"w\" AS (INSERT INTO %1 AS \"t0\" (%2) SELECT %2 FROM json_populate_recordset(%3, ")
            .arg(qualified(table.name), list, sqlTableRows(table)));
    // Serialized from the array and not taken from the request body, because
    // json_populate_recordset needs an array and the body may be a lone object. The placeholder
    // lands right after the text added so far, so this call must stay between its two neighbours.
    stmt.bind(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    stmt += QStringLiteral("::json) AS \"_p\"");
    if (upsert) {
        // With neither a conflict target nor a primary key there is nothing to put into ON
        // CONFLICT, so the request fails before it reaches the database.
        if (target.isEmpty())
            return restError(
                {400,
                 QStringLiteral("42P10"),
                 QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT target"),
                 {},
                 {}});
        stmt += QStringLiteral(" ON CONFLICT (%1) DO ").arg(quotedList(target));
        // EXCLUDED is the row that was proposed for insertion, so a merge overwrites just the
        // columns in the payload. With no columns to set, DO NOTHING is the valid form left. Rows
        // skipped that way are not returned and so do not count.
        QStringList sets;
        for (const QString& c : *columns)
            sets.append(QStringLiteral("%1 = EXCLUDED.%1").arg(quoteIdent(c)));
        if (prefs.resolution == QLatin1String("ignore-duplicates") || sets.isEmpty())
            stmt += QStringLiteral("NOTHING");
        else
            stmt += QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    }
    // PostgreSQL leaves xmax at 0 on a freshly inserted row and sets it on one updated through ON
    // CONFLICT. The flag thus tells new rows from merged ones, which runWrite() turns into 201 or
    // 200.
    stmt += QStringLiteral(" RETURNING \"t0\".*, (\"t0\".xmax = 0) AS \"_ins\") ");
    // SQL has no empty column list, so rows without keys take DEFAULT VALUES. Assigning a new
    // fragment also drops the payload bound above, for which this text has no placeholder.
    if (columns->isEmpty() && !rows.isEmpty())
        stmt = SqlFragment(QStringLiteral("WITH \"w\" AS (INSERT INTO %1 AS \"t0\" DEFAULT VALUES RETURNING "
                                          "\"t0\".*, true AS \"_ins\") ")
                               .arg(qualified(table.name)));
    // An empty array is a success that needs no database. It is answered after the column checks,
    // so a bad column list is still reported.
    if (rows.isEmpty())
        return prefs.returnMode == QLatin1String("representation")
                   ? rowsReply(201, QByteArrayLiteral("[]"), prefs, 0, -1)
                   : HttpResponse::empty(201);
    RestSqlBuilder builder(m_schema, q);
    // The reply reads from the CTE "w" under the alias "t0", so select and embeds work as for a
    // table. Filters and paging of the top node are off, since they are not meant to hide written
    // rows. Embeds read their tables as they were when the statement began.
    auto json = builder.jsonRows(table, SqlFragment(QStringLiteral("\"w\" AS \"t0\"")), false, &error);
    if (!json)
        return restError(error);
    // The column order is fixed: row count, inserted flag, JSON text. runWrite() reads them by
    // index, and update() and remove() must keep the same order. bool_or over no rows is NULL,
    // hence the coalesce.
    stmt += QStringLiteral(
        "SELECT (SELECT count(*) FROM \"w\"), (SELECT coalesce(bool_or(\"_ins\"), false) FROM \"w\"), (");
    stmt += *json + SqlFragment(QStringLiteral(")"));
    return runWrite(caller, stmt, prefs, 201, upsert);
}

HttpResponse RestService::update(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                                 const ParsedQuery& q)
{
    const Prefs prefs = preferences(request);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return restError(invalidBody());
    RestError error;
    // Wrapped in an array to share the check with insert(). Keys missing from the body are not in
    // this list, so their columns keep their values.
    const auto columns = payloadColumns(QJsonArray{doc.object()}, q.columns, table, &error);
    if (!columns)
        return restError(error);
    RestSqlBuilder builder(m_schema, q);
    // Refuses to change a whole table by omission. Filters on an embed do not count, because they
    // do not narrow the rows being updated.
    if (!builder.hasTopFilters())
        return restError(
            {400, QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"), {}, {}});
    // jsonRows() runs only if the filters were valid; either failure leaves its own error for the
    // reply.
    auto where = builder.topWhere(table, &error);
    auto json = where ? builder.jsonRows(table, SqlFragment(QStringLiteral("\"w\" AS \"t0\"")), false, &error)
                      : std::nullopt;
    if (!json)
        return restError(error);
    QStringList sets;
    for (const QString& c : *columns)
        sets.append(QStringLiteral("%1 = \"_p\".%1").arg(quoteIdent(c)));
    SqlFragment stmt;
    // A patch without keys has nothing to set, and an UPDATE needs at least one column. Selecting
    // no rows keeps the columns of "w", so the outer SELECT works unchanged and reports a count of
    // 0.
    if (sets.isEmpty()) {
        stmt = SqlFragment(QStringLiteral("WITH \"w\" AS (SELECT * FROM %1 AS \"t0\" WHERE false) ")
                               .arg(qualified(table.name)));
    } else {
        stmt = SqlFragment(
            QStringLiteral("WITH \"w\" AS (UPDATE %1 AS \"t0\" SET %2 FROM json_populate_record(%3, ")
                .arg(qualified(table.name), sets.join(QStringLiteral(", ")), sqlTableRows(table)));
        // Parameters are positional: the payload comes first, then the filter values, then those
        // of the JSON query. Appending text and values together as fragments keeps that order. The
        // filters name their columns through "t0", so they do not clash with the same names in
        // "_p".
        stmt.bind(QString::fromUtf8(request.body));
        stmt += QStringLiteral("::json) AS \"_p\"");
        stmt += *where + SqlFragment(QStringLiteral(" RETURNING \"t0\".*) "));
    }
    // The constant false fills the inserted flag, which runWrite() reads for upserts only, and
    // keeps the JSON in the third column.
    stmt += QStringLiteral("SELECT (SELECT count(*) FROM \"w\"), false, (");
    stmt += *json + SqlFragment(QStringLiteral(")"));
    return runWrite(caller, stmt, prefs, 204, false);
}

HttpResponse RestService::remove(const HttpRequest& request, const Caller& caller, const TableInfo& table,
                                 const ParsedQuery& q)
{
    const Prefs prefs = preferences(request);
    RestSqlBuilder builder(m_schema, q);
    // As in update(), a delete without a filter on the table itself is refused before any SQL
    // runs.
    if (!builder.hasTopFilters())
        return restError(
            {400, QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"), {}, {}});
    RestError error;
    auto where = builder.topWhere(table, &error);
    auto json = where ? builder.jsonRows(table, SqlFragment(QStringLiteral("\"w\" AS \"t0\"")), false, &error)
                      : std::nullopt;
    if (!json)
        return restError(error);
    SqlFragment stmt(QStringLiteral("WITH \"w\" AS (DELETE FROM %1 AS \"t0\"").arg(qualified(table.name)));
    // RETURNING hands the deleted rows to "w", so the reply can still show them after they are
    // gone from the table.
    stmt += *where +
            SqlFragment(QStringLiteral(" RETURNING \"t0\".*) SELECT (SELECT count(*) FROM \"w\"), false, ("));
    stmt += *json + SqlFragment(QStringLiteral(")"));
    return runWrite(caller, stmt, prefs, 204, false);
}

HttpResponse RestService::runWrite(const Caller& caller, const SqlFragment& statement, const Prefs& prefs,
                                   int okStatus, bool upsert)
{
    Transaction tx(m_db, caller);
    const SqlResult r = tx.exec(statement.text, statement.params);
    if (!r.ok)
        return pgError(r.error, caller);
    const qint64 count = r.value(0, 0).toLongLong();
    // Checked before the commit, so asking for a single object also guards the write: a filter
    // that matches three rows changes none of them. This holds without a returned representation
    // too.
    if (prefs.single && count != 1)
        return restError(singularError(count)); // the transaction rolls back
    PgError commitError;
    if (!tx.commit(&commitError))
        return pgError(commitError, caller);
    // An upsert answers 201 if at least one row was new and 200 if all were merged or skipped.
    // Other writes keep the status they were called with.
    int status = okStatus;
    if (upsert)
        status = r.value(0, 1).toBool() ? 201 : 200;
    const bool representation = prefs.returnMode == QLatin1String("representation");
    // Without a representation the JSON is dropped: updates and deletes answer 204, inserts keep
    // their 200 or 201 with an empty body.
    if (!representation)
        return HttpResponse::empty(status == 204 || okStatus == 204 ? 204 : status)
            .withHeader("Content-Range", "*/*");
    // A 204 may not carry a body, so an update or delete that returns rows answers 200.
    if (status == 204)
        status = 200;
    return rowsReply(status, r.text(0, 2).toUtf8(), prefs, 0, -1);
}

namespace {

// The overload whose named arguments cover the given keys and whose required ones are given.
const FunctionInfo* pickFunction(const QList<const FunctionInfo*>& candidates, const QJsonObject& args)
{
    // The first fitting overload in catalogue order wins. For f(a, b) with one required argument,
    // {a} and {a, b} fit, while {b} lacks a required one and {a, c} has an unknown one.
    const QStringList given = args.keys();
    for (const FunctionInfo* f : candidates) {
        // An empty name marks an unnamed argument, which cannot be passed by name, so such an
        // overload is ruled out.
        bool fits = !f->argNames.contains(QString()) &&
                    std::all_of(given.begin(), given.end(),
                                [&](const QString& k) { return f->argNames.contains(k); });
        // The required arguments are the first ones in the list, which is why an index is enough.
        for (int i = 0; i < f->requiredArgs && fits; ++i)
            fits = args.contains(f->argNames.value(i));
        if (fits)
            return f;
    }
    return nullptr;
}

// json_to_record(<args>) AS "_a"(...) typed from the catalogue, and the named call over it.
SqlFragment argumentRecord(const FunctionInfo& fn, const QJsonObject& args, QStringList* callArgs)
{
    // An empty fragment tells rpcStatement() to call the function without a FROM for its
    // arguments.
    if (args.isEmpty())
        return {};
    QStringList defs;
    // Both lists follow the declared order. Arguments not given are left out of the call, so
    // PostgreSQL applies their defaults.
    for (int i = 0; i < fn.argNames.size(); ++i) {
        const QString& a = fn.argNames[i];
        if (!args.contains(a))
            continue;
        // The declared type makes PostgreSQL convert the value, so a GET argument that arrives as
        // the string "5" still works for an integer.
        defs.append(quoteIdent(a) + QLatin1Char(' ') + fn.argTypes[i]);
        callArgs->append(QStringLiteral("%1 := \"_a\".%1").arg(quoteIdent(a)));
    }
    SqlFragment from(QStringLiteral("json_to_record("));
    from.bind(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    from += QStringLiteral("::json) AS \"_a\"(%1)").arg(defs.join(QStringLiteral(", ")));
    return from;
}

} // namespace

std::optional<SqlFragment> RestService::rpcStatement(const FunctionInfo& fn, const QJsonObject& args,
                                                     const ParsedQuery& query, RestError* error)
{
    QStringList callArgs;
    const SqlFragment from = argumentRecord(fn, args, &callArgs);
    const QString call =
        qualified(fn.name) + QLatin1Char('(') + callArgs.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Void and scalar results have no columns to select or filter, so the query options are not
    // used. For add(a, b) the text is SELECT to_json(add call)::text FROM json_to_record(...).
    if (fn.returnsVoid || (!fn.returnsSet && !fn.returnsComposite)) {
        SqlFragment stmt(QStringLiteral("SELECT ") +
                         (fn.returnsVoid ? call : QStringLiteral("to_json(%1)::text").arg(call)));
        if (!from.text.isEmpty())
            stmt += SqlFragment(QStringLiteral(" FROM ")) + from;
        return stmt;
    }
    // The rows of the call, aliased "t0", after the arguments' record when there are any.
    const QString callRows = call + QStringLiteral(" AS \"t0\"");
    // LATERAL lets the call read the argument columns of "_a" from the same FROM clause.
    const SqlFragment source = from.text.isEmpty()
                                   ? SqlFragment(callRows)
                                   : from + SqlFragment(QStringLiteral(" CROSS JOIN LATERAL ") + callRows);
    if (!fn.returnsSet)
        return SqlFragment(QStringLiteral("SELECT row_to_json(\"t0\")::text FROM ")) + source;
    // Without known result columns the rows cannot go through the select grammar. For a set of
    // scalars the alias also names the value, so json_agg gives a plain array such as [1,2].
    if (fn.resultColumns.isEmpty())
        return SqlFragment(QStringLiteral("SELECT coalesce(json_agg(\"t0\"), '[]'::json)::text FROM ")) +
               source;
    // Describing the result as a table named after the function lets RestSqlBuilder apply select,
    // filters, order and paging to its rows.
    TableInfo result;
    result.name = fn.name;
    result.columns = fn.resultColumns;
    RestSqlBuilder builder(m_schema, query);
    return builder.jsonRows(result, source, true, error);
}

HttpResponse RestService::rpc(const HttpRequest& request, const Caller& caller, const QString& name)
{
    const QList<const FunctionInfo*> candidates = m_schema.functions(name);
    // The overload is picked by its arguments, which are known only after parsing. So the names of
    // all overloads are collected, and a GET key that matches one of them is an argument, not a
    // filter.
    QStringList allArgNames;
    for (const FunctionInfo* f : candidates)
        allArgNames += f->argNames;
    const bool isGet = request.method == "GET" || request.method == "HEAD";
    GrammarError grammar;
    const auto query = parseRestQuery(request.query(), isGet ? allArgNames : QStringList{}, &grammar);
    if (!query)
        return restError({400, QStringLiteral("PGRST100"), grammar.message, grammar.details, {}});
    QJsonObject args;
    if (isGet) {
        // Values stay strings here and get their type in the SQL. If a key repeats, the last value
        // wins, because insert() replaces.
        for (const auto& [k, v] : query->unusedParams)
            args.insert(k, v);
    } else if (!request.body.trimmed().isEmpty()) {
        // A blank body means a call without arguments; anything else must be a JSON object, whose
        // keys are the argument names.
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isObject())
            return restError(invalidBody());
        args = doc.object();
    }
    const FunctionInfo* fn = pickFunction(candidates, args);
    const QString given = args.keys().join(QStringLiteral(", "));
    if (!fn)
        return restError(
            {404,
             QStringLiteral("PGRST202"),
             QStringLiteral("Could not find the function public.%1(%2) in the schema cache").arg(name, given),
             QStringLiteral("Searched for the function public.%1 with parameters %2, but no matches were "
                            "found in the schema cache.")
                 .arg(name, given),
             {}});
    // A GET must not change data, so functions marked volatile are refused here without asking the
    // database.
    if (isGet && fn->isVolatile)
        return restError({405,
                          QStringLiteral("25006"),
                          QStringLiteral("cannot execute %1 in a read-only transaction").arg(name),
                          {},
                          {}});
    RestError error;
    const auto stmt = rpcStatement(*fn, args, *query, &error);
    if (!stmt)
        return restError(error);
    Transaction tx(m_db, caller);
    const SqlResult r = tx.exec(stmt->text, stmt->params);
    if (!r.ok)
        return pgError(r.error, caller);
    // The result is sent only after a successful commit, since errors such as deferred constraints
    // can surface at that point.
    PgError commitError;
    if (!tx.commit(&commitError))
        return pgError(commitError, caller);
    if (fn->returnsVoid)
        return HttpResponse::empty(204);
    if (fn->returnsSet)
        return rowsReply(200, r.text().toUtf8(), preferences(request), 0, -1);
    // An SQL NULL becomes the JSON literal null, so the body stays valid JSON. Scalars and single
    // composite rows arrive as finished JSON text.
    return HttpResponse::raw(200, r.value().isNull() ? QByteArray("null") : r.text().toUtf8(),
                             "application/json; charset=utf-8");
}
