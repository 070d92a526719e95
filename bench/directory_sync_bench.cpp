// Cloud directory sync against the workspace server: push of a local directory of 5,000
// residents in 1,000 apartments (the first push into an empty organization, and a push over
// the same rows), and the pull of that building. Counts the requests each run sends: writes are
// batched and reads paged past the server's 1,000-row cap. Each run beside the same requests sent
// straight (support/rest_replay.h); `ratio` is the sync's time / theirs.
//
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/directory_sync_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/directory/directory_state.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "rest_replay.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>

namespace {

constexpr int Residents = 5000;
constexpr int Apartments = 1000;

QList<Resident> directory()
{
    QList<Resident> list;
    list.reserve(Residents);
    for (int i = 0; i < Residents; ++i) {
        list.append(bench::sampleResident(i, i % Apartments));
    }
    return list;
}

// The workspace server, and one signed-in owner whose organization the benchmarks fill.
struct SyncEnv {
    bench::WorkspaceServer& server = bench::workspaceServer(QStringLiteral("directory-bench"));
    QTemporaryDir dir;
    DirectoryState state;
    bench::RecordingNetwork* network = nullptr;
    QList<Resident> residents = directory();

    SyncEnv()
    {
        Environment::Parts parts;
        auto recording = std::make_unique<bench::RecordingNetwork>();
        network = recording.get();
        parts.network = std::move(recording);
        parts.secrets = std::make_shared<InMemorySecretStore>();
        bench::installHome(dir, std::move(parts));
        bench::run(SaasRuntime::saveCloudConfiguration(server.origin.toString(), server.publishableKey));
        newOrganization();
    }
    ~SyncEnv() { AppContext::uninstall(); }

    // A fresh organization with its owner signed in and the local directory saved for it.
    void newOrganization()
    {
        const bench::Workspace workspace = bench::createWorkspace(server);
        BackendClient* client = SaasRuntime::client();
        bench::run(client->auth().signInWithPassword(workspace.email, workspace.password));
        bench::run(AppContext::current().tenantSession().setActiveOrganization(workspace.organizationId));
        bench::run(ResidentDirectoryService().save(residents));
    }
};

SyncEnv* g_env = nullptr;
SyncEnv& env()
{
    if (!g_env) {
        g_env = new SyncEnv();
        bench::atEnd([] { delete g_env; });
    }
    return *g_env;
}

// `prepare` readies each run, untimed; `sync` is timed, recorded and sent again straight.
void measure(benchmark::State& s, const std::function<void()>& prepare,
             const std::function<void(benchmark::State&)>& sync)
{
    try {
        env();
    } catch (const std::exception& e) {
        s.SkipWithError(e.what());
        return;
    }
    int requests = 0;
    bench::againstReference(
        s, "straight",
        [&] {
            try {
                prepare();
                env().network->startRecording();
                const double ms = bench::elapsedMs([&] { sync(s); });
                requests += int(env().network->recorded().size());
                return ms;
            } catch (const std::exception& e) {
                s.SkipWithError(e.what());
                return 0.0;
            }
        },
        [&] {
            QString error;
            const double ms = bench::replayMs(env().network->recorded(), &error);
            if (ms < 0)
                s.SkipWithError(error.toStdString().c_str());
            return ms;
        });
    s.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    s.counters["residents"] = Residents;
    s.counters["apartments"] = Apartments;
}

// Into an empty organization: every apartment and resident row is inserted. Sent again straight,
// the inserts add the residents a second time: the organization of the next benchmarks is a new
// one, pushed once.
void BM_FirstPush(benchmark::State& s)
{
    measure(
        s, [] { env().newOrganization(); },
        [](benchmark::State&) { bench::run(DirectorySyncService(env().state).pushLocal()); });
    try {
        env().newOrganization();
        bench::run(DirectorySyncService(env().state).pushLocal());
    } catch (const std::exception& e) {
        s.SkipWithError(e.what());
    }
}
BENCHMARK(BM_FirstPush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Over the rows of the previous push: every row is updated.
void BM_RepeatPush(benchmark::State& s)
{
    measure(
        s, [] {}, [](benchmark::State&) { bench::run(DirectorySyncService(env().state).pushLocal()); });
}
BENCHMARK(BM_RepeatPush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_Pull(benchmark::State& s)
{
    measure(
        s, [] {},
        [](benchmark::State& state) {
            const auto snapshot = bench::run(DirectorySyncService(env().state).pull());
            if (!snapshot || snapshot->residents.size() != Residents)
                state.SkipWithError("the pull did not return every resident");
        });
}
BENCHMARK(BM_Pull)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
