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

} // namespace
