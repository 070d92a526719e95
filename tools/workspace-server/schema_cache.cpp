/*
 * Reads the tables, columns, keys and functions of the public schema from the PostgreSQL system
 * catalogue and answers lookups on them from memory. load() fills the cache in a fixed order:
 * columns create the table entries, keys then attach to those entries, and functions borrow their
 * columns when they return a table's row type. The lookups search only these in-memory lists and
 * run no SQL. table() and functions() hand out pointers into the cache, which stay usable only
 * until the next load().
 */
#include "schema_cache.h"

#include "database.h"

#include <algorithm>

QString quoteIdent(const QString& name)
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString qualified(const QString& table)
{
    return quoteIdent(QString::fromLatin1(SchemaCache::kSchema)) + QLatin1Char('.') + quoteIdent(table);
}

const ColumnInfo* TableInfo::column(const QString& name) const
{
    for (const ColumnInfo& c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QStringList TableInfo::columnNames() const
{
    QStringList names;
    for (const ColumnInfo& c : columns)
        names.append(c.name);
    return names;
}

bool TableInfo::hasUniqueKey(const QStringList& cols) const
{
    // Both sides are sorted, so column order does not matter but the set must match in full: (b,
    // a) matches a key on (a, b), while (a) alone does not.
    QStringList wanted = cols;
    std::sort(wanted.begin(), wanted.end());
    return std::any_of(uniqueKeys.begin(), uniqueKeys.end(), [&](QStringList key) {
        std::sort(key.begin(), key.end());
        return key == wanted;
    });
}

bool SchemaCache::load(Database& db, QString* error)
{
    // Everything is dropped first, since the loaders append. The && chain stops at the first
    // failure, so after a false return the cache holds only what was read up to then.
    m_tables.clear();
    m_foreignKeys.clear();
    m_functions.clear();
    return loadColumns(db, error) && loadKeys(db, error) && loadFunctions(db, error);
}

bool SchemaCache::loadColumns(Database& db, QString* error)
{
    // Positive attnum leaves out system columns such as ctid. Ordering by attnum gives each table
    // its columns in declaration order.
    const SqlResult r = db.exec(QStringLiteral(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), t.typname, "
        "       EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = "
        "'realtime_changes') "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid "
        "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY c.relname, a.attnum"));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    for (const QVariantList& row : r.rows) {
        // operator[] creates the entry on a table's first row; later rows find it again and add
        // one more column.
        TableInfo& t = m_tables[row[0].toString()];
        t.name = row[0].toString();
        t.realtime = row[4].toBool();
        t.columns.append(
            {row[1].toString(), row[2].toString(), row[3].toString(), quoteIdent(row[1].toString())});
    }
    return true;
}

bool SchemaCache::loadKeys(Database& db, QString* error)
{
    // Column lists keep the constraint's order.
    const QString cols =
        QStringLiteral("array_to_string(ARRAY(SELECT a.attname FROM unnest(%1) WITH ORDINALITY k(num, ord) "
                       "JOIN pg_attribute a ON a.attrelid = %2 AND a.attnum = k.num ORDER BY k.ord), ',')");
    // Expression and partial indexes are left out: the first cannot be written as a plain column
    // list, and the second guarantees uniqueness for only some of the rows.
    SqlResult r = db.exec(
        QStringLiteral(
            "SELECT c.relname, i.indisprimary, %1 FROM pg_index i "
            "JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = 'public' AND i.indisunique AND i.indexprs IS NULL AND i.indpred IS NULL")
            .arg(cols.arg(QStringLiteral("i.indkey::int2[]"), QStringLiteral("i.indrelid"))));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    for (const QVariantList& row : r.rows) {
        // Indexes can belong to relations that loadColumns() did not take, such as materialized
        // views; find() skips them where operator[] would add a table without columns.
        auto it = m_tables.find(row[0].toString());
        if (it == m_tables.end())
            continue;
        const QStringList key = row[2].toString().split(QLatin1Char(','));
        it->uniqueKeys.append(key);
        if (row[1].toBool())
            it->primaryKey = key;
    }
    // The two-argument arg() fills both places in one pass. Both lists follow the constraint's
    // order, so columns[i] refers to refColumns[i].
    r = db.exec(
        QStringLiteral(
            "SELECT con.conname, c.relname, %1, fc.relname, %2 FROM pg_constraint con "
            "JOIN pg_class c ON c.oid = con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_class fc ON fc.oid = con.confrelid JOIN pg_namespace fn ON fn.oid = fc.relnamespace "
            "WHERE con.contype = 'f' AND n.nspname = 'public' AND fn.nspname = 'public'")
            .arg(cols.arg(QStringLiteral("con.conkey"), QStringLiteral("con.conrelid")),
                 cols.arg(QStringLiteral("con.confkey"), QStringLiteral("con.confrelid"))));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    for (const QVariantList& row : r.rows) {
        m_foreignKeys.append({row[0].toString(), row[1].toString(), row[2].toString().split(QLatin1Char(',')),
                              row[3].toString(), row[4].toString().split(QLatin1Char(','))});
    }
    return true;
}

bool SchemaCache::loadFunctions(Database& db, QString* error)
{
    // Input arguments are those whose mode is IN, INOUT or VARIADIC; OUT arguments are result columns.
    const SqlResult r = db.exec(QStringLiteral(
        "SELECT p.proname, p.pronargs, p.pronargdefaults, p.proretset, p.prorettype = 'void'::regtype, "
        "       (rt.typtype = 'c' OR p.proargmodes IS NOT NULL AND 't' = ANY (p.proargmodes) "
        "        OR p.prorettype = 'record'::regtype), p.provolatile = 'v', "
        "       array_to_string(ARRAY(SELECT coalesce(p.proargnames[k.ord], '') || ':' || "
        "           coalesce(p.proargmodes[k.ord]::text, 'i') || ':' || format_type(k.typ, NULL) || ':' || "
        "           (SELECT typname FROM pg_type WHERE oid = k.typ) "
        "           FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY k(typ, "
        "ord) "
        "           ORDER BY k.ord), ';'), "
        "       CASE WHEN rt.typtype = 'c' THEN (SELECT relname FROM pg_class WHERE oid = rt.typrelid) END "
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_type rt ON rt.oid = "
        "p.prorettype "
        "WHERE n.nspname = 'public' AND p.prokind = 'f'"));
    if (!r.ok) {
        *error = r.error.message;
        return false;
    }
    for (const QVariantList& row : r.rows) {
        FunctionInfo f;
        f.name = row[0].toString();
        // PostgreSQL lets only trailing input arguments have defaults, so the difference counts
        // the leading ones a call must supply: 3 arguments with 1 default give 2.
        f.requiredArgs = row[1].toInt() - row[2].toInt();
        f.returnsSet = row[3].toBool();
        f.returnsVoid = row[4].toBool();
        // True as well for a TABLE result of one column, whose return type is just that column's
        // type. A single OUT argument of a scalar type gives false here, though it still yields
        // one result column below.
        f.returnsComposite = row[5].toBool();
        f.isVolatile = row[6].toBool();
        const QString args = row[7].toString();
        // Each argument arrives as name:mode:type:typname, for example "uid:i:uuid:uuid". The
        // query puts in mode i where the catalogue has no modes, and an empty name for an unnamed
        // argument.
        for (const QString& arg : args.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = arg.split(QLatin1Char(':'));
            if (p.size() < 4)
                continue;
            // OUT and TABLE entries describe the result only; the rest are inputs, kept in call
            // order so that argNames and argTypes share an index.
            if (p[1] == QLatin1String("o") || p[1] == QLatin1String("t")) {
                f.resultColumns.append({p[0], p[2], p[3], quoteIdent(p[0])});
            } else {
                f.argNames.append(p[0]);
                f.argTypes.append(p[2]);
            }
            // INOUT is both: the branch above took it as an input, and here it also becomes a
            // result column.
            if (p[1] == QLatin1String("b"))
                f.resultColumns.append({p[0], p[2], p[3], quoteIdent(p[0])});
        }
        const QString rowTable = row[8].toString();
        // With no named outputs, a function returning a table's row type takes that table's
        // columns, which is why loadColumns() must run first.
        if (f.resultColumns.isEmpty() && m_tables.contains(rowTable))
            f.resultColumns = m_tables.value(rowTable).columns;
        // Overloads share a name, so each one is added to the list under it.
        m_functions[f.name].append(f);
    }
    return true;
}

const TableInfo* SchemaCache::table(const QString& name) const
{
    auto it = m_tables.constFind(name);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

QList<const FunctionInfo*> SchemaCache::functions(const QString& name) const
{
    QList<const FunctionInfo*> out;
    auto it = m_functions.constFind(name);
    // An unknown name gives an empty list, not an error.
    if (it != m_functions.constEnd()) {
        for (const FunctionInfo& f : it.value())
            out.append(&f);
    }
    return out;
}

QList<ForeignKey> SchemaCache::relations(const QString& from, const QString& to) const
{
    QList<ForeignKey> out;
    for (const ForeignKey& fk : m_foreignKeys) {
        // Either direction matches, and the caller tells them apart by fk.table. A self-reference
        // satisfies both halves but is added once.
        if ((fk.table == from && fk.refTable == to) || (fk.table == to && fk.refTable == from))
            out.append(fk);
    }
    return out;
}
