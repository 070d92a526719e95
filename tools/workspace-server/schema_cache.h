#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// What the REST, storage and realtime services may name in SQL: tables, columns, keys and
// procedures of the exposed schema, read from pg_catalog. Request text is only ever compared
// with these names; what reaches the SQL text is the catalogue's own spelling, quoted.
struct ColumnInfo {
    QString name;
    QString type;     // format_type(), e.g. "timestamp with time zone", "text[]"
    QString typeName; // pg_type.typname, e.g. "timestamptz"
    QString quoted;   // quoteIdent(name), made once when the catalogue is read
};

struct ForeignKey {
    QString name;
    QString table;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys; // primary key included
    bool realtime = false;

    const ColumnInfo* column(const QString& name) const;
    QStringList columnNames() const;
    bool hasUniqueKey(const QStringList& columns) const;
};

struct FunctionInfo {
    QString name;
    QStringList argNames; // input arguments
    QStringList argTypes; // format_type of each
    int requiredArgs = 0; // the leading arguments without a default
    bool returnsSet = false;
    bool returnsVoid = false;
    bool returnsComposite = false; // a row type or TABLE(...)
    bool isVolatile = true;
    QList<ColumnInfo> resultColumns; // for composite results, when known
};

class SchemaCache {
public:
    static constexpr const char* kSchema = "public";

    bool load(Database& db, QString* error);
    const TableInfo* table(const QString& name) const;
    QList<const FunctionInfo*> functions(const QString& name) const;
    // Foreign keys from `from` to `to` and from `to` to `from`.
    QList<ForeignKey> relations(const QString& from, const QString& to) const;

private:
    bool loadColumns(Database& db, QString* error);
    bool loadKeys(Database& db, QString* error);
    bool loadFunctions(Database& db, QString* error);
    QHash<QString, TableInfo> m_tables;
    QList<ForeignKey> m_foreignKeys;
    QHash<QString, QList<FunctionInfo>> m_functions;
};

// Double-quotes an identifier that came from the catalogue.
QString quoteIdent(const QString& name);
QString qualified(const QString& table); // "public"."table"
