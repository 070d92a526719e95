// The dashboard's first local-mode load after a start over a large property: 5,000 residents,
// 10,000 work orders, 10,000 parcels and 2,000 apartment inspections of 61 checklist items (the
// store file and the inspection file opened, the directory, the apartment numbers, the
// inspections, the orders and the parcels read through their stores, the figures applied),
// beside the same figures made plainly: the three lists' stored JSON texts read from files,
// parsed with QJsonDocument and counted in loops, and the inspections counted by one SQL count
// of the inspection file on a connection of its own. `ratio` is the page's / the plain one's.
// Not part of ctest. Run: build/bench/dashboard_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/work_orders/work_order_service.h"
#include "durable_write.h"
#include "features/dashboard/dashboard_page_state.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "sample_home.h"
#include "sample_inspections.h"
#include "sample_parcels.h"
#include "straight_rows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <utility>

namespace {

constexpr int Inspections = 2000;

struct PlainFigures {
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

QJsonArray listOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// The three lists' files and the inspection file.
struct StoredFiles {
    QString residents;
    QString orders;
    QString parcels;
    QString inspections;
};

PlainFigures plainFigures(const StoredFiles& files)
{
    PlainFigures f;
    QSet<QString> apartments;
    for (const QJsonValue& v : listOf(files.residents))
        apartments.insert(v.toObject().value(QStringLiteral("apartmentNumber")).toString());
    f.apartments = int(apartments.size());
    for (const QJsonValue& v : listOf(files.orders))
        f.open += v.toObject().value(QStringLiteral("status")).toString() != QLatin1String("Completed");
    for (const QJsonValue& v : listOf(files.parcels))
        f.awaiting += v.toObject().value(QStringLiteral("status")).toString() == QLatin1String("Received");
    const bench::StraightRows inspections(files.inspections);
    f.inspections = inspections.select(QStringLiteral("SELECT COUNT(*) AS n FROM inspections"))
                        .value(0)
                        .value("n")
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
    AppContext::uninstall();
    const StoredFiles files{dir.filePath(QStringLiteral("residents.json")),
                            dir.filePath(QStringLiteral("orders.json")),
                            dir.filePath(QStringLiteral("parcels.json")), inspectionFile};
    for (const auto& [path, bytes] : {std::pair{&files.residents, texts.residents.toUtf8()},
                                      std::pair{&files.orders, texts.orders.toUtf8()},
                                      std::pair{&files.parcels, texts.parcels.toUtf8()}}) {
        if (!bench::durableWrite(*path, bytes))
            throw std::runtime_error("the reference files could not be written");
    }
    int residents = 0;
    qsizetype orders = 0;
    qsizetype parcels = 0;
    int inspections = 0;
    int plainInspections = 0;
    bench::againstReference(
        s, "plain_parse",
        [&] {
            bench::installParcelHome(dir);
            const double ms = bench::elapsedMs([&] {
                DashboardPageState page;
                bench::run(page.load());
                benchmark::DoNotOptimize(page.occupied() + page.openOrders() + page.packagesAwaitingPickup());
                residents = page.residentCount();
                orders = page.workOrders().size();
                parcels = page.parcels().size();
                inspections = page.inspectionCount();
            });
            AppContext::uninstall();
            return ms;
        },
        [&] {
            return bench::elapsedMs([&] {
                const PlainFigures plain = plainFigures(files);
                benchmark::DoNotOptimize(plain.apartments);
                plainInspections = plain.inspections;
            });
        });
    if (inspections != Inspections || plainInspections != Inspections)
        s.SkipWithError("the inspections were not all counted");
    s.counters["residents"] = residents;
    s.counters["orders"] = double(orders);
    s.counters["parcels"] = double(parcels);
    s.counters["inspections"] = inspections;
}
BENCHMARK(BM_LocalLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

} // namespace
