#pragma once

#include "core/app_error.h"
#include "core/store/json_text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

// The objects of a JSON array text (UTF-8) read as records straight from the text, for a record
// type that reads from JsonMembers as from a QJsonObject: none when the record type does not, or
// the text leaves the plain form readJsonArrayStrictly() takes (it is then QJsonDocument's).
// Without a QJsonDocument built first, a long list is read in a fraction of the time and memory.
template <typename Record> std::optional<QList<Record>> recordsOfPlainJson(const QByteArray& utf8)
{
    if constexpr (requires(const JsonMembers& object) { Record::fromJson(object); }) {
        QList<Record> records;
        if (!readJsonArrayStrictly(
                utf8, [&records](const JsonMembers& object) { records.append(Record::fromJson(object)); }))
            return std::nullopt;
        return records;
    } else {
        Q_UNUSED(utf8);
        return std::nullopt;
    }
}

// The records of a stored text: none for an empty text or anything but an array, objects only.
// Unreadable JSON fails with `unreadable` (a sentence's start) followed by the parser's reason.
// The text is UTF-8, as the store's rows keep it.
template <typename Record>
QList<Record> decodeStoredRecords(const QByteArray& stored, const QString& unreadable)
{
    if (stored.trimmed().isEmpty())
        return {};
    if (std::optional<QList<Record>> plain = recordsOfPlainJson<Record>(stored))
        return std::move(*plain);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError::format(unreadable + error.errorString() + QStringLiteral(" at offset ") +
                               QString::number(error.offset) + QLatin1Char('.'));
    return doc.isArray() ? recordsOf<Record>(doc.array()) : QList<Record>();
}

// The records of stored texts, one record's JSON object each, the first `whole` of them read
// whole and the others with only the named members: each of those is read by Record::fromJson
// from an object holding those members alone, so that its other fields keep the record's
// defaults. A text whose named member holds no string, or that does not read as an object, is
// read whole: one that is no object is skipped, unreadable JSON fails as decodeStoredRecords(). For figures
// over many records, which need a few fields of each.
template <typename Record>
QList<Record> recordsWithMembers(const QList<QString>& texts, const QList<QLatin1String>& members,
                                 qsizetype whole, const QString& unreadable)
{
    // Records of the same picked values are read once: figures pick fields of few values (a
    // status), and a record is copied cheaper than read. Only while the values repeat.
    constexpr qsizetype MaxKept = 64;
    QHash<QString, Record> read;
    QJsonObject picked;
    QList<Record> records;
    records.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i >= whole) {
            if (const auto values = jsonStringMembers(texts[i], members)) {
                QString valuesKey;
                for (qsizetype m = 0; m < members.size(); ++m) {
                    valuesKey += (*values)[m] ? u'+' + *(*values)[m] : QStringLiteral("-");
                    valuesKey += QChar(0);
                }
                if (const auto kept = read.constFind(valuesKey); kept != read.constEnd()) {
                    records.append(*kept);
                    continue;
                }
                for (qsizetype m = 0; m < members.size(); ++m) {
                    if ((*values)[m])
                        picked.insert(members[m], *(*values)[m]);
                    else
                        picked.remove(members[m]);
                }
                records.append(Record::fromJson(picked));
                if (read.size() < MaxKept)
                    read.insert(valuesKey, records.back());
                continue;
            }
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(texts[i].toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw AppError::format(unreadable + error.errorString() + QStringLiteral(" at offset ") +
                                   QString::number(error.offset) + QLatin1Char('.'));
        if (doc.isObject())
            records.append(Record::fromJson(doc.object()));
    }
    return records;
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
