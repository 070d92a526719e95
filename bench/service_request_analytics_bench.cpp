// Service request analytics over 10,000 requests: the figures alone (counts, tables, the average
// completion time) and the whole PDF report (settings read, figures, layout, drawing, saving).
// Not part of ctest. Run: build/bench/service_request_analytics_bench

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/work_orders/service_request_analytics.h"
#include "core/work_orders/service_request_analytics_pdf_service.h"
#include "core/work_orders/service_request_catalog.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A year of requests over the catalog's categories and issues, a few custom types and a few
// categories of the cloud outside the catalog; a third completed.
QList<WorkOrder> requests(int count)
{
    const auto& catalog = ServiceRequestCatalog::categories();
    QList<WorkOrder> list;
    list.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        WorkOrder w;
        w.id = QString::number(1'735'718'400'000'000LL + i * 1'000'003LL);
        const auto& category = catalog[i * 7 % catalog.size()];
        w.requestCategory = i % 97 == 0 ? QStringLiteral("Garage %1").arg(i % 5) : category.name;
        w.requestType = i % 13 == 0 ? QStringLiteral("Custom %1").arg(i % 40)
                                    : category.issues[i % category.issues.size()];
        w.priority = i % 11 ? QStringLiteral("Medium") : QStringLiteral("Emergency");
        w.status = i % 3 ? QStringLiteral("Open") : QStringLiteral("Completed");
        w.cost = i % 5 * 12.5;
        w.createdAt = start.addSecs(static_cast<qint64>(i) * 3137);
        if (w.status == QLatin1String("Completed"))
            w.completedAt = w.createdAt.addSecs(3600 + i % 500 * 61);
        list.append(std::move(w));
    }
    return list;
}

void BM_Figures10000(benchmark::State& s)
{
    const QList<WorkOrder> orders = requests(10000);
    for (auto _ : s) {
        const ServiceRequestAnalytics figures(orders);
        benchmark::DoNotOptimize(figures.averageMs());
    }
}
BENCHMARK(BM_Figures10000)->Unit(benchmark::kMillisecond);

void BM_Pdf10000(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installHome(dir);
    const QList<WorkOrder> orders = requests(10000);
    qint64 size = 0;
    for (auto _ : s) {
        const QByteArray pdf = bench::run(ServiceRequestAnalyticsPdfService::buildPdf(orders));
        size = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    s.counters["bytes"] = double(size);
    AppContext::uninstall();
}
BENCHMARK(BM_Pdf10000)->Unit(benchmark::kMillisecond);

} // namespace
