// Preferences store throughput: one local-first store's whole list written and read back as
// one JSON string (10,000 records, about 5 MB), and 1,000 small keys.

#include "platform/prefs/preferences_store.h"

#include <QCoreApplication>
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
};

const QString LargeKey = QStringLiteral("vantorel.work_orders.org-1.v1");

void BM_LargeListWrite(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    const QString& json = largeList();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.setString(LargeKey, json));
    state.SetBytesProcessed(state.iterations() * json.toUtf8().size());
    state.counters["MB"] = json.toUtf8().size() / 1e6;
}
BENCHMARK(BM_LargeListWrite)->Unit(benchmark::kMillisecond);

void BM_LargeListReadCached(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    store.setString(LargeKey, largeList());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getString(LargeKey));
}
BENCHMARK(BM_LargeListReadCached)->Unit(benchmark::kMicrosecond);

// What a restart pays: open the file (integrity check, load every key) and read the list.
void BM_LargeListReopenAndRead(benchmark::State& state)
{
    TempStore temp;
    {
        PreferencesStore(temp.path()).setString(LargeKey, largeList());
    }
    for (auto _ : state) {
        PreferencesStore store(temp.path());
        benchmark::DoNotOptimize(store.getString(LargeKey));
    }
}
BENCHMARK(BM_LargeListReopenAndRead)->Unit(benchmark::kMillisecond);

// Writing, decoding and parsing the list back, as a local-first store's load does.
void BM_LargeListReadAndParse(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    store.setString(LargeKey, largeList());
    for (auto _ : state) {
        const auto doc = QJsonDocument::fromJson(store.getString(LargeKey)->toUtf8());
        benchmark::DoNotOptimize(doc.array().size());
    }
}
BENCHMARK(BM_LargeListReadAndParse)->Unit(benchmark::kMillisecond);

void BM_SmallKeysWrite(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < SmallKeys; ++i)
            store.setString(smallKey(i), QStringLiteral("value-%1-%2").arg(round).arg(i));
    }
    state.SetItemsProcessed(state.iterations() * SmallKeys);
}
BENCHMARK(BM_SmallKeysWrite)->Unit(benchmark::kMillisecond);

void BM_SmallKeysRead(benchmark::State& state)
{
    TempStore temp;
    PreferencesStore store(temp.path());
    for (int i = 0; i < SmallKeys; ++i)
        store.setString(smallKey(i), QStringLiteral("value-%1").arg(i));
    for (auto _ : state) {
        for (int i = 0; i < SmallKeys; ++i)
            benchmark::DoNotOptimize(store.getString(smallKey(i)));
    }
    state.SetItemsProcessed(state.iterations() * SmallKeys);
}
BENCHMARK(BM_SmallKeysRead)->Unit(benchmark::kMicrosecond);

void BM_SmallKeysReopen(benchmark::State& state)
{
    TempStore temp;
    {
        PreferencesStore store(temp.path());
        for (int i = 0; i < SmallKeys; ++i)
            store.setString(smallKey(i), QStringLiteral("value-%1").arg(i));
    }
    for (auto _ : state) {
        PreferencesStore store(temp.path());
        benchmark::DoNotOptimize(store.getString(smallKey(SmallKeys - 1)));
    }
}
BENCHMARK(BM_SmallKeysReopen)->Unit(benchmark::kMillisecond);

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
