// The dashboard's first local-mode load after a start over a large property: 5,000 residents,
// 10,000 work orders, 10,000 parcels and 2,000 apartment inspections of 61 checklist items (the
// store file and the inspection file opened, the directory, the apartment numbers, the
// inspections, the orders and the parcels read through their stores, the figures applied),
// beside the same figures counted straight in SQLite, which a user would accept as the wait: the
// stored rows of the three lists counted by their figures' members (COUNT ... GROUP BY over
// json_extract), the five newest orders' rows read, and the inspections counted, each file opened
// on a connection of its own. `ratio` is the page's / the straight count's.
// Not part of ctest. Run: build/bench/dashboard_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/work_orders/work_order_service.h"
#include "features/dashboard/dashboard_page_state.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "sample_home.h"
#include "sample_inspections.h"
#include "sample_parcels.h"
#include "straight_rows.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

namespace {

constexpr int Inspections = 2000;

struct Figures {
    int residents = 0;
    int apartments = 0;
    int open = 0;
    int awaiting = 0;
    int inspections = 0;
};

// The three lists as their stores write them.
struct StoredTexts {
    QString residents;
    QString orders;
    QString parcels;
};

// The stores' rows in the preferences file, and the inspection file.
struct StoredFiles {
    QString preferences;
    QString inspections;
};

// The figures counted in SQLite over the stored rows, as a user of SQL would count them.
Figures straightCount(const StoredFiles& files)
{
    const QString residentsKey = ResidentDirectoryService::BaseKey + QStringLiteral(".local");
    const QString parcelsKey = PackageService::BaseKey + QStringLiteral(".local");
    Figures f;
    const bench::StraightRows rows(files.preferences);
    const QVariantMap residents =
        rows.select(QStringLiteral(
                        "SELECT COUNT(*) AS n, COUNT(DISTINCT json_extract(json, '$.apartmentNumber')) "
                        "AS apartments FROM store_rows WHERE store = '%1'")
                        .arg(residentsKey))
            .value(0);
    f.residents = residents.value(QStringLiteral("n")).toInt();
    f.apartments = residents.value(QStringLiteral("apartments")).toInt();
    for (const QVariantMap& group :
         rows.select(QStringLiteral("SELECT json_extract(json, '$.status') AS status, json_extract(json, "
                                    "'$.priority') AS priority, COUNT(*) AS n FROM store_rows WHERE store = "
                                    "'%1' GROUP BY 1, 2")
                         .arg(WorkOrderService::LocalKey))) {
        if (group.value(QStringLiteral("status")).toString() != QLatin1String("Completed"))
            f.open += group.value(QStringLiteral("n")).toInt();
    }
    const QList<QVariantMap> newest =
        rows.select(QStringLiteral("SELECT json FROM store_rows WHERE store = '%1' ORDER BY position LIMIT 5")
                        .arg(WorkOrderService::LocalKey));
    benchmark::DoNotOptimize(newest.size());
    for (const QVariantMap& group :
         rows.select(QStringLiteral(
                         "SELECT json_extract(json, '$.status') AS status, date(json_extract(json, "
                         "'$.receivedAt'), 'localtime') = date('now', 'localtime') AS today, COUNT(*) AS n "
                         "FROM store_rows WHERE store = '%1' GROUP BY 1, 2")
                         .arg(parcelsKey))) {
        if (group.value(QStringLiteral("status")).toString() == QLatin1String("Received"))
            f.awaiting += group.value(QStringLiteral("n")).toInt();
    }
    const bench::StraightRows inspections(files.inspections);
    f.inspections = inspections.select(QStringLiteral("SELECT COUNT(*) AS n FROM inspections"))
                        .value(0)
                        .value(QStringLiteral("n"))
                        .toInt();
    return f;
}

// The first load after a start: each iteration installs a fresh home over the same folder, so the
// store file is opened and every list read as at a start, nothing served from memory.
void BM_LocalLoad(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installParcelHome(dir);
    QList<QVariantMap> inspectionRows;
    for (int i = 0; i < Inspections; ++i)
        inspectionRows.append(bench::storedInspectionRow(bench::sampleInspection(i)));
    const StoredTexts texts{ResidentDirectoryService::encode(bench::sampleDirectory(5000)),
                            WorkOrderService::encode(bench::sampleOrders(10000)),
                            PackageService::encode(bench::sampleParcels(10000, 1'735'718'400'000'000LL))};
    PreferencesStore& prefs = Environment::current().prefs();
    prefs.setString(ResidentDirectoryService::BaseKey + QStringLiteral(".local"), texts.residents);
    prefs.setString(WorkOrderService::LocalKey, texts.orders);
    prefs.setString(PackageService::BaseKey + QStringLiteral(".local"), texts.parcels);
    const QString inspectionFile = QCoro::waitFor(InspectionDatabaseService::shared().database());
    bench::insertInspectionRows(inspectionFile, inspectionRows);
    {
        // The lists move into rows once, before the timing.
        DashboardPageState page;
        bench::run(page.load());
    }
    const StoredFiles files{Environment::current().prefs().filePath(), inspectionFile};
    AppContext::uninstall();
    Figures shown;
    Figures counted;
    bench::againstReference(
        s, "sql_count",
        [&] {
            bench::installParcelHome(dir);
            const double ms = bench::elapsedMs([&] {
                DashboardPageState page;
                bench::run(page.load());
                shown = {page.residentCount(), page.occupied(), page.openOrders(),
                         page.packagesAwaitingPickup(), page.inspectionCount()};
            });
            AppContext::uninstall();
            return ms;
        },
        [&] { return bench::elapsedMs([&] { counted = straightCount(files); }); });
    if (shown.inspections != Inspections || counted.inspections != Inspections)
        s.SkipWithError("the inspections were not all counted");
    if (shown.residents != counted.residents || shown.apartments != counted.apartments ||
        shown.open != counted.open || shown.awaiting != counted.awaiting)
        s.SkipWithError("the page and the straight count disagree");
    s.counters["residents"] = shown.residents;
    s.counters["open_orders"] = shown.open;
    s.counters["awaiting"] = shown.awaiting;
    s.counters["inspections"] = shown.inspections;
}
BENCHMARK(BM_LocalLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

} // namespace
