/*
 * Builds the URL query of a REST table request and sends it through BackendHttp. Builder methods
 * copy the query, change the copy and return it, keeping names and values as plain text until
 * encodedQuery percent-encodes them. Terminal methods hand a copy of the query to a static
 * coroutine, which makes the request and turns the reply into rows. The copies share the
 * BackendHttp pointer, so that object must outlive every request in progress.
 */
#include "platform/backend/postgrest_query.h"

#include "platform/backend/backend_error.h"
#include "platform/backend/backend_http.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <algorithm>

namespace {

// Status 0 tells the caller that the error was raised here, without an HTTP reply.
BackendError restClientError(const QString& code, const QString& message)
{
    return BackendError(0, QStringLiteral("rest"), code, message);
}

// Each double quote flips the quoted state, so the text id, "full name" becomes id,"full name".
// After an unclosed quote the remaining spaces are kept.
QString stripSpacesOutsideQuotes(const QString& text)
{
    QString out;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

// Brings both accepted forms to one. A value that is neither array nor object gives no rows, and
// runWrite then sends no request.
QJsonArray asRows(const QJsonValue& rows)
{
    if (rows.isArray())
        return rows.toArray();
    if (rows.isObject())
        return QJsonArray{rows};
    return {};
}

// Rows grouped by their key set, in order of first appearance, so that each request sends
// uniform rows: the service applies the keys of a bulk request to every row of it.
QList<QJsonArray> groupByKeys(const QJsonArray& rows)
{
    // The two lists run in parallel: an index holds a key set here and its rows in groups. Rows
    // with the keys {a,b}, {a} and {b,a} give two groups, the first with rows one and three.
    QList<QStringList> keySets;
    QList<QJsonArray> groups;
    for (const QJsonValue& row : rows) {
        QStringList keys = row.toObject().keys();
        keys.sort();
        const qsizetype at = keySets.indexOf(keys);
        if (at < 0) {
            keySets.append(keys);
            groups.append(QJsonArray{row});
        } else {
            groups[at].append(row);
        }
    }
    return groups;
}

// A reply without a body, as after return=minimal, has null as its JSON and so gives an empty
// array, not an error.
QJsonArray rowsOf(const BackendResponse& r)
{
    const QJsonValue v = r.json();
    if (v.isArray())
        return v.toArray();
    if (v.isObject())
        return QJsonArray{v};
    return {};
}

} // namespace

QString postgrestValueText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are written without an exponent or fraction, so 3.0 gives "3". The bound
        // lies just under 2^53 (about 9.007e15), up to which a double holds every integer exactly.
        if (d == double(qint64(d)) && qAbs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Undefined gives empty text, unlike Null, so eq would then send "eq." with nothing after the
    // dot.
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString postgrestListItem(const QString& item)
{
    static const QString reserved = QStringLiteral(",.:()\"\\");
    // An empty item is quoted as "", since without quotes nothing would stand between the commas.
    bool needsQuotes = item.isEmpty();
    for (const QChar c : item)
        needsQuotes = needsQuotes || reserved.contains(c) || c.isSpace();
    if (!needsQuotes)
        return item;
    QString escaped = item;
    // Backslashes are doubled first. In the other order the backslash put before a quote would be
    // doubled as well, and the quote would end the item early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The second argument lists the characters left as they are; letters, digits and "-._~" are kept
// anyway. "&" and "=" are encoded, so eq.a&b goes out as eq.a%26b and cannot start a new
// parameter.
QByteArray postgrestEncode(const QString& text)
{
    // "+" is not in the list, so it becomes %2B: the service reads a bare "+" as a space.
    return QUrl::toPercentEncoding(text, ",:()*!");
}

PostgrestQuery::PostgrestQuery(BackendHttp* http, QString table) : m_http(http), m_table(std::move(table)) {}

PostgrestQuery PostgrestQuery::select(QString columns) const
{
    PostgrestQuery q = *this;
    q.m_select = stripSpacesOutsideQuotes(columns);
    return q;
}

// Filters are appended, never replaced, so gte and lt on the same column both go out, as
// col=gte.1&col=lt.5. The value stays unencoded here; encoding it already would make encodedQuery
// encode the percent signs again.
PostgrestQuery PostgrestQuery::withFilter(const QString& column, const QString& op,
                                          const QString& value) const
{
    PostgrestQuery q = *this;
    q.m_filters.append({column, op + QLatin1Char('.') + value});
    return q;
}

PostgrestQuery PostgrestQuery::eq(QString c, QJsonValue v) const
{
    return withFilter(c, "eq", postgrestValueText(v));
}
PostgrestQuery PostgrestQuery::neq(QString c, QJsonValue v) const
{
    return withFilter(c, "neq", postgrestValueText(v));
}
PostgrestQuery PostgrestQuery::gt(QString c, QJsonValue v) const
{
    return withFilter(c, "gt", postgrestValueText(v));
}
PostgrestQuery PostgrestQuery::gte(QString c, QJsonValue v) const
{
    return withFilter(c, "gte", postgrestValueText(v));
}
PostgrestQuery PostgrestQuery::lt(QString c, QJsonValue v) const
{
    return withFilter(c, "lt", postgrestValueText(v));
}
PostgrestQuery PostgrestQuery::lte(QString c, QJsonValue v) const
{
    return withFilter(c, "lte", postgrestValueText(v));
}
// The pattern is passed on without quoting or escaping, so its wildcards keep their meaning. A "%"
// goes out as %25, while "*", which the service takes as the same wildcard, stays as it is.
PostgrestQuery PostgrestQuery::like(QString c, QString p) const
{
    return withFilter(c, "like", p);
}
PostgrestQuery PostgrestQuery::ilike(QString c, QString p) const
{
    return withFilter(c, "ilike", p);
}
PostgrestQuery PostgrestQuery::filter(QString c, QString op, QString v) const
{
    return withFilter(c, op, v);
}

PostgrestQuery PostgrestQuery::in(QString column, QJsonArray values) const
{
    QStringList items;
    // Only strings go through the quoting; numbers, booleans and null are written bare. The values
    // "a,b" and 3 give in.("a,b",3), and an empty array gives in.().
    for (const QJsonValue& v : values)
        items.append(v.isString() ? postgrestListItem(v.toString()) : postgrestValueText(v));
    return withFilter(column, "in", QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')'));
}

PostgrestQuery PostgrestQuery::in(QString column, QStringList values) const
{
    return in(std::move(column), QJsonArray::fromStringList(values));
}

PostgrestQuery PostgrestQuery::is(QString column, QJsonValue nullOrBool) const
{
    return withFilter(column, "is", postgrestValueText(nullOrBool));
}

// The value is written as a plain filter value, not as a list. With op "in" it must therefore be a
// string already in list form, such as "(1,2)"; a JSON array would come out in square brackets.
PostgrestQuery PostgrestQuery::not_(QString column, QString op, QJsonValue value) const
{
    return withFilter(column, QStringLiteral("not.") + op, postgrestValueText(value));
}

PostgrestQuery PostgrestQuery::order(QString column, bool ascending, bool nullsFirst) const
{
    PostgrestQuery q = *this;
    // Keys apply in the order of the calls: order("status").order("id", true) gives
    // order=status.desc.nullslast,id.asc.nullslast.
    q.m_order.append(column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                     (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast")));
    return q;
}

PostgrestQuery PostgrestQuery::limit(int count) const
{
    PostgrestQuery q = *this;
    // 0 is a real limit and is sent; a negative count removes the limit.
    q.m_limit = count;
    return q;
}

PostgrestQuery PostgrestQuery::range(int from, int to) const
{
    PostgrestQuery q = *this;
    // The offset is clamped first because the limit is counted from it: range(20, 29) gives offset
    // 20 and limit 10, range(-5, 4) gives offset 0 and limit 5. An end before the start gives
    // limit 0, which asks for no rows instead of all of them. An earlier limit is replaced.
    q.m_offset = std::max(0, from);
    q.m_limit = std::max(0, to - q.m_offset + 1);
    return q;
}

QString PostgrestQuery::encodedQuery(bool includeSelect) const
{
    QList<QByteArray> parts;
    if (includeSelect)
        parts.append("select=" + postgrestEncode(m_select.isEmpty() ? QStringLiteral("*") : m_select));
    for (const auto& [column, opValue] : m_filters)
        parts.append(postgrestEncode(column) + "=" + postgrestEncode(opValue));
    if (!m_order.isEmpty())
        parts.append("order=" + postgrestEncode(m_order.join(QLatin1Char(','))));
    if (m_limit >= 0)
        parts.append("limit=" + QByteArray::number(m_limit));
    if (m_offset > 0)
        parts.append("offset=" + QByteArray::number(m_offset));
    // The parts are pure ASCII after encoding, so this conversion and the toLatin1 in restRequest
    // lose nothing.
    return QString::fromLatin1(parts.join('&'));
}

namespace {

// The query must be encoded already, while the table name is encoded here, "/" included, so it
// stays one path segment. userToken keeps its default, so the request goes out with the signed-in
// user's token.
BackendRequest restRequest(const QString& table, QByteArray method, const QString& query)
{
    BackendRequest req;
    req.service = QStringLiteral("rest");
    req.method = std::move(method);
    req.path = "/rest/v1/" + QUrl::toPercentEncoding(table);
    req.query = query.toLatin1();
    return req;
}

} // namespace

// Not a coroutine itself: it passes *this by value to a static one, whose frame then owns the
// copy. A temporary at the end of a builder chain may thus be destroyed while the request is still
// running. The other terminal methods do the same.
QCoro::Task<QJsonArray> PostgrestQuery::execute() const
{
    return runRead(*this);
}
QCoro::Task<QJsonArray> PostgrestQuery::executeAll(int pageSize) const
{
    // A page size of 0 would ask for limit 0, get an empty first page and end the read with no
    // rows.
    return runReadAll(*this, std::max(1, pageSize));
}
QCoro::Task<QJsonObject> PostgrestQuery::single() const
{
    return runSingle(*this);
}
QCoro::Task<std::optional<QJsonObject>> PostgrestQuery::maybeSingle() const
{
    return runMaybeSingle(*this);
}

QCoro::Task<QJsonArray> PostgrestQuery::runReadAll(PostgrestQuery q, int pageSize)
{
    QJsonArray all;
    int offset = 0;
    for (;;) {
        // range sets both offset and limit, so a limit or range already in the query has no effect
        // here.
        const PostgrestQuery page = q.range(offset, offset + pageSize - 1);
        const QJsonArray rows = co_await page.execute();
        if (rows.isEmpty())
            break;
        for (const QJsonValue& row : rows)
            all.append(row);
        // Moves on by the rows received, not by pageSize. If 1000 are asked for and the service
        // caps at 500, the next page starts at 500; a step of 1000 would skip 500 rows.
        offset += static_cast<int>(rows.size());
    }
    co_return all;
}

QCoro::Task<QJsonArray> PostgrestQuery::runRead(PostgrestQuery q)
{
    const BackendResponse r = co_await q.m_http->send(restRequest(q.m_table, "GET", q.encodedQuery()));
    co_return rowsOf(r);
}

QCoro::Task<QJsonObject> PostgrestQuery::runSingle(PostgrestQuery q)
{
    BackendRequest req = restRequest(q.m_table, "GET", q.encodedQuery());
    // This media type makes the service return a bare object and refuse any other row count with
    // an error status, which send throws as BackendError. No count is needed here.
    req.headers.append(QPair<QByteArray, QByteArray>("Accept", "application/vnd.pgrst.object+json"));
    const BackendResponse r = co_await q.m_http->send(req);
    co_return r.json().toObject();
}

// Reads a plain list, because the object form used by runSingle would make a missing row an error.
// The check for more than one row is therefore made here, with the code the service itself uses.
QCoro::Task<std::optional<QJsonObject>> PostgrestQuery::runMaybeSingle(PostgrestQuery q)
{
    const QJsonArray rows = co_await runRead(q);
    if (rows.isEmpty())
        co_return std::nullopt;
    if (rows.size() > 1)
        throw BackendError(406, QStringLiteral("rest"), QStringLiteral("PGRST116"),
                           QStringLiteral("Cannot coerce the result to a single JSON object"));
    co_return rows.at(0).toObject();
}

QCoro::Task<QJsonArray> PostgrestQuery::insert(QJsonValue rows, bool returnRepresentation) const
{
    const QString prefer =
        returnRepresentation ? QStringLiteral("return=representation") : QStringLiteral("return=minimal");
    return runWrite(*this, rows, prefer, {});
}

QCoro::Task<QJsonArray> PostgrestQuery::upsert(QJsonValue rows, QString onConflict, bool returnRepresentation,
                                               bool ignoreDuplicates) const
{
    QString prefer = ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                      : QStringLiteral("resolution=merge-duplicates");
    prefer +=
        returnRepresentation ? QStringLiteral(",return=representation") : QStringLiteral(",return=minimal");
    // Spaces are dropped so that "a, b" names the columns a and b, not a column with a leading
    // space.
    return runWrite(*this, rows, prefer, stripSpacesOutsideQuotes(onConflict));
}

QCoro::Task<QJsonArray> PostgrestQuery::runWrite(PostgrestQuery q, QJsonValue rows, QString prefer,
                                                 QString onConflict)
{
    // The Prefer text decides whether rows come back; without them a column list has no use and is
    // left out.
    const bool wantRows = prefer.contains(QLatin1String("return=representation"));
    QString query = q.m_select.isEmpty() || !wantRows
                        ? QString()
                        : QStringLiteral("select=") + QString::fromLatin1(postgrestEncode(q.m_select));
    if (!onConflict.isEmpty())
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QStringLiteral("on_conflict=") +
                 QString::fromLatin1(postgrestEncode(onConflict));
    QJsonArray result;
    // One request per group, sent one after the other and not as a single transaction. If a later
    // one throws, the earlier groups have been accepted already and their returned rows are lost
    // to the caller. Returned rows are collected group by group, so their order can differ from
    // the input.
    for (const QJsonArray& group : groupByKeys(asRows(rows))) {
        BackendRequest req = restRequest(q.m_table, "POST", query);
        // A single object is sent as an object, not as an array of one; the loop then runs just
        // once.
        const QJsonDocument body = rows.isObject() ? QJsonDocument(rows.toObject()) : QJsonDocument(group);
        req.body = body.toJson(QJsonDocument::Compact);
        req.hasBody = true;
        req.headers.append(QPair<QByteArray, QByteArray>("Prefer", prefer.toLatin1()));
        const BackendResponse r = co_await q.m_http->send(req);
        for (const QJsonValue& row : rowsOf(r))
            result.append(row);
    }
    co_return result;
}

QCoro::Task<QJsonArray> PostgrestQuery::update(QJsonObject values, bool returnRepresentation) const
{
    return runFiltered(*this, "PATCH", values, returnRepresentation);
}

QCoro::Task<QJsonArray> PostgrestQuery::remove(bool returnRepresentation) const
{
    // Undefined is not an object, so runFiltered sends the DELETE without a body.
    return runFiltered(*this, "DELETE", QJsonValue(QJsonValue::Undefined), returnRepresentation);
}

// Being a coroutine, it reports a missing filter when the task is awaited, not when update or
// remove is called.
QCoro::Task<QJsonArray> PostgrestQuery::runFiltered(PostgrestQuery q, QByteArray method, QJsonValue body,
                                                    bool returnRepresentation)
{
    // Without a filter the service would change every row the rules allow.
    if (q.m_filters.isEmpty())
        throw restClientError(QStringLiteral("missing_filter"),
                              QStringLiteral("An update or delete needs at least one filter."));
    // The filters are part of the query in either case; select is added only when rows are wanted
    // and columns were chosen, else the service returns its default columns.
    BackendRequest req =
        restRequest(q.m_table, method, q.encodedQuery(returnRepresentation && !q.m_select.isEmpty()));
    if (body.isObject()) {
        req.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        req.hasBody = true;
    }
    req.headers.append(QPair<QByteArray, QByteArray>("Prefer", returnRepresentation ? "return=representation"
                                                                                    : "return=minimal"));
    const BackendResponse r = co_await q.m_http->send(req);
    co_return rowsOf(r);
}
