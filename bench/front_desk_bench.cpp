// The front desk page's search over 10,000 parcels as the user types: each keystroke filters the
// log and hands the rows to the list's model. The figure to watch is one keystroke, well under a
// 16 ms frame. Each keystroke beside the same search made plainly: every parcel's fields matched
// with QString::contains, ignoring case, the matches copied out; `ratio` is the page's / the plain one's.
// Not part of ctest. Run: build/bench/front_desk_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/front_desk/package_service.h"
#include "features/front_desk/front_desk_page_state.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "sample_parcels.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// --- Search as the user types ------------------------------------------------------------------

QList<PackageRecord> plainSearch(const QList<PackageRecord>& parcels, const QString& typed)
{
    const QString query = typed.trimmed();
    QList<PackageRecord> shown;
    for (const PackageRecord& p : parcels) {
        for (const QString* field :
             {&p.apartmentNumber, &p.residentName, &p.barcode, &p.carrier, &p.description, &p.parcelType}) {
            if (field->contains(query, Qt::CaseInsensitive)) {
                shown.append(p);
                break;
            }
        }
    }
    return shown;
}

void BM_SearchKeystroke10000(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installParcelHome(dir);
    const QList<PackageRecord> parcels = bench::sampleParcels(10000, 1'735'718'400'000'000LL);
    Environment::current().prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                                             PackageService::encode(parcels));
    FrontDeskPageState page;
    bench::run(page.load());
    page.setFilter(QStringLiteral("All"));
    const QStringList typed{"r",    "re",   "res", "resi", "resident number 4", "resident number 42",
                            "1z99", "laser"};
    qsizetype n = 0;
    bench::againstReference(
        s, "plain_search",
        [&] {
            return bench::elapsedMs([&] {
                page.setSearchText(typed[n % typed.size()]);
                benchmark::DoNotOptimize(page.shownCount());
            });
        },
        [&] {
            return bench::elapsedMs(
                [&] { benchmark::DoNotOptimize(plainSearch(parcels, typed[n++ % typed.size()]).size()); });
        });
    AppContext::uninstall();
}
BENCHMARK(BM_SearchKeystroke10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(16);

// --- A receive ------------------------------------------------------------------------------------

// One parcel received at the front desk (saved, its resident notified, shown on the open page)
// with 100,000 parcels on this computer against the same with 1,000: the page adds one row, the
// store writes one. `ratio` is the receive at 100,000 / the receive at 1,000.
void BM_ReceiveAt100000Against1000(benchmark::State& s)
{
    const QList<PackageRecord> parcels = bench::sampleParcels(100000, 1'735'718'400'000'000LL);
    const int rounds = int(s.max_iterations);
    qint64 next = 1'900'000'000'000'000LL;
    const auto receive = [&](FrontDeskPageState& page) {
        PackageRecord p = parcels.front();
        p.id = QStringLiteral("PKG-%1").arg(next);
        p.status = PackageRecord::Received;
        // After every sample parcel: received now, it heads the list.
        p.receivedAt = QDateTime(QDate(2027, 1, 1), QTime(9, 0)).addSecs(next++ % 100000);
        return bench::elapsedMs([&] { bench::run(page.receiveParcel(p)); });
    };
    // A page open on `count` parcels (kept first in the older layout), received into once untimed.
    const auto timed = [&](int count, benchmark::State* iterations) {
        QTemporaryDir dir;
        bench::installParcelHome(dir);
        Environment::current().prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                                                 PackageService::encode(parcels.first(count)));
        double ms = 0;
        {
            FrontDeskPageState page;
            bench::run(page.load());
            receive(page);
            if (iterations) {
                for (auto _ : *iterations) {
                    const double one = receive(page);
                    iterations->SetIterationTime(one / 1000.0);
                    ms += one;
                }
            } else {
                for (int i = 0; i < rounds; ++i)
                    ms += receive(page);
            }
            if (page.allParcels().size() != count + rounds + 1)
                s.SkipWithError("the page does not show every parcel received");
        }
        AppContext::uninstall();
        return ms / rounds;
    };
    const double small = timed(1000, nullptr);
    const double large = timed(100000, &s);
    s.counters["small_ms"] = small;
    s.counters["large_ms"] = large;
    s.counters["ratio"] = large / small;
}
BENCHMARK(BM_ReceiveAt100000Against1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
