// Cloud directory sync against the workspace server: push of a local directory of 5,000
// residents in 1,000 apartments (the first push into an empty organization, and a push over
// the same rows), and the pull of that building. Counts the requests each run sends: writes are
// batched and reads paged past the server's 1,000-row cap.
//
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/directory_sync_bench

#include "core/app_context.h"
#include "core/saas/data/supabase_directory_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/services/directory_state.h"
#include "core/services/resident_directory_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

constexpr int Residents = 5000;
constexpr int Apartments = 1000;

class CountingNetwork : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QJsonDocument::fromJson(file.readAll()).object();
}

template <typename T> T run(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                r.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

QList<Resident> directory()
{
    QList<Resident> list;
    list.reserve(Residents);
    for (int i = 0; i < Residents; ++i) {
        const int apartment = i % Apartments;
        Resident r;
        r.apartmentNumber = QString::number(100 * (2 + apartment / 20) + apartment % 20);
        r.id = QStringLiteral("%1_%2_%3").arg(r.apartmentNumber).arg(i).arg(i * 2654435761u % 100000);
        r.name = QStringLiteral("Resident Number %1").arg(i);
        r.phone = QStringLiteral("+1 555 %1").arg(1000 + i % 9000);
        r.email = QStringLiteral("resident%1@example.com").arg(i);
        r.keyTag = QStringLiteral("K-%1").arg(i);
        r.language = i % 3 ? QStringLiteral("English") : QStringLiteral("Spanish");
        r.moveInDate = QStringLiteral("2024-05-01");
        r.notes = QStringLiteral("Parking spot %1, bike storage").arg(i % 300);
        list.append(std::move(r));
    }
    return list;
}

// The workspace server, and one signed-in owner whose organization the benchmarks fill.
struct SyncEnv {
    QString fixtureDir;
    QTemporaryDir dir;
    QUrl origin;
    QString publishableKey;
    QString serviceKey;
    DirectoryState state;
    CountingNetwork* network = nullptr;
    QList<Resident> residents = directory();

    SyncEnv()
    {
        QString stateFile = qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE");
        if (stateFile.isEmpty()) {
            fixtureDir = QDir::temp().filePath(
                QStringLiteral("directory-bench-%1").arg(QCoreApplication::applicationPid()));
            if (QProcess::execute(QStringLiteral("bash"),
                                  {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("start"),
                                   fixtureDir, QStringLiteral(WORKSPACE_SERVER_BINARY)}) != 0)
                throw std::runtime_error("the workspace fixture did not start");
            stateFile = fixtureDir + QStringLiteral("/state.json");
        }
        const QJsonObject server = readJson(stateFile);
        origin = QUrl(server.value(QStringLiteral("origin")).toString());
        publishableKey = server.value(QStringLiteral("publishableKey")).toString();
        serviceKey = server.value(QStringLiteral("serviceKey")).toString();
        auto tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(server.value(QStringLiteral("caCert")).toString());
        QSslConfiguration::setDefaultConfiguration(tls);

        Environment::Parts parts;
        parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
        parts.documentsDir = dir.filePath(QStringLiteral("documents"));
        parts.clock = std::make_unique<SystemClock>();
        auto counting = std::make_unique<CountingNetwork>();
        network = counting.get();
        parts.network = std::move(counting);
        parts.secrets = std::make_shared<InMemorySecretStore>();
        AppContext::install(std::make_unique<AppContext>(std::make_unique<Environment>(std::move(parts))));
        run(SaasRuntime::saveCloudConfiguration(origin.toString(), publishableKey));
        newOrganization();
    }
    ~SyncEnv()
    {
        AppContext::uninstall();
        if (!fixtureDir.isEmpty())
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("stop"), fixtureDir});
    }

    // A fresh organization with its owner signed in and the local directory saved for it.
    void newOrganization()
    {
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString email = QStringLiteral("owner-%1@bench%1.test").arg(tag);
        const QString password = QStringLiteral("Bench-pass-1");
        QNetworkRequest request(QUrl(origin.toString() + QStringLiteral("/__test/workspace")));
        request.setRawHeader("apikey", serviceKey.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        QNetworkAccessManager direct;
        QNetworkReply* reply = direct.post(
            request, QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("Bench ") + tag},
                                               {QStringLiteral("email"), email},
                                               {QStringLiteral("password"), password}})
                         .toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        const QString organization = QJsonDocument::fromJson(reply->readAll())
                                         .object()
                                         .value(QStringLiteral("organization_id"))
                                         .toString();
        if (organization.isEmpty())
            throw std::runtime_error("cannot create a workspace");
        BackendClient* client = SaasRuntime::client();
        run(client->auth().signInWithPassword(email, password));
        run(AppContext::current().tenantSession().setActiveOrganization(organization));
        run(ResidentDirectoryService(state).save(residents));
    }
};

SyncEnv* g_env = nullptr;
SyncEnv& env()
{
    if (!g_env)
        g_env = new SyncEnv();
    return *g_env;
}

template <typename Fn> void measure(benchmark::State& s, Fn&& body)
{
    try {
        env();
    } catch (const std::exception& e) {
        s.SkipWithError(e.what());
        return;
    }
    int requests = 0;
    for (auto _ : s) {
        try {
            body(s, requests);
        } catch (const std::exception& e) {
            s.SkipWithError(e.what());
            return;
        }
    }
    s.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    s.counters["residents"] = Residents;
    s.counters["apartments"] = Apartments;
}

// Into an empty organization: every apartment and resident row is inserted.
void BM_FirstPush(benchmark::State& s)
{
    measure(s, [](benchmark::State& state, int& requests) {
        state.PauseTiming();
        env().newOrganization();
        const int before = env().network->requests;
        state.ResumeTiming();
        run(SupabaseDirectoryRepository(env().state).pushLocal());
        requests += env().network->requests - before;
    });
}
BENCHMARK(BM_FirstPush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Over the rows of the previous push: every row is updated.
void BM_RepeatPush(benchmark::State& s)
{
    measure(s, [](benchmark::State&, int& requests) {
        const int before = env().network->requests;
        run(SupabaseDirectoryRepository(env().state).pushLocal());
        requests += env().network->requests - before;
    });
}
BENCHMARK(BM_RepeatPush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Pull(benchmark::State& s)
{
    measure(s, [](benchmark::State& state, int& requests) {
        const int before = env().network->requests;
        const auto snapshot = run(SupabaseDirectoryRepository(env().state).pull());
        requests += env().network->requests - before;
        if (!snapshot || snapshot->residents.size() != Residents)
            state.SkipWithError("the pull did not return every resident");
    });
}
BENCHMARK(BM_Pull)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_env;
    return 0;
}
