#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

class QTemporaryDir;

namespace bench {

// A store's first read after a start against a plain parse of the same stored bytes. The list is
// stored under `key` as the store encodes it (`storedText`) and read once, which moves it into the
// store's rows; the same text goes to a file beside it, durably. Each iteration then installs a
// fresh home over the folder (`install`), so that the store file is opened and its rows read as at
// a start, nothing served from memory, and times `read` (answering how many records it gave);
// `plain` gets the file's bytes, read in its time, and parses and converts them as a program
// without the store would (in a home installed outside its time). Counters as againstReference's
// (`plain_parse`), and `records`.
void coldFirstRead(benchmark::State& s, QTemporaryDir& dir, const std::function<void()>& install,
                   const QString& key, const QString& storedText, const std::function<qsizetype()>& read,
                   const std::function<qsizetype(const QByteArray&)>& plain);

// The same for a store keeping its list elsewhere (a file of its own): `store` writes the list
// in the installed home, and `plainBytes` are the same records' stored bytes for the plain parse.
void coldFirstRead(benchmark::State& s, QTemporaryDir& dir, const std::function<void()>& install,
                   const std::function<void()>& store, const QByteArray& plainBytes,
                   const std::function<qsizetype()>& read,
                   const std::function<qsizetype(const QByteArray&)>& plain);

// The plain reading of a list's stored bytes: one JSON parse, each object made a record by the
// record's own fromJson.
template <typename Record> QList<Record> plainRecords(const QByteArray& bytes)
{
    const QJsonArray read = QJsonDocument::fromJson(bytes).array();
    QList<Record> records;
    records.reserve(read.size());
    for (const QJsonValue& value : read)
        records.append(Record::fromJson(value.toObject()));
    return records;
}

} // namespace bench
