#pragma once

#include "rest_grammar.h"
#include "schema_cache.h"

#include <QJsonObject>
#include <QSet>
#include <QVariantList>

#include <optional>

// SQL text with its bound values, in text order. Text comes only from constants and catalogue
// names; every value from a request is a parameter ("?").
struct SqlFragment {
    QString text;
    QVariantList params;

    SqlFragment() = default;
    SqlFragment(QString t) : text(std::move(t)) {}
    SqlFragment& operator+=(const SqlFragment& other);
    SqlFragment& operator+=(const QString& t);
    SqlFragment& bind(const QVariant& value); // appends "?"
};
SqlFragment operator+(SqlFragment a, const SqlFragment& b);

struct RestError {
    int status = 400;
    QString code;
    QString message;
    QString details;
    QString hint;
    QJsonObject toJson() const;
};

// Turns a parsed query into SQL over the catalogue. One builder per request.
class RestSqlBuilder {
public:
    RestSqlBuilder(const SchemaCache& schema, const ParsedQuery& query) : m_schema(schema), m_query(query) {}

    // SELECT coalesce(json_agg(...)) of the rows of `from` (which must alias the rows "t0"),
    // shaped by select, filters, order and paging of the top node when `withNodeOptions`.
    std::optional<SqlFragment> jsonRows(const TableInfo& table, const SqlFragment& from, bool withNodeOptions,
                                        RestError* error);
    // SELECT count(*) over the same rows, without order and paging.
    std::optional<SqlFragment> countRows(const TableInfo& table, const SqlFragment& from, RestError* error);
    // " WHERE ..." for the top node's filters on alias "t0" (empty text when none).
    std::optional<SqlFragment> topWhere(const TableInfo& table, RestError* error);
    bool hasTopFilters() const;
    // Any node options naming an embed that the select does not hold.
    std::optional<RestError> unusedNodes() const;

private:
    std::optional<SqlFragment> node(const TableInfo& table, const QString& alias,
                                    const QList<SelectItem>& items, const QString& path,
                                    const SqlFragment& from, const SqlFragment& join, bool withOptions,
                                    RestError* error);
    std::optional<SqlFragment> selectList(const TableInfo& table, const QString& alias,
                                          const QList<SelectItem>& items, const QString& path,
                                          SqlFragment* innerConditions, RestError* error);
    std::optional<SqlFragment> embed(const TableInfo& parent, const QString& parentAlias,
                                     const SelectItem& item, const QString& path, bool* toOne,
                                     RestError* error);
    std::optional<SqlFragment> where(const TableInfo& table, const QString& alias, const QString& path,
                                     RestError* error);
    std::optional<SqlFragment> condition(const TableInfo& table, const QString& alias, const Condition& c,
                                         RestError* error);
    std::optional<SqlFragment> orderAndPaging(const TableInfo& table, const QString& alias,
                                              const QString& path, RestError* error);
    QString nextAlias() { return QStringLiteral("t%1").arg(++m_aliasCounter); }

    const SchemaCache& m_schema;
    const ParsedQuery& m_query;
    int m_aliasCounter = 0;
    bool m_countingTop = false; // building the count: the top node has no order or paging
    QSet<QString> m_usedPaths;
};

RestError columnMissing(const TableInfo& table, const QString& column);
