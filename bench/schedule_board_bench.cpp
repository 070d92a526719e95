// The staff schedule's week board laid out as the page does at every rebuild: a week of 60 staff
// and 600 entries (some overnight, some days off) indexed by person and day, then each of the
// seven days' entries gathered in staff order with the previous day's continuations and put in
// lanes. The figure to watch is one whole layout against a 16 ms frame, the time a rebuild may
// take without a dropped frame: `ratio` is the layout's time / 16 ms.

#include "against_reference.h"
#include "core/scheduling/maintenance_schedule_service.h"
#include "core/scheduling/schedule_board.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Staff = 60;
constexpr int Entries = 600;
const QDate WeekStart(2025, 3, 10);

QList<QVariantMap> rosterRows()
{
    static const char* positions[] = {"Porter", "Maintenance Technician", "Concierge"};
    QList<QVariantMap> rows;
    for (int i = 0; i < Staff; ++i)
        rows.append(QVariantMap{{"id", QString::number(1000 + i)},
                                {"name", QStringLiteral("Staff member %1").arg(i)},
                                {"position", QString::fromLatin1(positions[i % 3])},
                                {"color_hex", i % 4 ? QVariant(QStringLiteral("#8FD694")) : QVariant()}});
    return rows;
}

QList<QVariantMap> entryRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < Entries; ++i) {
        const int start = (i * 7) % 24;
        const int length = 4 + i % 9;
        rows.append(QVariantMap{
            {"id", QString::number(i)},
            {"roster_staff_id", QString::number(1000 + (i * 13) % Staff)},
            {"schedule_date", MaintenanceScheduleService::dateText(WeekStart.addDays(i % 9 - 1))},
            {"start_time", QStringLiteral("%1:00:00").arg(start, 2, 10, QLatin1Char('0'))},
            {"end_time", QStringLiteral("%1:30:00").arg((start + length) % 24, 2, 10, QLatin1Char('0'))},
            {"schedule_type", i % 17 ? QStringLiteral("Regular Shift") : QStringLiteral("Day Off")},
        });
    }
    return rows;
}

void BM_LayOutAWeek(benchmark::State& state)
{
    const QList<QVariantMap> entries = entryRows();
    const QList<QVariantMap> staff = ScheduleWeek::schedulingStaff({}, rosterRows());
    bench::againstAllowance(state, "frame", 16.0, [&] {
        return bench::elapsedMs([&] {
            const ScheduleWeek week(entries, staff);
            int cards = 0;
            for (int d = 0; d < 7; ++d)
                cards +=
                    int(ScheduleBoard::layoutDay(week, WeekStart.addDays(d), QStringLiteral("All")).size());
            benchmark::DoNotOptimize(cards);
        });
    });
}

BENCHMARK(BM_LayOutAWeek)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

} // namespace
