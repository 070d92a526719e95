// The front desk page's search over 10,000 parcels as the user types: each keystroke filters the
// log and hands the rows to the list's model. The figure to watch is one keystroke, well under a
// 16 ms frame. Not part of ctest. Run: build/bench/front_desk_bench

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

void BM_SearchKeystroke10000(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installParcelHome(dir);
    Environment::current().prefs().setString(
        PackageService::BaseKey + QStringLiteral(".local"),
        PackageService::encode(bench::sampleParcels(10000, 1'735'718'400'000'000LL)));
    FrontDeskPageState page;
    bench::run(page.load());
    page.setFilter(QStringLiteral("All"));
    const QStringList typed{"r",    "re",   "res", "resi", "resident number 4", "resident number 42",
                            "1z99", "laser"};
    qsizetype n = 0;
    for (auto _ : s) {
        page.setSearchText(typed[n++ % typed.size()]);
        benchmark::DoNotOptimize(page.shownCount());
    }
    AppContext::uninstall();
}
BENCHMARK(BM_SearchKeystroke10000)->Unit(benchmark::kMillisecond);

} // namespace
