// The front desk page's search over 10,000 parcels as the user types: each keystroke filters the
// log and hands the rows to the list's model. The figure to watch is one keystroke, well under a
// 16 ms frame. Not part of ctest. Run: build/bench/front_desk_bench

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/services/package_service.h"
#include "features/front_desk/front_desk_page_state.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList Carriers{"UPS", "FedEx", "Amazon", "USPS", "DHL", "OnTrac", "LaserShip", "Other"};

QList<PackageRecord> parcels(int count, qint64 firstId)
{
    QList<PackageRecord> list;
    list.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        PackageRecord p;
        p.id = QStringLiteral("PKG-%1").arg(firstId + i);
        p.apartmentNumber = QString::number(100 * (2 + i / 20 % 30) + i % 20);
        p.residentId = QStringLiteral("res-%1").arg(i % 600);
        p.residentName = QStringLiteral("Resident Number %1").arg(i % 600);
        p.residentEmail = QStringLiteral("resident%1@example.com").arg(i % 600);
        p.barcode = QStringLiteral("1Z%1").arg(999000000LL + i * 7919LL);
        p.carrier = Carriers[i % Carriers.size()];
        p.description = i % 4 ? QStringLiteral("Medium box") : QStringLiteral("Envelope, signature required");
        p.status = i % 10 < 2 ? PackageRecord::Received : PackageRecord::PickedUp;
        p.receivedAt = start.addSecs(static_cast<qint64>(i) * 600);
        p.notificationStatus = PackageRecord::Sent;
        list.append(std::move(p));
    }
    return list;
}

void installHome(QTemporaryDir& dir)
{
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    bench::installHome(dir, std::move(parts));
}

// --- Search as the user types ------------------------------------------------------------------

void BM_SearchKeystroke10000(benchmark::State& s)
{
    QTemporaryDir dir;
    installHome(dir);
    Environment::current().prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                                             PackageService::encode(parcels(10000, 1'735'718'400'000'000LL)));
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
