// Backend client round trips against a running workspace server on loopback: 1,000 single-row
// upserts one after the other, and one read of 1,000 rows.
//
// Needs a server: tools/workspace-server/test-fixture.sh start <dir> <binary>, then
//   KORVALINDE_WORKSPACE_STATE=<dir>/state.json ./backend_client_bench
// Without it the benchmarks report an error and measure nothing.

#include "core/app_context.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int Rows = 1000;

struct Workspace {
    std::unique_ptr<BackendClient> client;
    QString organizationId;
    QString buildingId;
};

// The server of the state file, reached with its service key (row rules do not slow the
// measurement of the client), with a fresh organization and building to write into.
std::optional<Workspace> openWorkspace(QString* error)
{
    QFile state(qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE"));
    if (!state.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("set KORVALINDE_WORKSPACE_STATE to a running workspace server's state.json");
        return std::nullopt;
    }
    const QJsonObject s = QJsonDocument::fromJson(state.readAll()).object();
    QFile ca(s.value(QStringLiteral("caCert")).toString());
    if (ca.open(QIODevice::ReadOnly)) {
        auto config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    BackendClient::Options options;
    options.secretStore = std::make_shared<InMemorySecretStore>();
    Workspace w;
    w.client = std::make_unique<BackendClient>(QUrl(s.value(QStringLiteral("origin")).toString()),
                                               s.value(QStringLiteral("serviceKey")).toString(), options);
    try {
        const QJsonObject org{{QStringLiteral("name"), QStringLiteral("Bench organization")}};
        w.organizationId = QCoro::waitFor(w.client->from(QStringLiteral("organizations")).insert(org, true))
                               .at(0)["id"]
                               .toString();
        const QJsonObject building{{QStringLiteral("organization_id"), w.organizationId},
                                   {QStringLiteral("name"), QStringLiteral("Bench building")}};
        w.buildingId = QCoro::waitFor(w.client->from(QStringLiteral("buildings")).insert(building, true))
                           .at(0)["id"]
                           .toString();
    } catch (const BackendError& e) {
        *error = QStringLiteral("workspace set-up failed: ") + e.message;
        return std::nullopt;
    }
    return w;
}

QJsonObject apartment(const Workspace& w, int i, int round)
{
    return {{QStringLiteral("organization_id"), w.organizationId},
            {QStringLiteral("building_id"), w.buildingId},
            {QStringLiteral("apartment_number"), QString::number(1000 + i)},
            {QStringLiteral("unit_type"), QStringLiteral("Studio")},
            {QStringLiteral("square_footage"), 400 + round}};
}

QCoro::Task<void> upsertOneByOne(const Workspace& w, int round)
{
    for (int i = 0; i < Rows; ++i)
        co_await w.client->from(QStringLiteral("apartments"))
            .upsert(apartment(w, i, round), QStringLiteral("building_id,apartment_number"));
}

std::optional<Workspace> g_workspace;
QString g_error;
bool g_opened = false;

Workspace* shared(benchmark::State& state)
{
    if (!g_opened) {
        g_opened = true;
        g_workspace = openWorkspace(&g_error);
    }
    if (!g_workspace)
        state.SkipWithError(g_error.toStdString().c_str());
    return g_workspace ? &*g_workspace : nullptr;
}

void BM_ThousandSingleRowUpserts(benchmark::State& state)
{
    Workspace* w = shared(state);
    if (!w)
        return;
    int round = 0;
    for (auto _ : state)
        QCoro::waitFor(upsertOneByOne(*w, ++round));
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ThousandSingleRowUpserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadThousandRows(benchmark::State& state)
{
    Workspace* w = shared(state);
    if (!w)
        return;
    QCoro::waitFor(upsertOneByOne(*w, 0));
    const auto query = w->client->from(QStringLiteral("apartments"))
                           .select(QStringLiteral("*"))
                           .eq(QStringLiteral("building_id"), w->buildingId)
                           .order(QStringLiteral("apartment_number"));
    for (auto _ : state) {
        const QJsonArray rows = QCoro::waitFor(query.execute());
        if (rows.size() != Rows)
            state.SkipWithError("the read did not return every row");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AppContext::install(AppContext::createDefault());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Network objects go while the application object still exists.
    g_workspace.reset();
    AppContext::uninstall();
    return 0;
}
