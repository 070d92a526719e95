/*
 * Turns the key/value pairs of a REST query string into a ParsedQuery of selected columns and
 * per-node filters, ordering and paging. parseRestQuery walks the items once, bounds the nesting
 * of each value and hands it to the parser its key calls for. Select lists and logic trees are
 * parsed by pairs of functions that call each other, one round per parenthesis level, over text
 * cut by splitTopLevel. A parser that fails writes to `error`, which must not be null, and returns
 * an empty optional or false; callers pass that straight up, so one bad item rejects the whole
 * query.
 */
#include "rest_grammar.h"

namespace {

// Matched case-sensitively. "not" is absent because parseFilter strips it as a prefix before
// looking the operator up.
const QStringList kOperators{QStringLiteral("eq"),   QStringLiteral("neq"),   QStringLiteral("gt"),
                             QStringLiteral("gte"),  QStringLiteral("lt"),    QStringLiteral("lte"),
                             QStringLiteral("like"), QStringLiteral("ilike"), QStringLiteral("in"),
                             QStringLiteral("is")};

// Splits at `sep` on depth 0, outside double quotes.
QStringList splitTopLevel(const QString& text, QChar sep)
{
    // Quotes and backslashes stay in the parts, so callers unquote them afterwards. For example
    // `a,b(c,d),"x,y"` gives `a`, `b(c,d)` and `"x,y"`.
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            current += c;
            // An escaped character is copied together with its backslash, so `\"` does not end the
            // quoted run.
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == sep && depth == 0) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // Added even when empty: empty text yields one empty part and a trailing separator yields an
    // empty last part. Callers that need an empty list must test for that first.
    parts.append(current);
    return parts;
}

// Strips one pair of surrounding quotes and resolves backslash escapes; text not quoted at both
// ends comes back unchanged. `"a\"b"` becomes `a"b`.
QString unquote(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        // The bound leaves out the closing quote, so a backslash right before it is kept as a
        // literal character.
        if (text[i] == QLatin1Char('\\') && i + 2 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Deepest parenthesis nesting outside double quotes; stops counting past `limit`.
int nestingDepth(const QString& text, int limit)
{
    // Skips quotes and escapes by the same rules as splitTopLevel, so parentheses inside a quoted
    // value don't count. `a(b(c))` gives 2; the result never exceeds `limit` by more than one.
    int depth = 0;
    int deepest = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && deepest <= limit; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            deepest = qMax(deepest, ++depth);
        } else if (c == QLatin1Char(')')) {
            --depth;
        }
    }
    return deepest;
}

// The length is counted in UTF-16 units, as QString stores text, not in encoded bytes.
bool validName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 63;
}

// Declared ahead because parseSelectList and parseSelectItem call each other for embedded lists.
std::optional<SelectItem> parseSelectItem(const QString& raw, GrammarError* error);

std::optional<QList<SelectItem>> parseSelectList(const QString& text, GrammarError* error)
{
    QList<SelectItem> items;
    for (const QString& part : splitTopLevel(text, QLatin1Char(','))) {
        // An empty entry, as in `a,,b` or after a trailing comma, is an error and is not skipped.
        if (part.trimmed().isEmpty()) {
            *error = {QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text), {}};
            return std::nullopt;
        }
        auto item = parseSelectItem(part.trimmed(), error);
        if (!item)
            return std::nullopt;
        items.append(*item);
    }
    return items;
}

