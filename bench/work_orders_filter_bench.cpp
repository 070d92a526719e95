// The service requests page with 5,000 requests: choosing a status or location chip filters the
// whole list and hands the shown rows to the list's model; only the cards in view then ask for
// their texts. The figures to watch are one chip change and one screen of cards, each well
// under a 16 ms frame. Each beside the same work done plainly on the list: the matching requests
// copied out, or the cards' fields read straight from the records as text; `ratio` is ours / the
// plain one's.

#include "against_reference.h"
#include "bench_workspace.h"

#include "features/work_orders/work_orders_page_state.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Requests = 5000;
constexpr int CardsInView = 12;

QList<WorkOrder> requests()
{
    static const QStringList statuses{QStringLiteral("Open"), QStringLiteral("In Progress"),
                                      QStringLiteral("Completed")};
    static const QStringList priorities{QStringLiteral("Low"), QStringLiteral("Medium"),
                                        QStringLiteral("High"), QStringLiteral("Emergency")};
    QList<WorkOrder> list;
    list.reserve(Requests);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::LocalTime);
    for (int i = 0; i < Requests; ++i) {
        WorkOrder w;
        w.id = QString::number(1767000000000000LL + i);
        w.requestNumber = QStringLiteral("SR-%1").arg(i, 6, 10, QLatin1Char('0'));
        const bool area = i % 5 == 0;
        w.requestLocationType = area ? QStringLiteral("Common Area") : QStringLiteral("Apartment");
        w.commonArea = area ? QStringLiteral("Lobby") : QString();
        w.apartmentNumber = area ? QString() : QString::number(100 * (1 + i % 30) + i % 12);
        w.title = QStringLiteral("Plumbing · Sink Clogged");
        w.requestCategory = QStringLiteral("Plumbing");
        w.residentName = QStringLiteral("Resident %1").arg(i);
        w.residentEmail = QStringLiteral("resident%1@example.com").arg(i);
        w.status = statuses[i % 3];
        w.priority = priorities[i % 4];
        w.description = QStringLiteral("Water drains slowly in the kitchen sink.");
        w.createdAt = start.addSecs(i * 600);
        if (w.status == QLatin1String("Completed"))
            w.completedAt = w.createdAt.addSecs(26 * 3600);
        list.append(std::move(w));
    }
    return list;
}

struct LoadedPage {
    QTemporaryDir dir;
    WorkOrdersPageState page;
    QList<WorkOrder> list = requests();

    LoadedPage()
    {
        bench::installHome(dir);
        page.setSource([orders = list](QString, bool) -> QCoro::Task<WorkOrdersPageData> {
            WorkOrdersPageData data;
            data.orders = orders;
            co_return data;
        });
        page.load(); // completes at once: the source does not wait
    }
};

// The requests whose field (status or location type) is the chip's, all for "All", copied out.
qsizetype plainFilter(const QList<WorkOrder>& list, QString WorkOrder::*field, const QString& chip)
{
    QList<WorkOrder> shown;
    for (const WorkOrder& w : list) {
        if (chip == QLatin1String("All") || w.*field == chip)
            shown.append(w);
    }
    return shown.size();
}

// One chip change, cycling through the chips.
void chipChange(benchmark::State& state, void (WorkOrdersPageState::*choose)(const QString&),
                QString WorkOrder::*field, const QStringList& chips)
{
    LoadedPage loaded;
    int next = 0;
    bench::againstReference(
        state, "plain_filter",
        [&] {
            return bench::elapsedMs([&] {
                (loaded.page.*choose)(chips[next % chips.size()]);
                benchmark::DoNotOptimize(loaded.page.shownCount());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                benchmark::DoNotOptimize(plainFilter(loaded.list, field, chips[next++ % chips.size()]));
            });
        });
}

void BM_StatusChip(benchmark::State& state)
{
    chipChange(state, &WorkOrdersPageState::setStatusFilter, &WorkOrder::status,
               {QStringLiteral("Open"), QStringLiteral("Completed"), QStringLiteral("All"),
                QStringLiteral("In Progress")});
}

void BM_LocationChip(benchmark::State& state)
{
    chipChange(state, &WorkOrdersPageState::setLocationFilter, &WorkOrder::requestLocationType,
               {QStringLiteral("Common Area"), QStringLiteral("Apartment"), QStringLiteral("All")});
}

// What a screen of cards asks of the model after a change: every role of the cards in view.
void BM_ScreenOfCards(benchmark::State& state)
{
    LoadedPage loaded;
    WorkOrderListModel* model = loaded.page.orders();
    const QList<int> roles = model->roleNames().keys();
    bench::againstReference(
        state, "plain_fields",
        [&] {
            return bench::elapsedMs([&] {
                for (int row = 0; row < CardsInView; ++row) {
                    const QModelIndex index = model->index(row);
                    for (int role : roles)
                        benchmark::DoNotOptimize(model->data(index, role));
                }
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                for (int row = 0; row < CardsInView; ++row) {
                    const WorkOrder& w = loaded.list[row];
                    const QVariantList fields{
                        w.requestNumber,   w.title,
                        w.status,          w.priority,
                        w.apartmentNumber, w.commonArea,
                        w.residentName,    w.createdAt.toString(QStringLiteral("MMM d, yyyy h:mm AP"))};
                    benchmark::DoNotOptimize(fields.size());
                }
            });
        });
}

BENCHMARK(BM_StatusChip)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);
BENCHMARK(BM_LocationChip)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);
BENCHMARK(BM_ScreenOfCards)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1000);

} // namespace
