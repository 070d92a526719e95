#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendHttp;

// A REST table query (client.from("table")), a value type: each call returns a changed copy,
// and a terminal coroutine sends it. Values are encoded as the REST service reads them ("+"
// as %2B, so "+01:00" and "+1 555" survive). Updates and deletes without a filter are refused.
//
//   auto rows = co_await client.from("organization_members")
//       .select("organization_id, role, status, organizations(name)")
//       .eq("user_id", uid).eq("status", "active").execute();
//   co_await client.from("staff_presence").upsert(row, "organization_id,user_id");
class PostgrestQuery {
public:
    PostgrestQuery(BackendHttp* http, QString table);

    // Column list, embeds allowed: "id, profiles!fk_name(full_name, avatar_path)". White
    // space outside double quotes is dropped. Default "*".
    PostgrestQuery select(QString columns) const;

    PostgrestQuery eq(QString column, QJsonValue value) const;
    PostgrestQuery neq(QString column, QJsonValue value) const;
    PostgrestQuery gt(QString column, QJsonValue value) const;
    PostgrestQuery gte(QString column, QJsonValue value) const;
    PostgrestQuery lt(QString column, QJsonValue value) const;
    PostgrestQuery lte(QString column, QJsonValue value) const;
    PostgrestQuery like(QString column, QString pattern) const;
    PostgrestQuery ilike(QString column, QString pattern) const;
    // in.(a,b): items with reserved characters are quoted.
    PostgrestQuery in(QString column, QJsonArray values) const;
    PostgrestQuery in(QString column, QStringList values) const;
    // is.null / is.true / is.false (value null, true or false).
    PostgrestQuery is(QString column, QJsonValue nullOrBool) const;
    // Negated operator: not_("deleted_at", "is", "null") gives deleted_at=not.is.null.
    PostgrestQuery not_(QString column, QString op, QJsonValue value) const;
    // Any other operator, value as the service reads it (only "+" and URL characters encoded).
    PostgrestQuery filter(QString column, QString op, QString value) const;

    // Adds an order key (several calls: several keys). Defaults: descending, nulls last.
    PostgrestQuery order(QString column, bool ascending = false, bool nullsFirst = false) const;
    PostgrestQuery limit(int count) const;
    // Rows from..to (zero-based, both included) of the ordered result, as offset and limit. The
    // service may still return fewer: it caps the rows of one read.
    PostgrestQuery range(int from, int to) const;

    // GET: the rows.
    QCoro::Task<QJsonArray> execute() const;
    // Every row: reads page after page (`pageSize` rows each) until a page comes back empty,
    // since the service caps one read and a short page may still have more after it. The query
    // must be in a total order (end it with a unique column), else rows could move between pages.
    QCoro::Task<QJsonArray> executeAll(int pageSize = 1000) const;
    // Exactly one row, else BackendError 406 "PGRST116".
    QCoro::Task<QJsonObject> single() const;
    // None for no row, the row for one, BackendError 406 "PGRST116" for more.
    QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;

    // rows: one object or an array of objects. The rows come back when returnRepresentation.
    // Rows with different key sets go in one request per key set, so that no row is given
    // NULL (or a default) for a key only another row has.
    QCoro::Task<QJsonArray> insert(QJsonValue rows, bool returnRepresentation = false) const;
    // onConflict: the columns of a unique constraint ("organization_id,client_record_id"),
    // empty for the primary key. Conflicting rows are merged: only the sent columns change
    // (ignoreDuplicates: they are left alone).
    QCoro::Task<QJsonArray> upsert(QJsonValue rows, QString onConflict = {},
                                   bool returnRepresentation = false, bool ignoreDuplicates = false) const;
    // PATCH of the filtered rows; refused without a filter.
    QCoro::Task<QJsonArray> update(QJsonObject values, bool returnRepresentation = false) const;
    // DELETE of the filtered rows; refused without a filter.
    QCoro::Task<QJsonArray> remove(bool returnRepresentation = false) const;

    // The query part as sent (for tests and logs): "select=...&col=eq.v&order=...".
    QString encodedQuery(bool includeSelect = true) const;
    QString table() const { return m_table; }

private:
    PostgrestQuery withFilter(const QString& column, const QString& op, const QString& value) const;
    static QCoro::Task<QJsonArray> runRead(PostgrestQuery q);
    static QCoro::Task<QJsonArray> runReadAll(PostgrestQuery q, int pageSize);
    static QCoro::Task<QJsonObject> runSingle(PostgrestQuery q);
    static QCoro::Task<std::optional<QJsonObject>> runMaybeSingle(PostgrestQuery q);
    static QCoro::Task<QJsonArray> runWrite(PostgrestQuery q, QJsonValue rows, QString prefer,
                                            QString onConflict);
    static QCoro::Task<QJsonArray> runFiltered(PostgrestQuery q, QByteArray method, QJsonValue body,
                                               bool returnRepresentation);

    BackendHttp* m_http = nullptr;
    QString m_table;
    QString m_select;
    QList<QPair<QString, QString>> m_filters; // column, "op.value" (not yet URL-encoded)
    QStringList m_order;
    // No limit below 0. Two plain integers, the size of the optional limit they replaced.
    qint32 m_limit = -1;
    qint32 m_offset = 0;
};

// Value text of a filter as the REST service reads it: strings as they are, booleans
// "true"/"false", numbers in shortest form, null "null".
QString postgrestValueText(const QJsonValue& v);
// Quotes an in-list item when it holds a reserved character.
QString postgrestListItem(const QString& item);
// Percent-encodes a query key or value: "+" and everything outside the characters the
// REST grammar uses; the service decodes it back.
QByteArray postgrestEncode(const QString& text);