// Peels one entry from the outside in: parentheses, alias, cast, then `!` hints.
// `author:users!inner(id,name)` becomes an Embed named `users` with alias `author`, `inner` set
// and the children `id` and `name`.
std::optional<SelectItem> parseSelectItem(const QString& raw, GrammarError* error)
{
    SelectItem item;
    QString head = raw;
    const qsizetype open = raw.indexOf(QLatin1Char('('));
    if (open >= 0) {
        if (!raw.endsWith(QLatin1Char(')'))) {
            *error = {QStringLiteral("failed to parse select parameter (%1)").arg(raw), {}};
            return std::nullopt;
        }
        item.kind = SelectItem::Kind::Embed;
        head = raw.left(open).trimmed();
        const QString inside = raw.mid(open + 1, raw.size() - open - 2);
        // `users()` is a valid embed without children. It needs its own branch because
        // parseSelectList rejects empty text.
        if (inside.trimmed().isEmpty()) {
            item.children.clear();
        } else {
            auto children = parseSelectList(inside, error);
            if (!children)
                return std::nullopt;
            item.children = *children;
        }
    }
    // alias:name, but not the "::" of a cast
    const qsizetype colon = head.indexOf(QLatin1Char(':'));
    // In `total:price::text` the first colon is followed by `p`, so `total` is the alias; in
    // `price::text` it begins the cast and no alias is taken.
    if (colon > 0 && head.mid(colon, 2) != QLatin1String("::")) {
        item.alias = head.left(colon).trimmed();
        head = head.mid(colon + 1).trimmed();
    }
    const qsizetype cast = head.indexOf(QLatin1String("::"));
    if (cast >= 0) {
        item.cast = head.mid(cast + 2).trimmed();
        head = head.left(cast).trimmed();
    }
    // The first piece is the name. `left` is accepted but leaves no trace in the item, and with
    // several other hints the last one wins.
    QStringList hints = head.split(QLatin1Char('!'));
    item.name = unquote(hints.takeFirst().trimmed());
    for (const QString& h : hints) {
        if (h == QLatin1String("inner"))
            item.inner = true;
        else if (h != QLatin1String("left"))
            item.hint = h.trimmed();
    }
    // Runs after the alias is split off, so `x:*` does not become a Star and goes on as an item
    // named `*`.
    if (item.kind != SelectItem::Kind::Embed && item.name == QLatin1String("*") && item.alias.isEmpty()) {
        item.kind = SelectItem::Kind::Star;
        return item;
    }
    // Parentheses always mean an embed, so a cast with arguments such as `price::numeric(10)` ends
    // up here as an embed with a cast and is rejected.
    if (!validName(item.name) || (item.kind == SelectItem::Kind::Embed && !item.cast.isEmpty())) {
        *error = {QStringLiteral("failed to parse select parameter (%1)").arg(raw), {}};
        return std::nullopt;
    }
    return item;
}

// Parses one member of a logic tree: a nested `and(...)` or `or(...)` group, or a
// `column.op.value` leaf, each optionally preceded by `not.`.
std::optional<Condition> parseLogicItem(const QString& text, GrammarError* error)
{
    QString t = text.trimmed();
    bool negate = false;
    if (t.startsWith(QLatin1String("not."))) {
        negate = true;
        t = t.mid(4);
    }
    // The prefix includes the parenthesis, so a column such as `order` is not mistaken for a
    // group. The parenthesis is then left in the text, because parseLogic expects it.
    for (const char* op : {"and", "or"}) {
        const QString prefix = QLatin1String(op) + QLatin1Char('(');
        if (t.startsWith(prefix))
            return parseLogic(QLatin1String(op), negate, t.mid(qsizetype(qstrlen(op))), error);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        *error = {QStringLiteral("\"failed to parse logic tree (%1)\"").arg(text), {}};
        return std::nullopt;
    }
    // parseFilter handles negation itself, so the prefix is moved: `not.age.gte.18` becomes column
    // `age` with value `not.gte.18`. Negating twice, as in `not.age.not.eq.1`, fails, since
    // parseFilter strips only one `not.`.
    QString value = t.mid(dot + 1);
    if (negate)
        value = QStringLiteral("not.") + value;
    // Inside a tree, quotes protect commas and parentheses, so they are removed here:
    // `name.eq."a,b"` compares with `a,b`. For `in`, parseFilter has already unquoted each item.
    auto leaf = parseFilter(t.left(dot), value, error);
    if (leaf && leaf->op != QLatin1String("in"))
        leaf->value = unquote(leaf->value);
    return leaf;
}

} // namespace

