// Service request store: `all` over 10,000 requests kept on this computer (no cloud: decode, sort),
// and a read of 1,000 requests against the workspace server when nothing changed (three cloud
// lists, the merge and the local write).
//
// The cloud case starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in
// a temporary folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/work_order_bench

#include "core/app_context.h"
#include "core/saas/data/supabase_work_order_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/services/work_order_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

QList<WorkOrder> requests(int count)
{
    QList<WorkOrder> list;
    list.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        WorkOrder w;
        w.id = QString::number(1'735'718'400'000'000LL + i * 1'000'003LL);
        w.requestNumber = QStringLiteral("SR-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        w.apartmentNumber = QString::number(100 * (2 + i / 20 % 30) + i % 20);
        w.residentName = QStringLiteral("Resident Number %1").arg(i);
        w.residentPhone = QStringLiteral("+1 555 %1").arg(1000 + i % 9000);
        w.residentEmail = QStringLiteral("resident%1@example.com").arg(i);
        w.title = QStringLiteral("Kitchen sink clogged again");
        w.requestCategory = QStringLiteral("Plumbing");
        w.requestType = QStringLiteral("Sink Clogged");
        w.description =
            QStringLiteral("Water drains slowly since Monday; tried a plunger. Call before coming.");
        w.priority = i % 7 ? QStringLiteral("Medium") : QStringLiteral("High");
        w.status = i % 3 ? QStringLiteral("Open") : QStringLiteral("Completed");
        w.cost = i % 5 * 12.5;
        w.notificationStatus = QStringLiteral("Sent");
        // Stored in random order: the read sorts.
        w.createdAt = start.addSecs(static_cast<qint64>(i) * 7919 % (count * 60));
        if (w.status == QLatin1String("Completed"))
            w.completedAt = w.createdAt.addDays(1);
        list.append(std::move(w));
    }
    return list;
}

void installHome(QTemporaryDir& dir)
{
    Environment::Parts parts;
    parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
    parts.documentsDir = dir.filePath(QStringLiteral("documents"));
    parts.clock = std::make_unique<SystemClock>();
    parts.secrets = std::make_shared<InMemorySecretStore>();
    AppContext::install(std::make_unique<AppContext>(std::make_unique<Environment>(std::move(parts))));
}

void BM_AllLocal10000(benchmark::State& s)
{
    QTemporaryDir dir;
    installHome(dir);
    Environment::current().prefs().setString(WorkOrderService::LocalKey,
                                             WorkOrderService::encode(requests(10000)));
    WorkOrderService store;
    for (auto _ : s) {
        const auto list = QCoro::waitFor(store.all());
        benchmark::DoNotOptimize(list.size());
    }
    AppContext::uninstall();
}
BENCHMARK(BM_AllLocal10000)->Unit(benchmark::kMillisecond);

// --- Against the workspace server ------------------------------------------------------------

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct Server {
    QString fixtureDir; // set when this run started it
    QUrl origin;
    QString publishableKey;
    QString serviceKey;
};

Server* g_server = nullptr;

QJsonValue call(const Server& server, const QByteArray& method, const QString& path, const QJsonValue& body)
{
    static QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.origin.toString() + path));
    request.setRawHeader("apikey", server.serviceKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + server.serviceKey.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Prefer", "return=representation");
    const QByteArray data = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (status < 200 || status >= 300)
        throw std::runtime_error((path + QStringLiteral(" -> ") + QString::fromUtf8(answer)).toStdString());
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

Server& server()
{
    if (g_server)
        return *g_server;
    g_server = new Server;
    QString stateFile = qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE");
    if (stateFile.isEmpty()) {
        g_server->fixtureDir = QDir::temp().filePath(
            QStringLiteral("work-order-bench-%1").arg(QCoreApplication::applicationPid()));
        if (QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("start"),
                               g_server->fixtureDir, QStringLiteral(WORKSPACE_SERVER_BINARY)}) != 0)
            throw std::runtime_error("the workspace fixture did not start");
        stateFile = g_server->fixtureDir + QStringLiteral("/state.json");
    }
    const QJsonObject state = readJson(stateFile);
    g_server->origin = QUrl(state.value(QStringLiteral("origin")).toString());
    g_server->publishableKey = state.value(QStringLiteral("publishableKey")).toString();
    g_server->serviceKey = state.value(QStringLiteral("serviceKey")).toString();
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(state.value(QStringLiteral("caCert")).toString());
    QSslConfiguration::setDefaultConfiguration(tls);
    return *g_server;
}

void BM_SyncUnchanged1000(benchmark::State& s)
{
    Server& ws = server();
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString email = QStringLiteral("owner-%1@bench%1.test").arg(tag);
    const QString password = QStringLiteral("Bench-pass-1");
    const QJsonObject created = call(ws, "POST", QStringLiteral("/__test/workspace"),
                                     QJsonObject{{QStringLiteral("name"), QStringLiteral("Bench ") + tag},
                                                 {QStringLiteral("email"), email},
                                                 {QStringLiteral("password"), password}})
                                    .toObject();
    const QString org = created.value(QStringLiteral("organization_id")).toString();
    const QString owner = created.value(QStringLiteral("user_id")).toString();

    QTemporaryDir dir;
    installHome(dir);
    PreferencesStore& prefs = Environment::current().prefs();
    SaasRuntime::setBuildConfig(SaasConfig{});
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("cloud"));
    prefs.setString(SaasRuntime::UrlKey, ws.origin.toString());
    prefs.setString(SaasRuntime::PublishableKeyKey, ws.publishableKey);
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
    QCoro::waitFor(SaasRuntime::initialize());
    if (!SaasRuntime::cloudReady())
        throw std::runtime_error("the cloud did not start");
    QCoro::waitFor(SaasRuntime::client()->auth().signInWithPassword(email, password));

    const QList<WorkOrder> list = requests(1000);
    QJsonArray rows;
    for (const WorkOrder& w : list)
        rows.append(SupabaseWorkOrderRepository::toRow(w, org, owner, {}, {}));
    call(ws, "POST", QStringLiteral("/rest/v1/work_orders"), rows);
    const QString key = WorkOrderService::BaseKey + QStringLiteral(".org.") + org;
    prefs.setString(key, WorkOrderService::encode(list));
    prefs.setBool(key + WorkOrderService::SeededSuffix, true);

    WorkOrderService store;
    for (auto _ : s) {
        const auto merged = QCoro::waitFor(store.all());
        if (merged.size() != list.size())
            s.SkipWithError("the list changed");
    }
    AppContext::uninstall();
}
BENCHMARK(BM_SyncUnchanged1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_server && !g_server->fixtureDir.isEmpty())
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT),
                                                   QStringLiteral("stop"), g_server->fixtureDir});
    return 0;
}
