#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Helpers for lists of stored records (anything with an `id`).

// The records' ids, in the list's order.
template <typename Record> QStringList ids(const QList<Record>& records)
{
    QStringList result;
    for (const Record& r : records)
        result.append(r.id);
    return result;
}

// The record of that id, or nullptr.
template <typename Record> const Record* findById(const QList<Record>& records, const QString& id)
{
    for (const Record& r : records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}
