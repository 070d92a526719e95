// The resident directory page's search as the user types: a directory of 2,000 residents in
// 400 apartments, each keystroke filtering the residents, grouping the matches by apartment
// in apartment order and handing the groups to the list's model. The figure to watch is the
// time of one keystroke, well under a 16 ms frame. Each beside the same search made plainly: every
// resident's fields matched with QString::contains ignoring case, the matches sorted by apartment;
// the index beside each resident's fields joined and lowercased. `ratio` is ours / the plain one's.

#include "against_reference.h"
#include "core/app_context.h"
#include "features/residents/resident_apartments_model.h"
#include "features/residents/resident_directory_logic.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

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

QList<Resident> plainSearch(const QList<Resident>& residents, const QString& query)
{
    QList<Resident> shown;
    for (const Resident& r : residents) {
        for (const QString* field :
             {&r.apartmentNumber, &r.name, &r.phone, &r.email, &r.keyTag, &r.language}) {
            if (field->contains(query, Qt::CaseInsensitive)) {
                shown.append(r);
                break;
            }
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Resident& a, const Resident& b) {
        return a.apartmentNumber.toInt() < b.apartmentNumber.toInt();
    });
    return shown;
}

// One keystroke: what the page's state does when the search text changes.
void keystroke(benchmark::State& state, const char* query)
{
    const QList<Resident> residents = directory();
    ResidentSearchIndex index;
    index.setResidents(residents);
    ResidentApartmentsModel model;
    const QString text = QString::fromUtf8(query);
    bench::againstReference(
        state, "plain_search",
        [&] {
            return bench::elapsedMs([&] {
                model.setGroups(&index.residents(), groupByApartment(index.residents(), index.filter(text)),
                                {});
                benchmark::DoNotOptimize(model.rowCount());
            });
        },
        [&] {
            return bench::elapsedMs([&] { benchmark::DoNotOptimize(plainSearch(residents, text).size()); });
        });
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
    bench::againstReference(
        state, "plain_fields",
        [&] {
            return bench::elapsedMs([&] {
                ResidentSearchIndex index;
                index.setResidents(list);
                benchmark::DoNotOptimize(index.apartmentCount());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                QStringList fields;
                fields.reserve(list.size());
                for (const Resident& r : list)
                    fields.append(
                        QStringList{r.apartmentNumber, r.name, r.phone, r.email, r.keyTag, r.language}
                            .join(QLatin1Char(' '))
                            .toLower());
                benchmark::DoNotOptimize(fields.size());
            });
        });
}

BENCHMARK(BM_KeystrokeEmptySearch)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_KeystrokeCommonLetters)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_KeystrokeOneApartment)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_KeystrokeNoMatch)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_IndexTheDirectory)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

} // namespace
