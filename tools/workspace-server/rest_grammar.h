#pragma once

#include "http_types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The URL grammar of the REST interface, parsed into plain values. Nothing here touches SQL;
// names are checked against the catalogue when the query is built (rest_sql).

struct SelectItem {
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    QString name;  // column, or the embedded table
    QString alias; // output key; empty: the name
    QString cast;  // "::type" of a column
    QString hint;  // foreign key name or column that picks the relationship
    bool inner = false;
    QList<SelectItem> children;

    QString outputName() const { return alias.isEmpty() ? name : alias; }
};

struct Condition {
    enum class Kind { Leaf, And, Or };
    Kind kind = Kind::Leaf;
    bool negate = false;
    QString column;
    QString op;        // eq neq gt gte lt lte like ilike in is
    QString value;     // operand of a leaf
    QStringList items; // operands of "in"
    QList<Condition> children;
};

struct OrderTerm {
    QString column;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// Filters, order and paging of one node: the top table ("") or an embed ("rel", "rel.sub").
struct NodeOptions {
    QList<Condition> filters;
    QList<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

struct ParsedQuery {
    std::optional<QList<SelectItem>> select; // absent: "*"
    QHash<QString, NodeOptions> nodes;
    std::optional<QStringList> onConflict;
    std::optional<QStringList> columns;
    QueryItems unusedParams; // key/value pairs left for a procedure's arguments (GET /rpc)
};

struct GrammarError {
    QString message;
    QString details;
};

// Deepest nesting of parentheses (embeds, logic trees) a query parameter may have.
constexpr int kMaxNesting = 32;

std::optional<QList<SelectItem>> parseSelect(const QString& text, GrammarError* error);
std::optional<Condition> parseFilter(const QString& column, const QString& value, GrammarError* error);
std::optional<Condition> parseLogic(const QString& op, bool negate, const QString& value,
                                    GrammarError* error);
std::optional<QList<OrderTerm>> parseOrder(const QString& text, GrammarError* error);
// A comma list where items may be double-quoted ("a,b" stays one item; \" and \\ escape).
QStringList splitQuotedList(const QString& text);

// Splits the query into the parts above. `argNames`: keys that are procedure arguments
// (GET /rpc), kept in unusedParams instead of being read as filters.
std::optional<ParsedQuery> parseRestQuery(const QueryItems& items, const QStringList& argNames,
                                          GrammarError* error);
