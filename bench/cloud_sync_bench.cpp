// A cloud sync of one changed row: the parcel store synchronised with an organization whose
// cloud table holds 100,000 parcels, one of them changed in the cloud since the last sync, against
// the same with 1,000 parcels, in the same run. Each round changes another parcel straight in
// PostgreSQL (as another computer's write would), then times the store's read of the list (the
// sync: the cloud asked, the rows merged, what changed written here), a page holding the list
// it read before. `ratio` is the sync at 100,000 / the sync at 1,000 (medians), `requests` the
// requests one sync sends at 100,000, `small_requests` at 1,000; `straight_ms` and
// `small_straight_ms` the last sync's requests sent again straight (support/rest_replay.h), at
// each size: what the server alone takes of the sync.
//
// The tables are filled with one INSERT ... SELECT generate_series each, straight in PostgreSQL,
// then analysed.
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/cloud_sync_bench

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/front_desk/package_service.h"
#include "core/saas/saas_runtime.h"
#include "platform/environment.h"
#include "rest_replay.h"
#include "sample_parcels.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The PostgreSQL under the workspace server, as its configuration names it.
QByteArray pgConnInfo(const bench::WorkspaceServer& server)
{
    const QJsonObject config = bench::readJson(server.state.value(QStringLiteral("configFile")).toString());
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(config.value(QStringLiteral("pgHost")).toString())
        .arg(config.value(QStringLiteral("pgPort")).toInt(5432))
        .arg(config.value(QStringLiteral("pgDatabase")).toString(QStringLiteral("workspace")),
             config.value(QStringLiteral("pgUser")).toString(QStringLiteral("postgres")))
        .toUtf8();
}

// One statement with its parameters (text), straight in PostgreSQL.
void sql(const QByteArray& connInfo, const char* statement, const QList<QByteArray>& params)
{
    PGconn* c = PQconnectdb(connInfo.constData());
    QList<const char*> values;
    for (const QByteArray& p : params)
        values.append(p.constData());
    PGresult* r =
        PQexecParams(c, statement, int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QByteArray error = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok)
        throw std::runtime_error("the statement failed: " + error.toStdString());
}

// An organization's parcels, `count` of them, received a minute apart.
void fillParcels(const QByteArray& connInfo, const QString& organization, int count)
{
    sql(connInfo,
        "INSERT INTO public.packages (id, organization_id, resident_id, apartment_number, resident_name, "
        "resident_email, barcode, carrier, description, status, received_at, received_by, "
        "notification_status) "
        "SELECT 'PKG-' || $1 || '-' || n, $2::uuid, 'R-' || (n % 5000), (100 + n % 400)::text, "
        "'Resident ' || (n % 5000), 'resident' || (n % 5000) || '@example.com', 'BC' || n, 'Other', "
        "'Box ' || n, 'Received', timestamptz '2026-01-01' + n * interval '1 minute', 'Desk', 'Sent' "
        "FROM generate_series(1, $3::int) AS n",
        {organization.left(8).toUtf8(), organization.toUtf8(), QByteArray::number(count)});
    // The planner's statistics, as autovacuum gathers them within a minute or two of such a fill: a
    // list grown over months has them, and without them every page sorts the whole organization.
    sql(connInfo, "ANALYZE public.packages", {});
}

struct Sized {
    double medianMs = 0;
    double straightMs = 0;
    qsizetype requests = 0;
    qsizetype listed = 0;
};

// The syncs of one organization of `count` parcels: the first one (not timed) takes the list in,
// then each round changes one parcel in the cloud and times the sync after it.
Sized syncs(benchmark::State& s, const bench::WorkspaceServer& ws, int count, int rounds)
{
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QByteArray connInfo = pgConnInfo(ws);
    fillParcels(connInfo, workspace.organizationId, count);

    QTemporaryDir dir;
    bench::RecordingNetwork& network = bench::installCloudParcelHome(dir, ws, workspace);

    QList<PackageRecord> held = bench::run(PackageService().all());
    Sized sized;
    if (held.size() != count)
        s.SkipWithError("the first sync did not take every parcel in");
    QList<double> times;
    const QByteArray prefix = workspace.organizationId.left(8).toUtf8();
    for (int round = 0; round < rounds; ++round) {
        // Another computer's change of one parcel, near the middle of the list.
        sql(connInfo,
            "UPDATE public.packages SET description = 'Changed ' || $1, updated_at = now() "
            "WHERE id = 'PKG-' || $2 || '-' || $3",
            {QByteArray::number(round), prefix, QByteArray::number(count / 2 + round)});
        network.startRecording();
        QElapsedTimer clock;
        clock.start();
        QList<PackageRecord> next = bench::run(PackageService().all());
        times.append(double(clock.nsecsElapsed()) / 1e6);
        sized.requests = network.recorded().size();
        const auto changed = std::find_if(next.cbegin(), next.cend(), [&](const PackageRecord& p) {
            return p.id == QStringLiteral("PKG-%1-%2").arg(QString::fromUtf8(prefix)).arg(count / 2 + round);
        });
        if (changed == next.cend() || changed->description != QStringLiteral("Changed %1").arg(round))
            s.SkipWithError("the sync did not bring the changed parcel");
        sized.listed = next.size();
        held = std::move(next);
    }
    held.clear();
    QString error;
    sized.straightMs = bench::replayMs(network.recorded(), &error);
    if (sized.straightMs < 0)
        s.SkipWithError(error.toStdString().c_str());
    AppContext::uninstall();
    std::sort(times.begin(), times.end());
    sized.medianMs = times[times.size() / 2];
    return sized;
}

void BM_SyncOneChangedRowAt100000Against1000(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("cloud-sync-bench"));
    const int rounds = int(s.max_iterations);
    const Sized small = syncs(s, ws, 1000, rounds);
    const Sized large = syncs(s, ws, 100'000, rounds);
    for (auto _ : s)
        s.SetIterationTime(large.medianMs / 1000.0);
    s.counters["small_ms"] = small.medianMs;
    s.counters["large_ms"] = large.medianMs;
    s.counters["ratio"] = large.medianMs / small.medianMs;
    s.counters["straight_ms"] = large.straightMs;
    s.counters["small_straight_ms"] = small.straightMs;
    s.counters["requests"] = double(large.requests);
    s.counters["small_requests"] = double(small.requests);
    s.counters["listed"] = double(large.listed);
}
BENCHMARK(BM_SyncOneChangedRowAt100000Against1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
