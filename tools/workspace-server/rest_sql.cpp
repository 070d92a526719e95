/*
 * Turns a parsed query into SQL text with positional placeholders, checking names against the
 * catalogue and binding filter and paging values as parameters. jsonRows(), countRows() and
 * topWhere() are the entry points; the first two go through node(), which assembles one SELECT and
 * recurses by way of selectList() and embed() for each embedded table. A builder serves one
 * request: it collects the embed paths it has visited, and unusedNodes() compares these with the
 * query's options, so it has to be called after the build. A failing step returns nullopt with the
 * error filled in, and its callers pass that up unchanged.
 */
#include "rest_sql.h"

#include <QHash>

// Text and parameters are appended together, so the nth question mark keeps matching the nth value
// however fragments are nested.
SqlFragment& SqlFragment::operator+=(const SqlFragment& other)
{
    text += other.text;
    params += other.params;
    return *this;
}

// For fixed text and quoted names. A value belongs in bind(), because text added here brings no
// parameter with it.
SqlFragment& SqlFragment::operator+=(const QString& t)
{
    text += t;
    return *this;
}

// The value itself does not enter the text, so quotes or SQL inside it have no effect. The
// placeholder goes at the current end, which makes the order of calls significant.
SqlFragment& SqlFragment::bind(const QVariant& value)
{
    text += QLatin1Char('?');
    params.append(value);
    return *this;
}

// The left side is taken by value and extended, so neither operand changes. selectList() relies on
// this when it uses one fragment twice.
SqlFragment operator+(SqlFragment a, const SqlFragment& b)
{
    a += b;
    return a;
}

QJsonObject RestError::toJson() const
{
    // Empty details and hint are sent as JSON null, while code and message stay strings. The HTTP
    // status is not part of the body.
    auto nullable = [](const QString& s) {
        return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
    };
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("details"), nullable(details)},
                       {QStringLiteral("hint"), nullable(hint)}};
}

// Carries PostgreSQL's own code for an undefined column, though the check happens before any SQL
// runs.
RestError columnMissing(const TableInfo& table, const QString& column)
{
    return {400,
            QStringLiteral("42703"),
            QStringLiteral("column %1.%2 does not exist").arg(table.name, column),
            {},
            {}};
}

