// The parcel store: one receive as the front desk makes it (save, notify, reload) in an
// organization of 5,000 parcels against the workspace server.
//
// It starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in
// a temporary folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/package_store_bench

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/front_desk/package_service.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "sample_parcels.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// --- Against the workspace server ------------------------------------------------------------

void BM_Receive5000(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("front-desk-bench"));
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QString& org = workspace.organizationId;

    QTemporaryDir dir;
    bench::installParcelHome(dir);
    SaasRuntime::setBuildConfig(SaasConfig{});
    bench::signInCloud(ws, workspace.email, workspace.password);
    PreferencesStore& prefs = Environment::current().prefs();

    const qint64 base = 1'735'718'400'000'000LL + (QDateTime::currentMSecsSinceEpoch() % 1'000'000) * 100'000;
    const QList<PackageRecord> list = bench::sampleParcels(5000, base);
    for (qsizetype from = 0; from < list.size(); from += 1000) {
        QJsonArray rows;
        for (qsizetype i = from; i < std::min<qsizetype>(from + 1000, list.size()); ++i)
            rows.append(list[i].toCloudRow(org));
        bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/packages"), rows, ws.serviceKey,
                    ws.serviceKey);
    }
    const QString key = PackageService::BaseKey + QStringLiteral(".org.") + org;
    prefs.setString(key, PackageService::encode(list));
    prefs.setBool(key + PackageService::SeededSuffix, true);

    PackageService store;
    qint64 next = base + 10'000'000;
    for (auto _ : s) {
        PackageRecord p = list.first();
        p.id = QStringLiteral("PKG-%1").arg(next++);
        p.status = PackageRecord::Received;
        p.receivedAt = QDateTime::currentDateTime();
        p.notificationPreference = QStringLiteral("Email");
        p.notificationStatus = PackageRecord::Pending;
        if (!bench::run(store.save(p)))
            s.SkipWithError("the save did not reach the cloud");
        const PackageNotificationResult sent = bench::run(store.notifyResident(p));
        if (sent.status != PackageRecord::Sent)
            s.SkipWithError("the notification was not sent");
        const QList<PackageRecord> reloaded = bench::run(store.all());
        benchmark::DoNotOptimize(reloaded.size());
    }
    AppContext::uninstall();
}
BENCHMARK(BM_Receive5000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
