// Preferences store throughput: one local-first store's whole list written and read back as
// one JSON string (10,000 records, about 5 MB), and 1,000 small keys. Each write, flushed to the
// disk, beside a durable atomic write of the same bytes to a file of their own, each read beside
// reading that file back; `ratio` is the store's time / the reference's.

#include "against_reference.h"
#include "durable_write.h"
#include "platform/prefs/preferences_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int LargeRecords = 10000;
constexpr int SmallKeys = 1000;

// A work-order-like record of about 500 bytes once serialised.
QJsonObject record(int i)
{
    return {
        {QStringLiteral("id"), QString::number(1781000000000000LL + i)},
        {QStringLiteral("apartment"), QString::number(100 + i % 400)},
        {QStringLiteral("residentName"), QStringLiteral("Resident number %1").arg(i)},
        {QStringLiteral("title"), QStringLiteral("Kitchen faucet leaking under the sink")},
        {QStringLiteral("description"), QStringLiteral("The resident reports a steady drip under the kitchen "
                                                       "sink; water collects in the cabinet. Access granted "
                                                       "between 9 and 5, pets in the apartment. Ref %1")
                                            .arg(i)},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("priority"), QStringLiteral("high")},
        {QStringLiteral("assignedTo"), QStringLiteral("maintenance-staff-%1").arg(i % 12)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-12-14T12:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-12-14T12:30:00.000Z")},
        {QStringLiteral("photos"), QJsonArray{QStringLiteral("photos/%1/a.jpg").arg(i)}}};
}

const QString& largeList()
{
    static const QString json = [] {
        QJsonArray list;
        for (int i = 0; i < LargeRecords; ++i)
            list.append(record(i));
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }();
    return json;
}

QString smallKey(int i)
{
    return QStringLiteral("vantorel.bench.key.%1.v1").arg(i);
}

struct TempStore {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("preferences.sqlite")); }
    // Where the reference keeps the same bytes as files of their own.
    QString file(const QString& key) const { return dir.filePath(key + QStringLiteral(".json")); }
};

const QString LargeKey = QStringLiteral("vantorel.work_orders.org-1.v1");

// The reference of a read: the file's bytes as text.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeReference(benchmark::State& state, const QString& path, const QString& text)
{
    if (!bench::durableWrite(path, text.toUtf8()))
        state.SkipWithError("the reference write failed");
}

// Writes, each flushed to the disk as a durable save is (Sync::Durable; the rows' writes always are),
// against a durable atomic write of the same bytes, reads against reading them from that file. Fixed rounds:
// the time is the store's, and a cached read is far quicker than its reference.
void BM_LargeListWrite(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    const QString& json = largeList();
    bench::againstReference(
        state, "durable_write",
        [&] {
            return bench::elapsedMs([&] {
                if (!store.setString(LargeKey, json, PreferencesStore::Sync::Durable))
                    state.SkipWithError("the list was not written");
            });
        },
        [&] { return bench::elapsedMs([&] { writeReference(state, temp.file(LargeKey), json); }); });
    state.SetBytesProcessed(state.iterations() * json.toUtf8().size());
    state.counters["MB"] = json.toUtf8().size() / 1e6;
}
BENCHMARK(BM_LargeListWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// A store's whole list written as rows at once, as its first write after the older layout does:
// 100,000 records, beside a durable atomic write of the same records' bytes.
void BM_RowsWrite100000(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    StoredRowChange change;
    change.clear = true;
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i) {
        const QJsonObject r = record(i);
        const QByteArray json = QJsonDocument(r).toJson(QJsonDocument::Compact);
        change.put.append(StoredRow{qint64(i) * 1024, r.value(QStringLiteral("id")).toString(), json});
        bytes += json;
    }
    bench::againstReference(
        state, "durable_write",
        [&] {
            return bench::elapsedMs([&] {
                if (!store.changeRows(LargeKey, change))
                    state.SkipWithError("the rows were not written");
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                if (!bench::durableWrite(temp.file(LargeKey), bytes))
                    state.SkipWithError("the reference write failed");
            });
        });
    state.counters["MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_RowsWrite100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_LargeListReadCached(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    store.setString(LargeKey, largeList());
    writeReference(state, temp.file(LargeKey), largeList());
    bench::againstReference(
        state, "file_read",
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(store.getString(LargeKey)); }); },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(readFile(temp.file(LargeKey))); }); });
}
BENCHMARK(BM_LargeListReadCached)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(50);