namespace {

// Casts a select may ask for, mapped to the type text that goes into the SQL.
const QHash<QString, QString>& allowedCasts()
{
    // The mapped text goes into the statement unquoted, so this table is also the limit on what a
    // cast may contain. Keys are matched exactly, and several may lead to one type: int, int4 and
    // integer all give integer.
    static const QHash<QString, QString> casts{{QStringLiteral("text"), QStringLiteral("text")},
                                               {QStringLiteral("int"), QStringLiteral("integer")},
                                               {QStringLiteral("integer"), QStringLiteral("integer")},
                                               {QStringLiteral("int4"), QStringLiteral("integer")},
                                               {QStringLiteral("bigint"), QStringLiteral("bigint")},
                                               {QStringLiteral("int8"), QStringLiteral("bigint")},
                                               {QStringLiteral("numeric"), QStringLiteral("numeric")},
                                               {QStringLiteral("float8"), QStringLiteral("double precision")},
                                               {QStringLiteral("boolean"), QStringLiteral("boolean")},
                                               {QStringLiteral("bool"), QStringLiteral("boolean")},
                                               {QStringLiteral("json"), QStringLiteral("json")},
                                               {QStringLiteral("jsonb"), QStringLiteral("jsonb")},
                                               {QStringLiteral("date"), QStringLiteral("date")},
                                               {QStringLiteral("timestamptz"), QStringLiteral("timestamptz")},
                                               {QStringLiteral("uuid"), QStringLiteral("uuid")}};
    return casts;
}

// Both parts are quoted separately: alias t0 and column id give "t0"."id". The alias keeps equal
// column names of parent and embed apart.
QString ref(const QString& alias, const QString& column)
{
    return quoteIdent(alias) + QLatin1Char('.') + quoteIdent(column);
}

// Each entry is the text between the column and its placeholder. The pattern operators include a
// cast of the column to text, so they also work on numbers or uuids. "in" and "is" are missing
// because condition() builds them itself.
const QHash<QString, QString>& comparisons()
{
    static const QHash<QString, QString> ops{{QStringLiteral("eq"), QStringLiteral(" = ")},
                                             {QStringLiteral("neq"), QStringLiteral(" <> ")},
                                             {QStringLiteral("gt"), QStringLiteral(" > ")},
                                             {QStringLiteral("gte"), QStringLiteral(" >= ")},
                                             {QStringLiteral("lt"), QStringLiteral(" < ")},
                                             {QStringLiteral("lte"), QStringLiteral(" <= ")},
                                             {QStringLiteral("like"), QStringLiteral("::text LIKE ")},
                                             {QStringLiteral("ilike"), QStringLiteral("::text ILIKE ")}};
    return ops;
}

// An empty list gives an empty fragment, which callers test to decide whether a WHERE is needed at
// all.
SqlFragment joinAll(const QList<SqlFragment>& parts, const QString& separator)
{
    SqlFragment out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

std::optional<SqlFragment> RestSqlBuilder::jsonRows(const TableInfo& table, const SqlFragment& from,
                                                    bool withNodeOptions, RestError* error)
{
    // A missing select becomes an empty list, which selectList() reads as all columns.
    const QList<SelectItem> items = m_query.select.value_or(QList<SelectItem>{});
    // The flag switches filters, order and paging for the top table alone; embeds apply their own
    // in either case.
    auto rows =
        node(table, QStringLiteral("t0"), items, QString(), from, SqlFragment(), withNodeOptions, error);
    if (!rows)
        return std::nullopt;
    // json_agg over no rows is NULL, so the coalesce turns an empty result into []. Order and
    // paging sit in the subquery and thus take effect before the rows are aggregated.
    return SqlFragment(QStringLiteral("SELECT coalesce(json_agg(_r), '[]'::json)::text FROM (")) + *rows +
           SqlFragment(QStringLiteral(") AS _r"));
}

std::optional<SqlFragment> RestSqlBuilder::countRows(const TableInfo& table, const SqlFragment& from,
                                                     RestError* error)
{
    // The same rows as the page, "!inner" embeds included, without its order and paging.
    const QList<SelectItem> items = m_query.select.value_or(QList<SelectItem>{});
    // Tells node() to leave out order and paging of the top table. Embeds keep theirs, because an
    // "!inner" condition tests the embed's result. The flag is cleared before the failure check,
    // so an error cannot leave it set for a later build.
    m_countingTop = true;
    auto rows = node(table, QStringLiteral("t0"), items, QString(), from, SqlFragment(), true, error);
    m_countingTop = false;
    if (!rows)
        return std::nullopt;
    return SqlFragment(QStringLiteral("SELECT count(*) FROM (")) + *rows +
           SqlFragment(QStringLiteral(") AS _c"));
}

// For updates and deletes, whose target is aliased "t0". The result starts with a space and is
// either a whole WHERE clause or empty, so it can be appended as it is.
std::optional<SqlFragment> RestSqlBuilder::topWhere(const TableInfo& table, RestError* error)
{
    m_usedPaths.insert(QString());
    auto w = where(table, QStringLiteral("t0"), QString(), error);
    if (!w)
        return std::nullopt;
    if (w->text.isEmpty())
        return SqlFragment();
    return SqlFragment(QStringLiteral(" WHERE ")) + *w;
}

bool RestSqlBuilder::hasTopFilters() const
{
    // value() gives default options when the top table has none, so an absent node reads as no
    // filters.
    return !m_query.nodes.value(QString()).filters.isEmpty();
}

std::optional<RestError> RestSqlBuilder::unusedNodes() const
{
    // Options for "orders" with no such embed in the select would otherwise be dropped silently.
    // The top node and nodes without any option are skipped. With several strays the hash order
    // decides which is named.
    for (auto it = m_query.nodes.constBegin(); it != m_query.nodes.constEnd(); ++it) {
        const NodeOptions& o = it.value();
        const bool empty = o.filters.isEmpty() && o.order.isEmpty() && !o.limit && !o.offset;
        if (!it.key().isEmpty() && !empty && !m_usedPaths.contains(it.key()))
            return RestError{400,
                             QStringLiteral("PGRST108"),
                             QStringLiteral("'%1' is not an embedded resource in this request").arg(it.key()),
                             {},
                             QStringLiteral("Verify that '%1' is included in the 'select' query parameter.")
                                 .arg(it.key())};
    }
    return std::nullopt;
}

std::optional<SqlFragment> RestSqlBuilder::node(const TableInfo& table, const QString& alias,
                                                const QList<SelectItem>& items, const QString& path,
                                                const SqlFragment& from, const SqlFragment& join,
                                                bool withOptions, RestError* error)
{
    // Recorded even when the node has no options, since being visited is what makes its path
    // valid.
    m_usedPaths.insert(path);
    SqlFragment inner;
    // Built first because it also yields the conditions of "!inner" embeds, which belong in this
    // node's WHERE.
    auto list = selectList(table, alias, items, path, &inner, error);
    if (!list)
        return std::nullopt;
    // The parts are joined by AND: the link to the parent row, the node's filters, then the inner
    // embeds. Each part is left out when empty.
    QList<SqlFragment> conditions;
    if (!join.text.isEmpty())
        conditions.append(join);
    if (withOptions) {
        auto w = where(table, alias, path, error);
        if (!w)
            return std::nullopt;
        if (!w->text.isEmpty())
            conditions.append(*w);
    }
    if (!inner.text.isEmpty())
        conditions.append(inner);
    // Parameters follow the text: those of embeds in the select list come first, then those of the
    // source, such as a procedure's arguments, then the conditions.
    SqlFragment out =
        SqlFragment(QStringLiteral("SELECT ")) + *list + SqlFragment(QStringLiteral(" FROM ")) + from;
    if (!conditions.isEmpty())
        out += SqlFragment(QStringLiteral(" WHERE ")) + joinAll(conditions, QStringLiteral(" AND "));
    // A count leaves out order and limit at the top level, as the limit would cap the total it is
    // meant to find.
    if (withOptions && !(m_countingTop && path.isEmpty())) {
        auto tail = orderAndPaging(table, alias, path, error);
        if (!tail)
            return std::nullopt;
        out += *tail;
    }
    return out;
}

std::optional<SqlFragment> RestSqlBuilder::selectList(const TableInfo& table, const QString& alias,
                                                      const QList<SelectItem>& items, const QString& path,
                                                      SqlFragment* innerConditions, RestError* error)
{
    QList<SqlFragment> parts;
    QList<SqlFragment> inner;
    // No items, as for an absent select or an embed without a list, is treated as a single star.
    const QList<SelectItem> effective =
        items.isEmpty() ? QList<SelectItem>{SelectItem{SelectItem::Kind::Star, {}, {}, {}, {}, false, {}}}
                        : items;
    for (const SelectItem& item : effective) {
        if (item.kind == SelectItem::Kind::Star) {
            // Every read of a whole row lists all columns: one text, names quoted at load.
            const QString prefix = quoteIdent(alias) + QLatin1Char('.');
            // Columns are written out from the catalogue instead of as "*". The quoted name is
            // taken from the entry when present and made here otherwise.
            QString list;
            for (const ColumnInfo& c : table.columns) {
                if (!list.isEmpty())
                    list += QLatin1String(", ");
                list += prefix;
                list += c.quoted.isEmpty() ? quoteIdent(c.name) : c.quoted;
            }
            if (!list.isEmpty())
                parts.append(SqlFragment(std::move(list)));
            continue;
        }
        if (item.kind == SelectItem::Kind::Column) {
            // Looked up before the count case below, so a real column named count wins over the
            // row count.
            const ColumnInfo* c = table.column(item.name);
            // "rel(count)": an embed of only its row count, as [{"count": n}].
            if (!c && item.name == QLatin1String("count") && item.cast.isEmpty() && !path.isEmpty() &&
                effective.size() == 1) {
                // An aggregate without GROUP BY yields one row, so the embed becomes an array with
                // one object. The size check above keeps it from being mixed with plain columns,
                // which would need grouping.
                parts.append(SqlFragment(QStringLiteral("count(*) AS ") + quoteIdent(item.outputName())));
                continue;
            }
            if (!c) {
                *error = columnMissing(table, item.name);
                return std::nullopt;
            }
            QString text = ref(alias, c->name);
            if (!item.cast.isEmpty()) {
                // Refused here, because the type text cannot be bound as a parameter.
                if (!allowedCasts().contains(item.cast)) {
                    *error = {400,
                              QStringLiteral("PGRST100"),
                              QStringLiteral("unsupported cast \"%1\"").arg(item.cast),
                              {},
                              {}};
                    return std::nullopt;
                }
                text += QStringLiteral("::") + allowedCasts().value(item.cast);
            }
            // The alias is written in all cases, since it becomes the key in the JSON object. For
            // price::text this gives "t0"."price"::text AS "price".
            parts.append(SqlFragment(text + QStringLiteral(" AS ") + quoteIdent(item.outputName())));
            continue;
        }
        // Paths use the output name, so an embed with an alias is filtered under that alias. An
        // embed author inside posts has the path "posts.author", which must match the key in the
        // query's nodes.
        const QString childPath =
            path.isEmpty() ? item.outputName() : path + QLatin1Char('.') + item.outputName();
        bool toOne = false;
        auto e = embed(table, alias, item, childPath, &toOne, error);
        if (!e)
            return std::nullopt;
        parts.append(*e + SqlFragment(QStringLiteral(" AS ") + quoteIdent(item.outputName())));
        // An inner embed drops parent rows without a match. The same subquery is repeated in the
        // WHERE, parameters included: a to-one embed must not be NULL, a to-many array must not be
        // empty.
        if (item.inner) {
            inner.append(toOne ? SqlFragment(QStringLiteral("(")) + *e +
                                     SqlFragment(QStringLiteral(") IS NOT NULL"))
                               : SqlFragment(QStringLiteral("json_array_length(")) + *e +
                                     SqlFragment(QStringLiteral(") > 0")));
        }
    }
    *innerConditions = joinAll(inner, QStringLiteral(" AND "));
    return joinAll(parts, QStringLiteral(", "));
}

std::optional<SqlFragment> RestSqlBuilder::embed(const TableInfo& parent, const QString& parentAlias,
                                                 const SelectItem& item, const QString& path, bool* toOneOut,
                                                 RestError* error)
{
    // An unknown table leaves the list of relations empty and so gets the same reply as two tables
    // without a link.
    const TableInfo* child = m_schema.table(item.name);
    QList<ForeignKey> rels;
    if (child) {
        for (const ForeignKey& fk : m_schema.relations(parent.name, child->name)) {
            // A hint matches the name of the constraint or its column. A key over several columns
            // can be picked by name only, as the hint is compared as a list of one.
            if (item.hint.isEmpty() || fk.name == item.hint || fk.columns == QStringList{item.hint})
                rels.append(fk);
        }
    }
    if (rels.isEmpty()) {
        *error = {
            400,
            QStringLiteral("PGRST200"),
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(parent.name, item.name),
            QStringLiteral("Searched for a foreign key relationship between '%1' and '%2'%3 in the schema "
                           "'public', but no matches were found.")
                .arg(parent.name, item.name,
                     item.hint.isEmpty() ? QString() : QStringLiteral(" using the hint '%1'").arg(item.hint)),
            {}};
        return std::nullopt;
    }
    // Guessing between several keys could return the wrong rows, so the reply lists each choice in
    // the form 'table!constraint', which the client can use as a hint.
    if (rels.size() > 1) {
        QStringList options;
        for (const ForeignKey& fk : rels)
            options.append(QStringLiteral("'%1!%2'").arg(item.name, fk.name));
        *error = {
            300,
            QStringLiteral("PGRST201"),
            QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                .arg(parent.name, item.name),
            {},
            QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired relationship in "
                           "the 'details' key.")
                .arg(item.name, options.join(QStringLiteral(", ")))};
        return std::nullopt;
    }
    const ForeignKey& fk = rels.first();
    // The side that holds the key decides. If orders references customers, embedding customers in
    // orders gives one object, while embedding orders in customers gives an array. A table that
    // references itself counts as to-one.
    const bool toOne = fk.table == parent.name;
    *toOneOut = toOne;
    // Each embed has its own alias, so one table can appear at several places in a query without
    // its columns being confused.
    const QString alias = nextAlias();
    QStringList join;
    // Key columns and referenced columns pair up by index, so a key over two columns gives two
    // equalities. The condition names the parent's alias, which makes the subquery run per parent
    // row.
    for (qsizetype i = 0; i < fk.columns.size(); ++i) {
        join.append(
            toOne ? ref(alias, fk.refColumns[i]) + QStringLiteral(" = ") + ref(parentAlias, fk.columns[i])
                  : ref(alias, fk.columns[i]) + QStringLiteral(" = ") + ref(parentAlias, fk.refColumns[i]));
    }
    const SqlFragment from(qualified(child->name) + QStringLiteral(" AS ") + quoteIdent(alias));
    // The node options are on for embeds, also when the top table's are off, so filters and limits
    // on an embed hold in replies to writes.
    auto rows = node(*child, alias, item.children, path, from,
                     SqlFragment(join.join(QStringLiteral(" AND "))), true, error);
    if (!rows)
        return std::nullopt;
    // The inner SELECT is wrapped under a second alias, so the JSON holds just the selected
    // columns and follows the embed's order and limit.
    const QString derived = QStringLiteral("_e") + alias;
    // As a value in a select list the subquery may return one row at most, which LIMIT 1 ensures.
    // No match gives NULL, the case an inner embed tests for.
    if (toOne)
        return SqlFragment(QStringLiteral("(SELECT row_to_json(%1) FROM (").arg(derived)) + *rows +
               SqlFragment(QStringLiteral(") AS %1 LIMIT 1)").arg(derived));
    // Without matching rows the embed is [] and not null, which also keeps json_array_length()
    // usable in the inner condition.
    return SqlFragment(QStringLiteral("coalesce((SELECT json_agg(%1) FROM (").arg(derived)) + *rows +
           SqlFragment(QStringLiteral(") AS %1), '[]'::json)").arg(derived));
}

std::optional<SqlFragment> RestSqlBuilder::where(const TableInfo& table, const QString& alias,
                                                 const QString& path, RestError* error)
{
    QList<SqlFragment> parts;
    // Separate filters of a node must all hold. A path without filters gives an empty fragment,
    // which callers take as no condition.
    for (const Condition& c : m_query.nodes.value(path).filters) {
        auto f = condition(table, alias, c, error);
        if (!f)
            return std::nullopt;
        parts.append(*f);
    }
    return joinAll(parts, QStringLiteral(" AND "));
}

std::optional<SqlFragment> RestSqlBuilder::condition(const TableInfo& table, const QString& alias,
                                                     const Condition& c, RestError* error)
{
    SqlFragment out;
    if (c.kind != Condition::Kind::Leaf) {
        QList<SqlFragment> parts;
        for (const Condition& child : c.children) {
            auto f = condition(table, alias, child, error);
            if (!f)
                return std::nullopt;
            parts.append(*f);
        }
        // The parentheses keep a group together when it is joined with others: without them, a OR
        // b AND c would bind as a OR (b AND c).
        out =
            SqlFragment(QStringLiteral("(")) +
            joinAll(parts, c.kind == Condition::Kind::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) +
            SqlFragment(QStringLiteral(")"));
    } else {
        // An unknown column stops the build here, so the name that reaches the SQL comes from the
        // catalogue.
        const ColumnInfo* col = table.column(c.column);
        if (!col) {
            *error = columnMissing(table, c.column);
            return std::nullopt;
        }
        const QString r = ref(alias, col->name);
        if (c.op == QLatin1String("in")) {
            // "IN ()" is not valid SQL. No value is in an empty list, so the condition is false,
            // and a negated one becomes NOT (false), which holds for all rows.
            if (c.items.isEmpty()) {
                out = SqlFragment(QStringLiteral("false"));
            } else {
                out = SqlFragment(r + QStringLiteral(" IN ("));
                // Each item has its own placeholder, so three items give IN (?, ?, ?) and a comma
                // inside an item does not split it.
                for (qsizetype i = 0; i < c.items.size(); ++i) {
                    if (i > 0)
                        out += QStringLiteral(", ");
                    out.bind(c.items[i]);
                }
                out += QStringLiteral(")");
            }
        } else if (c.op == QLatin1String("is")) {
            // The operand of IS is a keyword and cannot be bound, so it is mapped to fixed text.
            // Letter case does not matter, and other words are refused.
            static const QHash<QString, QString> is{
                {QStringLiteral("null"), QStringLiteral(" IS NULL")},
                {QStringLiteral("not_null"), QStringLiteral(" IS NOT NULL")},
                {QStringLiteral("true"), QStringLiteral(" IS TRUE")},
                {QStringLiteral("false"), QStringLiteral(" IS FALSE")},
                {QStringLiteral("unknown"), QStringLiteral(" IS UNKNOWN")}};
            if (!is.contains(c.value.toLower())) {
                *error = {400,
                          QStringLiteral("PGRST100"),
                          QStringLiteral("\"failed to parse filter (is.%1)\"").arg(c.value),
                          {},
                          {}};
                return std::nullopt;
            }
            out = SqlFragment(r + is.value(c.value.toLower()));
        } else {
            QString value = c.value;
            // The star serves as wildcard in a URL, where a percent sign needs escaping: jo*
            // becomes jo%. A percent sign or underscore already in the value keeps its LIKE
            // meaning.
            if (c.op == QLatin1String("like") || c.op == QLatin1String("ilike"))
                value.replace(QLatin1Char('*'), QLatin1Char('%'));
            out = SqlFragment(r + comparisons().value(c.op));
            out.bind(value);
        }
    }
    // The parentheses make NOT cover the whole condition. SQL's three-valued logic still applies:
    // where a column is NULL, both a comparison and its negation are NULL, so neither selects the
    // row.
    if (c.negate)
        return SqlFragment(QStringLiteral("NOT (")) + out + SqlFragment(QStringLiteral(")"));
    return out;
}

std::optional<SqlFragment> RestSqlBuilder::orderAndPaging(const TableInfo& table, const QString& alias,
                                                          const QString& path, RestError* error)
{
    const NodeOptions options = m_query.nodes.value(path);
    SqlFragment out;
    QStringList terms;
    for (const OrderTerm& t : options.order) {
        const ColumnInfo* col = table.column(t.column);
        if (!col) {
            *error = columnMissing(table, t.column);
            return std::nullopt;
        }
        QString term =
            ref(alias, col->name) + (t.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        // Left out when not asked for, so PostgreSQL's default applies: NULLs come last in
        // ascending and first in descending order.
        if (t.nullsFirst)
            term += *t.nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        terms.append(term);
    }
    // The clauses have to be added in this order, as the limit and offset values are matched to
    // their placeholders by position.
    if (!terms.isEmpty())
        out += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    // A limit of 0 is still a limit: the test is whether one was given, not its value.
    if (options.limit) {
        out += QStringLiteral(" LIMIT ");
        out.bind(QString::number(*options.limit));
    }
    // Independent of the limit, so an offset alone skips rows and returns all that follow.
    if (options.offset) {
        out += QStringLiteral(" OFFSET ");
        out.bind(QString::number(*options.offset));
    }
    return out;
}
