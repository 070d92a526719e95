// Resident directory throughput: the whole directory of 5,000 residents, 25 of them with a
// photo of about 40 KB still held locally (base64 in the list), loaded and saved as the local
// store does it (one JSON string under the organization's key), and one resident updated.

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int Residents = 5000;
constexpr int WithPhoto = 25;
constexpr int PhotoBytes = 40 * 1024;

QList<Resident> directory()
{
    const QString photo = [] {
        QByteArray bytes(PhotoBytes, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char& b : bytes)
            b = static_cast<char>(rng.generate());
        return QString::fromLatin1(bytes.toBase64());
    }();
    QList<Resident> list;
    list.reserve(Residents);
    for (int i = 0; i < Residents; ++i) {
        Resident r = bench::sampleResident(i, i);
        if (i % (Residents / WithPhoto) == 0)
            r.photoBase64 = photo;
        list.append(std::move(r));
    }
    return list;
}

struct BenchEnv {
    QTemporaryDir dir;
    QList<Resident> residents = directory();

    BenchEnv()
    {
        bench::installHome(dir);
        QCoro::waitFor(ResidentDirectoryService().save(residents));
    }
    ~BenchEnv() { AppContext::uninstall(); }
};

void BM_DirectorySave(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    for (auto _ : s)
        QCoro::waitFor(service.save(env.residents));
    s.counters["bytes"] = static_cast<double>(ResidentDirectoryService::encode(env.residents).size());
}
BENCHMARK(BM_DirectorySave)->Unit(benchmark::kMillisecond);

void BM_DirectoryLoad(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    for (auto _ : s) {
        const auto list = QCoro::waitFor(service.loadSaved());
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_DirectoryLoad)->Unit(benchmark::kMillisecond);

void BM_DirectoryUpdateOne(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    Resident r = env.residents.at(Residents / 2);
    int n = 0;
    for (auto _ : s) {
        r.notes = QStringLiteral("edit %1").arg(++n);
        QCoro::waitFor(service.updateResident(r));
    }
}
BENCHMARK(BM_DirectoryUpdateOne)->Unit(benchmark::kMillisecond);

// The JSON part alone, to tell it from the preferences store's write.
void BM_DirectoryEncode(benchmark::State& s)
{
    const QList<Resident> residents = directory();
    for (auto _ : s)
        benchmark::DoNotOptimize(ResidentDirectoryService::encode(residents).size());
}
BENCHMARK(BM_DirectoryEncode)->Unit(benchmark::kMillisecond);

void BM_DirectoryDecode(benchmark::State& s)
{
    const QString stored = ResidentDirectoryService::encode(directory());
    for (auto _ : s)
        benchmark::DoNotOptimize(ResidentDirectoryService::decode(stored).size());
}
BENCHMARK(BM_DirectoryDecode)->Unit(benchmark::kMillisecond);

} // namespace
