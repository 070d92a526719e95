#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The yardstick of a store's read: the same rows read straight from its SQLite file on a connection
// of its own, one SELECT, each row made a record.

namespace bench {

class StraightRows {
public:
    explicit StraightRows(const QString& file);
    ~StraightRows();
    StraightRows(const StraightRows&) = delete;
    StraightRows& operator=(const StraightRows&) = delete;

    // The JSON texts of a local-first store's list (the preferences file's rows), in the list's
    // order.
    QStringList listTexts(const QString& store) const;
    // The rows a statement selects, each as column → value.
    QList<QVariantMap> select(const QString& statement) const;

    // Each row a statement selects, given to `row` as the query standing on it (its values read by
    // column number): what a reader of a few columns does, with no map per row.
    template <typename Fn> void each(const QString& statement, const Fn& row) const
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        if (!q.exec(statement))
            return;
        while (q.next())
            row(q);
    }

    // The records of a store's list, each parsed and read with Record::fromJson.
    template <typename Record> QList<Record> list(const QString& store) const
    {
        const QStringList texts = listTexts(store);
        QList<Record> records;
        records.reserve(texts.size());
        for (const QString& text : texts)
            records.append(Record::fromJson(QJsonDocument::fromJson(text.toUtf8()).object()));
        return records;
    }

private:
    QString m_connection;
};

} // namespace bench
