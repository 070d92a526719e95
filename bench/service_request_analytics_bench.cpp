// Service request analytics over 10,000 requests: the figures alone (counts, tables, the average
// completion time) beside the same figures counted plainly in one pass, and the whole PDF report
// (settings read, figures, layout, drawing, saving). The report beside the same pages drawn
// straight with QPdfWriter (its texts, as many pages); `ratio` is ours / the writer's. And the
// report without TZ against with TZ naming the same zone: the local times go through a cached
// zone either way, so `ratio` stays near 1; `uncached_ms` is the report without TZ when nothing
// caches the zone.
// Not part of ctest. Run: build/bench/service_request_analytics_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/work_orders/service_request_analytics.h"
#include "core/work_orders/service_request_analytics_pdf_service.h"
#include "core/work_orders/service_request_catalog.h"
#include "pdf_reference.h"
#include "platform/system_time_zone.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <ctime>
#include <utility>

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

// The same figures counted plainly in one pass: the counts, the cost sum, a hash of categories and
// one of request types sorted by count, the mean completion time.
qint64 plainFigures(const QList<WorkOrder>& orders)
{
    int completed = 0;
    int emergency = 0;
    double cost = 0;
    QHash<QString, int> categories;
    QHash<QString, int> types;
    qint64 measuredMs = 0;
    int measured = 0;
    for (const WorkOrder& w : orders) {
        completed += w.status == ServiceRequestAnalytics::CompletedStatus;
        emergency += w.priority == ServiceRequestAnalytics::EmergencyPriority;
        cost += w.cost;
        ++categories[w.requestCategory];
        ++types[w.requestType];
        if (w.completedAt && w.completedAt->isValid() && w.createdAt.isValid()) {
            const qint64 ms = w.createdAt.msecsTo(*w.completedAt);
            if (ms >= 0) {
                measuredMs += ms;
                ++measured;
            }
        }
    }
    QList<std::pair<QString, int>> byCount;
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        byCount.append({it.key(), it.value()});
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return completed + emergency + qint64(cost) + categories.size() + byCount.size() +
           (measured ? measuredMs / measured : 0);
}

void BM_Figures10000(benchmark::State& s)
{
    const QList<WorkOrder> orders = requests(10000);
    bench::againstReference(
        s, "plain_counts",
        [&] {
            return bench::elapsedMs([&] {
                const ServiceRequestAnalytics figures(orders);
                benchmark::DoNotOptimize(figures.averageMs());
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(plainFigures(orders)); }); });
}
BENCHMARK(BM_Figures10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// The report's texts: the headline figures and each table's rows.
bench::PdfPages pagesOf(const QList<WorkOrder>& orders, const QByteArray& pdf)
{
    const ServiceRequestAnalytics figures(orders);
    bench::PdfPages pages;
    pages.pages = bench::pdfPageCount(pdf);
    pages.lines = {AppStrings(QLocale(QLocale::English)).pdfAnalyticsTitle(),
                   QStringLiteral("Total %1").arg(figures.total()),
                   QStringLiteral("Open %1").arg(figures.open()),
                   QStringLiteral("Completed %1").arg(figures.completed()),
                   QStringLiteral("Emergency %1").arg(figures.emergency()),
                   figures.costText(),
                   ServiceRequestAnalyticsPdfService::durationText(figures.averageMs())};
    for (const auto* table : {&figures.categories(), &figures.requestTypes()}) {
        for (const AnalyticsCount& row : *table)
            pages.lines.append(QStringLiteral("%1 %2").arg(row.name).arg(row.count));
    }
    return pages;
}

double reportMs(const QList<WorkOrder>& orders, QByteArray* pdf = nullptr)
{
    return bench::elapsedMs([&] {
        const QByteArray bytes = bench::run(ServiceRequestAnalyticsPdfService::buildPdf(orders));
        if (pdf)
            *pdf = bytes;
        benchmark::DoNotOptimize(bytes.data());
    });
}

void BM_Pdf10000AgainstPdfWriter(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installHome(dir);
    const QList<WorkOrder> orders = requests(10000);
    QByteArray pdf;
    reportMs(orders, &pdf);
    const bench::PdfPages pages = pagesOf(orders, pdf);
    bench::againstReference(
        s, "pdf_writer", [&] { return reportMs(orders); },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(bench::drawPagesStraight(pages)); }); });
    s.counters["bytes"] = double(pdf.size());
    s.counters["pages"] = pages.pages;
    AppContext::uninstall();
}
BENCHMARK(BM_Pdf10000AgainstPdfWriter)->Unit(benchmark::kMillisecond)->UseManualTime();

// The process's zone as the C library is told it: nothing (TZ unset), cached, or named.
void useZone(const char* tz)
{
    if (tz)
        qputenv("TZ", tz);
    else
        qunsetenv("TZ");
    tzset();
}

void BM_Pdf10000WithoutTzAgainstWithTz(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installHome(dir);
    const QList<WorkOrder> orders = requests(10000);
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray startTz = qgetenv("TZ");
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    double uncachedMs = 0;
    bench::againstReference(
        s, "with_tz",
        [&] {
            useZone(nullptr);
            uncachedMs += reportMs(orders);
            SystemTimeZone::cache();
            return reportMs(orders);
        },
        [&] {
            useZone(zone.constData());
            return reportMs(orders);
        });
    s.counters["uncached_ms"] = uncachedMs / double(s.iterations());
    s.counters["uncached_ratio"] = uncachedMs / (s.counters["with_tz_ms"] * double(s.iterations()));
    useZone(hadTz ? startTz.constData() : nullptr);
    AppContext::uninstall();
}
BENCHMARK(BM_Pdf10000WithoutTzAgainstWithTz)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
