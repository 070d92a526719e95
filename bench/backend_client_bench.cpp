// Backend client round trips against a running workspace server on loopback: 1,000 single-row
// upserts one after the other, and one read of 1,000 rows. Each iteration makes the same requests
// with the official JavaScript client too (support/js_client_reference.mjs, run by Node.js from the
// conformance folder that `ctest -R conformance_setup` installs); `ratio` is ours / theirs.
//
// Needs a server: tools/workspace-server/test-fixture.sh start <dir> <binary>, then
//   KORVALINDE_WORKSPACE_STATE=<dir>/state.json ./backend_client_bench
// Without it the benchmarks report an error and measure nothing.

#include "against_reference.h"
#include "core/app_context.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

// Both benchmarks work on one lazily opened workspace and one Node.js process, kept in globals so
// that they are set up once. Each benchmark asks shared() for the workspace, then hands
// bench::againstReference two callables that return milliseconds: one drives BackendClient, the
// other sends a command line to the JavaScript process. A failed set-up is kept as text and
// reported as a skipped benchmark. main has to release both globals before the application object
// goes. Rows is the count that the writes, the read and the checks on both sides share.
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
    // The certificate has to be in the default configuration before the client connects, as a
    // changed default reaches new connections only. If the file cannot be opened, the default
    // stays as it was.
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
        // Waited for here because the returned row carries the id that the building below refers
        // to.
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

// Numbers run from 1000 to 1999, so they sort the same as text and as numbers. Only the square
// footage depends on the round: row 5 is apartment 1005 with 401 in round 1 and 402 in round 2, so
// a repeated upsert has a new value to write.
QJsonObject apartment(const Workspace& w, int i, int round)
{
    return {{QStringLiteral("organization_id"), w.organizationId},
            {QStringLiteral("building_id"), w.buildingId},
            {QStringLiteral("apartment_number"), QString::number(1000 + i)},
            {QStringLiteral("unit_type"), QStringLiteral("Studio")},
            {QStringLiteral("square_footage"), 400 + round}};
}

// Holds the workspace by reference while suspended, so it must outlive the task; the callers block
// in QCoro::waitFor until the end. The two named columns are the conflict key: the first round
// inserts the rows and later ones update them, so the building stays at 1,000 apartments.
QCoro::Task<void> upsertOneByOne(const Workspace& w, int round)
{
    for (int i = 0; i < Rows; ++i)
        co_await w.client->from(QStringLiteral("apartments"))
            .upsert(apartment(w, i, round), QStringLiteral("building_id,apartment_number"));
}

// The official JavaScript client in a Node.js process of its own, asked one command at a time.
class JsClient {
public:
    // A failure shows only in the error text. The object exists either way, perhaps with no
    // process behind it, so check the text before calling run.
    explicit JsClient(QString* error)
    {
        const QDir folder(QStringLiteral(CONFORMANCE_DIR));
        const QString script = folder.filePath(QStringLiteral("js_client_reference.mjs"));
        if (!folder.exists(QStringLiteral("node_modules"))) {
            *error = QStringLiteral("the JavaScript client is not installed: run ctest -R conformance_setup");
            return;
        }
        // Beside the installed client, so that its import resolves.
        QFile::remove(script);
        // QFile::copy does not overwrite, hence the removal of an earlier copy first.
        if (!QFile::copy(QStringLiteral(JS_REFERENCE_SCRIPT), script)) {
            *error = QStringLiteral("the reference script could not be copied");
            return;
        }
        m_node.setWorkingDirectory(folder.path());
        m_node.start(QStringLiteral("node"), {script, qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE")});
        if (!m_node.waitForStarted())
            *error = QStringLiteral("node could not be started");
    }
    ~JsClient()
    {
        // Closing the write channel gives the script its end of input. It then has ten seconds to
        // leave by itself before it is killed.
        m_node.closeWriteChannel();
        if (!m_node.waitForFinished(10'000))
            m_node.kill();
    }

    // Milliseconds the client took for the command; negative when it failed.
    double run(const QString& command)
    {
        m_node.write(command.toUtf8() + '\n');
        // Output can arrive in pieces, so wait for a whole line. The two minutes apply to each
        // wait, not to the command as a whole.
        while (!m_node.canReadLine()) {
            if (!m_node.waitForReadyRead(120'000))
                return -1;
        }
        const QList<QByteArray> answer = m_node.readLine().trimmed().split(' ');
        // The answer is the time and the row count: "812.5 1000" yields 812.5, while "812.5 999"
        // or a single word counts as a failure.
        if (answer.size() < 2 || answer[1].toInt() != Rows)
            return -1;
        return answer[0].toDouble();
    }

private:
    QProcess m_node;
};

std::optional<JsClient> g_jsClient;
QString g_jsError;

// Starts the process at the first call. The optional is filled even if the start fails, so
// g_jsError stays set and later calls skip without another attempt.
double jsClientMs(benchmark::State& state, const QString& command)
{
    if (!g_jsClient)
        g_jsClient.emplace(&g_jsError);
    const double ms = g_jsError.isEmpty() ? g_jsClient->run(command) : -1;
    if (ms < 0)
        state.SkipWithError(g_jsError.isEmpty() ? "the JavaScript client's requests failed"
                                                : g_jsError.toStdString().c_str());
    return ms;
}

std::optional<Workspace> g_workspace;
QString g_error;
bool g_opened = false;

// The flag is set before the attempt, so a failed opening is not repeated and the next benchmark
// reports the same error. The pointer refers into g_workspace and holds until main resets it.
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
    bench::againstReference(
        state, "js_client",
        [&] { return bench::elapsedMs([&] { QCoro::waitFor(upsertOneByOne(*w, ++round)); }); },
        [&] {
            return jsClientMs(
                state,
                QStringLiteral("upsert %1 %2 %3").arg(w->organizationId, w->buildingId).arg(round + 1000));
        });
    state.SetItemsProcessed(state.iterations() * Rows);
}
// Manual time, because the wall time of an iteration would include the JavaScript client's run.
BENCHMARK(BM_ThousandSingleRowUpserts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ReadThousandRows(benchmark::State& state)
{
    Workspace* w = shared(state);
    if (!w)
        return;
    // Fills the building before the measurement, so this benchmark also works when run alone.
    // After the upsert benchmark the same keys are updated, not added, and the check for exactly
    // 1,000 rows still holds.
    QCoro::waitFor(upsertOneByOne(*w, 0));
    const auto query = w->client->from(QStringLiteral("apartments"))
                           .select(QStringLiteral("*"))
                           .eq(QStringLiteral("building_id"), w->buildingId)
                           .order(QStringLiteral("apartment_number"));
    bench::againstReference(
        state, "js_client",
        [&] {
            return bench::elapsedMs([&] {
                const QJsonArray rows = QCoro::waitFor(query.execute());
                if (rows.size() != Rows)
                    state.SkipWithError("the read did not return every row");
            });
        },
        [&] { return jsClientMs(state, QStringLiteral("read %1").arg(w->buildingId)); });
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadThousandRows)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AppContext::install(AppContext::createDefault());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Network objects go while the application object still exists.
    g_jsClient.reset();
    g_workspace.reset();
    AppContext::uninstall();
    return 0;
}