// What a restart pays: open the file (integrity check, load every key) and read the list.
void BM_LargeListReopenAndRead(benchmark::State& state)
{
    TempStore temp;
    {
        PreferencesStore(temp.path()).setString(LargeKey, largeList());
    }
    writeReference(state, temp.file(LargeKey), largeList());
    bench::againstReference(
        state, "file_read",
        [&] {
            return bench::elapsedMs([&] {
                PreferencesStore store(temp.path());
                benchmark::DoNotOptimize(store.getString(LargeKey));
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(readFile(temp.file(LargeKey))); }); });
}
BENCHMARK(BM_LargeListReopenAndRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Reading the list back and parsing it, as a local-first store's load does.
void BM_LargeListReadAndParse(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    store.setString(LargeKey, largeList());
    writeReference(state, temp.file(LargeKey), largeList());
    const auto parse = [](const QString& text) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text.toUtf8()).array().size());
    };
    bench::againstReference(
        state, "file_read", [&] { return bench::elapsedMs([&] { parse(*store.getString(LargeKey)); }); },
        [&] { return bench::elapsedMs([&] { parse(readFile(temp.file(LargeKey))); }); });
}
BENCHMARK(BM_LargeListReadAndParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_SmallKeysWrite(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    int round = 0;
    bench::againstReference(
        state, "durable_write",
        [&] {
            ++round;
            return bench::elapsedMs([&] {
                for (int i = 0; i < SmallKeys; ++i) {
                    if (!store.setString(smallKey(i), QStringLiteral("value-%1-%2").arg(round).arg(i),
                                         PreferencesStore::Sync::Durable))
                        state.SkipWithError("a key was not written");
                }
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                for (int i = 0; i < SmallKeys; ++i)
                    writeReference(state, temp.file(smallKey(i)),
                                   QStringLiteral("value-%1-%2").arg(round).arg(i));
            });
        });
    state.SetItemsProcessed(state.iterations() * SmallKeys);
}
BENCHMARK(BM_SmallKeysWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SmallKeysRead(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    for (int i = 0; i < SmallKeys; ++i) {
        store.setString(smallKey(i), QStringLiteral("value-%1").arg(i));
        writeReference(state, temp.file(smallKey(i)), QStringLiteral("value-%1").arg(i));
    }
    bench::againstReference(
        state, "file_read",
        [&] {
            return bench::elapsedMs([&] {
                for (int i = 0; i < SmallKeys; ++i)
                    benchmark::DoNotOptimize(store.getString(smallKey(i)));
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                for (int i = 0; i < SmallKeys; ++i)
                    benchmark::DoNotOptimize(readFile(temp.file(smallKey(i))));
            });
        });
    state.SetItemsProcessed(state.iterations() * SmallKeys);
}
BENCHMARK(BM_SmallKeysRead)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

void BM_SmallKeysReopen(benchmark::State& state)
{
    TempStore temp;
    {
        PreferencesStore store(temp.path());
        for (int i = 0; i < SmallKeys; ++i)
            store.setString(smallKey(i), QStringLiteral("value-%1").arg(i));
    }
    for (int i = 0; i < SmallKeys; ++i)
        writeReference(state, temp.file(smallKey(i)), QStringLiteral("value-%1").arg(i));
    bench::againstReference(
        state, "file_read",
        [&] {
            return bench::elapsedMs([&] {
                PreferencesStore store(temp.path());
                benchmark::DoNotOptimize(store.getString(smallKey(SmallKeys - 1)));
            });
        },
        [&] {
            return bench::elapsedMs(
                [&] { benchmark::DoNotOptimize(readFile(temp.file(smallKey(SmallKeys - 1)))); });
        });
}
BENCHMARK(BM_SmallKeysReopen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // The SQLite driver is a plugin, and plugins load through the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
