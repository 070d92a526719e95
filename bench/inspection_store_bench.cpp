// Apartment inspection list reads over 2,000 inspections of 61 checklist items each: from the
// local file alone (local mode), and in cloud mode with a sync that finds nothing to change
// (the organization's 2,000 cloud rows pulled again and compared with the file).
//
// The cloud case starts its own PostgreSQL and workspace server (tools/workspace-server/
// test-fixture.sh) unless KORVALINDE_WORKSPACE_STATE names the state file of a running one.

#include "core/app_context.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/services/inspection_database_service.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int Inspections = 2000;
constexpr int Sections = 8;
constexpr int Items = 61;

QJsonObject payload(int n)
{
    QJsonObject items;
    for (int i = 0; i < Items; ++i) {
        const QString section = QStringLiteral("SECTION %1").arg(i % Sections);
        const QString item = QStringLiteral("Item %1").arg(i);
        const bool defect = (i + n) % 17 == 0;
        items.insert(
            section + QStringLiteral("::") + item,
            QJsonObject{{QStringLiteral("section"), section},
                        {QStringLiteral("item"), item},
                        {QStringLiteral("status"),
                         defect ? QStringLiteral("Defect") : QStringLiteral("Satisfactory")},
                        {QStringLiteral("description"), defect ? QStringLiteral("Loose hinge") : QString()},
                        {QStringLiteral("actionRequired"), defect ? QStringLiteral("Tighten") : QString()},
                        {QStringLiteral("photos"), QJsonArray()}});
    }
    return {{QStringLiteral("version"), 2},
            {QStringLiteral("inspectionType"), QStringLiteral("Move In Inspection")},
            {QStringLiteral("items"), items}};
}

InspectionDraft draft(int n)
{
    InspectionDraft d;
    const qint64 created = 1736521200000000LL + qint64(n) * 3600 * 1000000;
    d.apartmentNumber = QString::number(100 * (2 + n % 30) + n % 12);
    d.id = QStringLiteral("%1_%2").arg(created).arg(d.apartmentNumber);
    d.residentName = QStringLiteral("Resident %1").arg(n);
    d.inspector = QStringLiteral("Inspector");
    d.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(created + 600000000));
    d.total = Items;
    d.satisfactory = Items - 4;
    d.defects = 4;
    d.payload = payload(n);
    return d;
}

struct Home {
    QTemporaryDir dir;
    Home()
    {
        Environment::Parts parts;
        parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
        parts.documentsDir = dir.filePath(QStringLiteral("documents"));
        parts.clock = std::make_unique<SystemClock>();
        AppContext::install(std::make_unique<AppContext>(std::make_unique<Environment>(std::move(parts))));
    }
    ~Home() { AppContext::uninstall(); }
};

void BM_InspectionListLocal(benchmark::State& s)
{
    Home home;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    for (int i = 0; i < Inspections; ++i)
        QCoro::waitFor(store.saveInspection(draft(i)));
    for (auto _ : s) {
        const auto list = QCoro::waitFor(store.allInspections());
        if (list.size() != Inspections)
            s.SkipWithError("wrong count");
    }
    s.counters["rows"] = Inspections;
}
BENCHMARK(BM_InspectionListLocal)->Unit(benchmark::kMillisecond);

// --- cloud ---

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonValue call(const QUrl& origin, const QByteArray& method, const QString& path, const QJsonValue& body,
                const QString& key)
{
    static QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin.toString() + path));
    request.setRawHeader("apikey", key.toUtf8());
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

struct CloudServer {
    QString fixtureDir;
    QUrl origin;
    QString publishableKey;
    QString serviceKey;

