// The resident directory page's search as the user types: a directory of 2,000 residents in
// 400 apartments, each keystroke filtering the residents, grouping the matches by apartment
// in apartment order and handing the groups to the list's model. The figure to watch is the
// time of one keystroke, well under a 16 ms frame.

#include "core/app_context.h"
#include "features/residents/resident_apartments_model.h"
#include "features/residents/resident_directory_logic.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int Residents = 2000;

QList<Resident> directory()
{
    QList<Resident> list;
    list.reserve(Residents);
    for (int i = 0; i < Residents; ++i) {
        Resident r;
        r.apartmentNumber = QString::number(100 * (2 + i / 100) + (i / 5) % 20);
        r.id = QStringLiteral("%1_%2").arg(r.apartmentNumber).arg(i);
        r.name = QStringLiteral("Resident Number %1").arg(i);
        r.phone = QStringLiteral("+1 555 %1").arg(1000 + i % 9000);
        r.email = QStringLiteral("resident%1@example.com").arg(i);
        r.keyTag = QStringLiteral("K-%1").arg(i);
        r.language = i % 3 ? QStringLiteral("English") : QStringLiteral("Spanish");
        r.adaEmergency = i % 7 ? QString() : QStringLiteral("Wheelchair access");
        list.append(std::move(r));
    }
    return list;
}

// One keystroke: what the page's state does when the search text changes.
void keystroke(benchmark::State& state, const char* query)
{
    ResidentSearchIndex index;
    index.setResidents(directory());
    ResidentApartmentsModel model;
    const QString text = QString::fromUtf8(query);
    for (auto _ : state) {
        model.setGroups(&index.residents(), groupByApartment(index.residents(), index.filter(text)), {});
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_KeystrokeEmptySearch(benchmark::State& state)
{
    keystroke(state, "");
}
void BM_KeystrokeCommonLetters(benchmark::State& state)
{
    keystroke(state, "re");
}
void BM_KeystrokeOneApartment(benchmark::State& state)
{
    keystroke(state, "511");
}
void BM_KeystrokeNoMatch(benchmark::State& state)
{
    keystroke(state, "zzqx");
}

// A new list (a load or an import): the search fields made once.
void BM_IndexTheDirectory(benchmark::State& state)
{
    const QList<Resident> list = directory();
    for (auto _ : state) {
        ResidentSearchIndex index;
        index.setResidents(list);
        benchmark::DoNotOptimize(index.apartmentCount());
    }
}

BENCHMARK(BM_KeystrokeEmptySearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeCommonLetters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeOneApartment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexTheDirectory)->Unit(benchmark::kMicrosecond);

} // namespace
