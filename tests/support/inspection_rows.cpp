/*
 * Writes one row straight into an SQLite file, over a named connection that lasts for a single
 * call.
 */
#include "support/inspection_rows.h"

#include <QSqlDatabase>
#include <QSqlQuery>

bool insertInspectionRow(const QString& file, const QString& id, const QString& apartment,
                         const QString& inspectedAt, const QString& payload)
{
    const QString name = QStringLiteral("inspection-row");
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("INSERT OR REPLACE INTO inspections VALUES (?, ?, '', '', ?, 0, 0, 0, 0, ?)"));
            q.addBindValue(id);
            q.addBindValue(apartment);
            q.addBindValue(inspectedAt);
            q.addBindValue(payload);
            written = q.exec();
        }
    }
    // A connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more, so the
    // block above destroys both first.
    QSqlDatabase::removeDatabase(name);
    return written;
}