QStringList splitQuotedList(const QString& text)
{
    QStringList out;
    // Without this, empty text would give a list holding one empty string, and `in.()` would have
    // one item instead of none.
    if (text.isEmpty())
        return out;
    // Spaces around an item are kept as part of it.
    for (const QString& part : splitTopLevel(text, QLatin1Char(',')))
        out.append(unquote(part));
    return out;
}

std::optional<QList<SelectItem>> parseSelect(const QString& text, GrammarError* error)
{
    // A blank select succeeds with an empty list, which callers can tell from the empty optional
    // of a failure.
    if (text.trimmed().isEmpty())
        return QList<SelectItem>{};
    return parseSelectList(text, error);
}

// Parses the value side of `column=op.value`. Quotes in a plain value are kept here; only
// parseLogicItem removes them.
std::optional<Condition> parseFilter(const QString& column, const QString& value, GrammarError* error)
{
    Condition c;
    c.column = column.trimmed();
    QString rest = value;
    if (rest.startsWith(QLatin1String("not."))) {
        c.negate = true;
        rest = rest.mid(4);
    }
    // Only the first dot separates, so `eq.1.5` gives operator `eq` and value `1.5`. `eq.` is
    // valid with an empty value, but `eq` without a dot is refused.
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    c.op = dot < 0 ? rest : rest.left(dot);
    c.value = dot < 0 ? QString() : rest.mid(dot + 1);
    if (!kOperators.contains(c.op) || dot < 0 || !validName(c.column)) {
        *error = {QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 1)").arg(value),
                  QStringLiteral("unexpected \"%1\" expecting an operator").arg(c.op)};
        return std::nullopt;
    }
    if (c.op == QLatin1String("in")) {
        if (!c.value.startsWith(QLatin1Char('(')) || !c.value.endsWith(QLatin1Char(')'))) {
            *error = {QStringLiteral("\"failed to parse filter (%1)\"").arg(value), {}};
            return std::nullopt;
        }
        c.items = splitQuotedList(c.value.mid(1, c.value.size() - 2));
    }
    return c;
}

// `value` must include its outer parentheses and something between them, so `()` is refused.
// Recursion depth is not checked here: parseRestQuery does that before parsing starts.
std::optional<Condition> parseLogic(const QString& op, bool negate, const QString& value, GrammarError* error)
{
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')) || value.size() < 3) {
        *error = {QStringLiteral("\"failed to parse logic tree (%1)\"").arg(value), {}};
        return std::nullopt;
    }
    Condition c;
    c.kind = op == QLatin1String("or") ? Condition::Kind::Or : Condition::Kind::And;
    c.negate = negate;
    for (const QString& part : splitTopLevel(value.mid(1, value.size() - 2), QLatin1Char(','))) {
        auto child = parseLogicItem(part, error);
        if (!child)
            return std::nullopt;
        c.children.append(*child);
    }
    return c;
}

std::optional<QList<OrderTerm>> parseOrder(const QString& text, GrammarError* error)
{
    QList<OrderTerm> terms;
    // A plain split: quotes have no meaning in an order list, and empty text yields one empty
    // column, which fails the name check.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList bits = part.trimmed().split(QLatin1Char('.'));
        OrderTerm t;
        t.column = bits.value(0).trimmed();
        bool bad = !validName(t.column) || bits.size() > 3;
        // Modifiers may come in either order, and a later one overrides an earlier one of its
        // kind.
        for (qsizetype i = 1; i < bits.size() && !bad; ++i) {
            const QString& b = bits[i];
            if (b == QLatin1String("asc"))
                t.descending = false;
            else if (b == QLatin1String("desc"))
                t.descending = true;
            else if (b == QLatin1String("nullsfirst"))
                t.nullsFirst = true;
            else if (b == QLatin1String("nullslast"))
                t.nullsFirst = false;
            else
                bad = true;
        }
        if (bad) {
            *error = {QStringLiteral("\"failed to parse order (%1)\"").arg(text), {}};
            return std::nullopt;
        }
        terms.append(t);
    }
    return terms;
}