    CloudServer()
    {
        QString stateFile = qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE");
        if (stateFile.isEmpty()) {
            fixtureDir = QDir::temp().filePath(
                QStringLiteral("inspection-bench-%1").arg(QCoreApplication::applicationPid()));
            if (QProcess::execute(QStringLiteral("bash"),
                                  {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("start"),
                                   fixtureDir, QStringLiteral(WORKSPACE_SERVER_BINARY)}) != 0)
                throw std::runtime_error("the workspace fixture did not start");
            stateFile = fixtureDir + QStringLiteral("/state.json");
        }
        const QJsonObject state = readJson(stateFile);
        origin = QUrl(state.value(QStringLiteral("origin")).toString());
        publishableKey = state.value(QStringLiteral("publishableKey")).toString();
        serviceKey = state.value(QStringLiteral("serviceKey")).toString();
        auto tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(state.value(QStringLiteral("caCert")).toString());
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    ~CloudServer()
    {
        if (!fixtureDir.isEmpty())
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("stop"), fixtureDir});
    }
};

void BM_InspectionListNoChangeSync(benchmark::State& s)
{
    CloudServer server;
    Home home;
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString email = QStringLiteral("owner-%1@bench%1.test").arg(tag);
    const QString password = QStringLiteral("Bench-pass-1");
    const QString org = call(server.origin, "POST", QStringLiteral("/__test/workspace"),
                             QJsonObject{{"name", "Bench " + tag}, {"email", email}, {"password", password}},
                             server.serviceKey)
                            .toObject()
                            .value(QStringLiteral("organization_id"))
                            .toString();
    const QString building =
        call(server.origin, "POST", QStringLiteral("/rest/v1/buildings"),
             QJsonObject{{"organization_id", org}, {"name", "Bench house"}}, server.serviceKey)
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    QSet<QString> numbers;
    for (int n = 0; n < Inspections; ++n)
        numbers.insert(draft(n).apartmentNumber);
    QJsonArray apartments;
    for (const QString& number : numbers)
        apartments.append(
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", number}});
    call(server.origin, "POST",
         QStringLiteral("/rest/v1/apartments?on_conflict=building_id,apartment_number"), apartments,
         server.serviceKey);
    for (int start = 0; start < Inspections; start += 250) {
        QJsonArray rows;
        for (int n = start; n < start + 250; ++n) {
            const InspectionDraft d = draft(n);
            QJsonObject notes = d.payload;
            notes.insert(QStringLiteral("inspectedAtUtc"), InspectionDateTime::toStorage(d.inspectedAt));
            rows.append(QJsonObject{
                {"organization_id", org},
                {"client_record_id", d.id},
                {"apartment_number_snapshot", d.apartmentNumber},
                {"resident_name_snapshot", d.residentName},
                {"inspector_name_snapshot", d.inspector},
                {"inspection_type", "Move In Inspection"},
                {"inspected_at", InspectionDateTime::toStorage(d.inspectedAt)},
                {"status", "Completed"},
                {"total", d.total},
                {"satisfactory", d.satisfactory},
                {"defects", d.defects},
                {"na", d.na},
                {"notes", QString::fromUtf8(QJsonDocument(notes).toJson(QJsonDocument::Compact))},
            });
        }
        call(server.origin, "POST", QStringLiteral("/rest/v1/inspections"), rows, server.serviceKey);
    }

    PreferencesStore& prefs = Environment::current().prefs();
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("cloud"));
    prefs.setString(SaasRuntime::UrlKey, server.origin.toString());
    prefs.setString(SaasRuntime::PublishableKeyKey, server.publishableKey);
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
    QCoro::waitFor(SaasRuntime::initialize());
    QCoro::waitFor(SaasRuntime::client()->auth().signInWithPassword(email, password));
    QCoro::waitFor(AppContext::current().tenantSession().setActiveOrganization(org));

    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    if (QCoro::waitFor(store.allInspections()).size() != Inspections) // the first pull fills the file
        s.SkipWithError("the first pull did not bring every row");
    for (auto _ : s) {
        const auto list = QCoro::waitFor(store.allInspections());
        if (list.size() != Inspections)
            s.SkipWithError("wrong count");
    }
    s.counters["rows"] = Inspections;
}
BENCHMARK(BM_InspectionListNoChangeSync)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
