#pragma once

#include "core/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QString>
#include <QStringList>

// The local stores keep their records as one JSON array text in the preferences store.

// The objects of the list read as records (Record::fromJson unless told); other values are
// skipped.
template <typename Record>
QList<Record> recordsOf(const QJsonArray& list, Record (*read)(const QJsonObject&) = &Record::fromJson)
{
    QList<Record> records;
    records.reserve(list.size());
    for (const QJsonValue& item : list) {
        if (item.isObject())
            records.append(read(item.toObject()));
    }
    return records;
}

// The records of a stored text: none for an empty text or anything but an array, objects only.
// Unreadable JSON fails with `unreadable` (a sentence's start) followed by the parser's reason.
template <typename Record> QList<Record> decodeStoredRecords(const QString& stored, const QString& unreadable)
{
    if (stored.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError::format(unreadable + error.errorString() + QStringLiteral(" at offset ") +
                               QString::number(error.offset) + QLatin1Char('.'));
    return doc.isArray() ? recordsOf<Record>(doc.array()) : QList<Record>();
}

// The records written straight into one text with Record::appendJson; sizeHint(record) guesses
// each one's length so the text grows once.
template <typename Record, typename SizeHint>
QString encodeStoredRecords(const QList<Record>& records, const SizeHint& sizeHint)
{
    QString out;
    qsizetype size = 2;
    for (const Record& r : records)
        size += sizeHint(r);
    out.reserve(size);
    out.append(u'[');
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.append(u',');
        records[i].appendJson(out);
    }
    out.append(u']');
    return out;
}

template <typename Record> QString encodeStoredRecords(const QList<Record>& records)
{
    return encodeStoredRecords(records, [](const Record&) { return qsizetype(0); });
}

// A queue of record ids kept under the key, in order; empty when none is stored.
QStringList readStoredIds(const QString& key);
void storeIds(const QString& key, const QStringList& ids);