namespace {

bool parsePaging(const QString& value, std::optional<qint64>& target, GrammarError* error)
{
    bool ok = false;
    // Text that is not a number or overflows 64 bits clears `ok`. `target` is written only on
    // success; zero is accepted.
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < 0) {
        *error = {QStringLiteral("\"failed to parse limit or offset (%1)\"").arg(value), {}};
        return false;
    }
    target = n;
    return true;
}

// One parameter that belongs to a node: filter, logic tree, order or paging.
bool applyNodeParam(ParsedQuery& q, const QString& key, const QString& value, GrammarError* error)
{
    QString path;
    QString last = key;
    bool negateLogic = false;
    // `not.or` and `not.and` contain a dot themselves, so they are matched before the split at the
    // last dot. `posts.not.or` gives path `posts` and a negated `or`; the plain split would give
    // path `posts.not`.
    for (const QString& logic : {QStringLiteral("not.or"), QStringLiteral("not.and")}) {
        if (key == logic) {
            last = logic.mid(4);
            negateLogic = true;
        } else if (key.endsWith(QLatin1Char('.') + logic)) {
            path = key.left(key.size() - logic.size() - 1);
            last = logic.mid(4);
            negateLogic = true;
        }
    }
    if (!negateLogic) {
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            path = key.left(dot);
            last = key.mid(dot + 1);
        }
    }
    // Creates the node on first use; the empty path is the root. The path is not compared with the
    // embeds named in `select`.
    NodeOptions& node = q.nodes[path];
    if (last == QLatin1String("order")) {
        auto order = parseOrder(value, error);
        if (!order)
            return false;
        node.order = *order;
        return true;
    }
    if (last == QLatin1String("limit"))
        return parsePaging(value, node.limit, error);
    if (last == QLatin1String("offset"))
        return parsePaging(value, node.offset, error);
    // `negateLogic` matters only for trees; a plain filter carries its negation in the value, as
    // in `not.eq.5`.
    std::optional<Condition> c = (last == QLatin1String("or") || last == QLatin1String("and"))
                                     ? parseLogic(last, negateLogic, value, error)
                                     : parseFilter(last, value, error);
    if (!c)
        return false;
    // Filters accumulate over repeated keys, whereas a repeated order, limit or offset replaces
    // the earlier one.
    node.filters.append(*c);
    return true;
}

} // namespace

std::optional<ParsedQuery> parseRestQuery(const QueryItems& items, const QStringList& argNames,
                                          GrammarError* error)
{
    ParsedQuery q;
    // The root node exists even when no parameter addresses it.
    q.nodes.insert(QString(), NodeOptions{});
    for (const auto& [key, value] : items) {
        // The parsers recurse once per level: a bound keeps deep input from exhausting the stack.
        if (nestingDepth(value, kMaxNesting) > kMaxNesting) {
            const QString what = key == QLatin1String("select") ? QStringLiteral("select parameter")
                                 : key.endsWith(QLatin1String("or")) || key.endsWith(QLatin1String("and"))
                                     ? QStringLiteral("logic tree")
                                     : QStringLiteral("parameter '%1'").arg(key.left(63));
            *error = {QStringLiteral("failed to parse %1: nested more than %2 levels deep")
                          .arg(what, QString::number(kMaxNesting)),
                      {}};
            return std::nullopt;
        }
        if (key == QLatin1String("select")) {
            q.select = parseSelect(value, error);
            if (!q.select)
                return std::nullopt;
        } else if (key == QLatin1String("on_conflict")) {
            q.onConflict = splitQuotedList(value);
        } else if (key == QLatin1String("columns")) {
            // Checked after the fixed keys and before node parameters: an argument named `limit`
            // is kept as raw text here, while one named `select` is still parsed as the select
            // list.
            q.columns = splitQuotedList(value);
        } else if (argNames.contains(key)) {
            q.unusedParams.append({key, value});
        } else if (key == QLatin1String("apikey")) {
            // Skipped explicitly, since applyNodeParam would otherwise try to read the key as a
            // column filter.
            continue;
        } else if (!applyNodeParam(q, key, value, error)) {
            return std::nullopt;
        }
    }
    return q;
}
