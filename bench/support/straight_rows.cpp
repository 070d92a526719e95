/*
 * Reads rows from a SQLite file over a named Qt connection, opened in the constructor, looked up
 * by name for each query and removed in the destructor.
 */
#include "straight_rows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace bench {

// The object's address keeps the name unique among live objects.
StraightRows::StraightRows(const QString& file)
    : m_connection(QStringLiteral("bench-straight-%1").arg(quintptr(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    db.open();
}

StraightRows::~StraightRows()
{
    // The temporary handle dies with this statement, so none still holds the connection when it is
    // removed.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QStringList StraightRows::listTexts(const QString& store) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT json FROM store_rows WHERE store = ? ORDER BY position"));
    q.addBindValue(store);
    QStringList texts;
    // A failed query gives an empty list, just as a store without rows does.
    if (!q.exec())
        return texts;
    while (q.next())
        texts.append(q.value(0).toString());
    return texts;
}

QList<QVariantMap> StraightRows::select(const QString& statement) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    QList<QVariantMap> rows;
    if (!q.exec(statement))
        return rows;
    while (q.next()) {
        const QSqlRecord record = q.record();
        QVariantMap row;
        // Columns sharing a name keep the last value: 1 AS a, 2 AS a gives a = 2.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        rows.append(row);
    }
    return rows;
}

} // namespace bench
