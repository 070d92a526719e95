/*
 * Gives benchmarks an application context in a temporary home, a workspace server, and new
 * workspaces and sign-ins on that server. workspaceServer comes first: it reads the origin and
 * keys that createWorkspace and signInCloud take, and adds the server's CA certificate to the
 * default TLS configuration. Work to undo is queued with atEnd and done by runCleanups.
 */
#include "bench_workspace.h"

#include "core/app_context.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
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
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// A static inside the function is built at first use, so a registration made during static
// initialisation already finds the list.
std::vector<std::function<void()>>& cleanups()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// A value that is neither an array nor an object, null included, comes out as {}.
QByteArray toJson(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

void atEnd(std::function<void()> cleanup)
{
    cleanups().push_back(std::move(cleanup));
}

void runCleanups()
{
    auto& list = cleanups();
    // The last registered runs first. Each leaves the list before it runs, so a cleanup may
    // register another, and a second call repeats none.
    while (!list.empty()) {
        auto cleanup = std::move(list.back());
        list.pop_back();
        cleanup();
    }
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    // Text that does not parse, or holds an array, gives an empty object; only an unreadable file
    // throws.
    return QJsonDocument::fromJson(file.readAll()).object();
}

void installHome(const QTemporaryDir& dir)
{
    installHome(dir, Environment::Parts{});
}

void installHome(const QTemporaryDir& dir, Environment::Parts parts)
{
    // Both folders are replaced whatever the caller put there, while a clock of the caller's is
    // kept. They lie inside dir, which has to live as long as the context uses them.
    parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
    parts.documentsDir = dir.filePath(QStringLiteral("documents"));
    if (!parts.clock)
        parts.clock = std::make_unique<SystemClock>();
    AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
}

WorkspaceServer& workspaceServer(const QString& folderPrefix)
{
    // One server serves the whole process, so later calls ignore folderPrefix. It is stored only
    // at the end: a call that throws leaves it null, and the next call tries again.
    static std::unique_ptr<WorkspaceServer> server;
    if (server)
        return *server;
    auto started = std::make_unique<WorkspaceServer>();
    // With the variable set, the server it describes is used as it is: nothing is started,
    // fixtureDir stays unset and no stop is registered.
    QString stateFile = qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE");
    if (stateFile.isEmpty()) {
        // The process id keeps benchmarks running side by side in folders of their own: prefix
        // bench in process 4242 gives bench-4242.
        started->fixtureDir = QDir::temp().filePath(
            QStringLiteral("%1-%2").arg(folderPrefix).arg(QCoreApplication::applicationPid()));
        if (QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("start"),
                               started->fixtureDir, QStringLiteral(WORKSPACE_SERVER_BINARY)}) != 0)
            throw std::runtime_error("the workspace fixture did not start");
        // Registered before the state file is read, so the server is still stopped if that read
        // throws. The folder is captured by copy because started is destroyed in that case.
        atEnd([dir = started->fixtureDir] {
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(WORKSPACE_FIXTURE_SCRIPT), QStringLiteral("stop"), dir});
        });
        stateFile = started->fixtureDir + QStringLiteral("/state.json");
    }
    started->state = readJson(stateFile);
    started->origin = QUrl(started->state.value(QStringLiteral("origin")).toString());
    started->publishableKey = started->state.value(QStringLiteral("publishableKey")).toString();
    started->serviceKey = started->state.value(QStringLiteral("serviceKey")).toString();
    // The certificate joins those already in the default configuration, which requests without one
    // of their own use; it has to be in place before the first call to the origin.
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(started->state.value(QStringLiteral("caCert")).toString());
    QSslConfiguration::setDefaultConfiguration(tls);
    server = std::move(started);
    return *server;
}

QJsonValue call(const QUrl& origin, const QByteArray& method, const QString& path, const QJsonValue& body,
                const QString& key, const QString& bearer)
{
    static QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin.toString() + path));
    request.setRawHeader("apikey", key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Prefer", "return=representation");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    // An undefined body sends no content, whereas a null one would send {}.
    QNetworkReply* reply =
        network.sendCustomRequest(request, method, body.isUndefined() ? QByteArray() : toJson(body));
    // The nested loop makes the request blocking for the caller, though other events of the
    // application are still handled meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for an event loop to run again, so the reply can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    // A request that got no HTTP answer has no status attribute, which reads as 0 and so throws
    // here too.
    if (status < 200 || status >= 300)
        throw std::runtime_error(QStringLiteral("%1 %2 -> %3 %4")
                                     .arg(QString::fromLatin1(method), path)
                                     .arg(status)
                                     .arg(QString::fromUtf8(data))
                                     .toStdString());
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // An empty or unparsable answer becomes an empty object.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

Workspace createWorkspace(const WorkspaceServer& server)
{
    Workspace w;
    // Ten hexadecimal digits of a random UUID keep workspaces on one server apart. The single arg
    // call below fills both places of %1 in the address.
    w.tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    w.email = QStringLiteral("owner-%1@bench%1.test").arg(w.tag);
    w.password = QStringLiteral("Bench-pass-1");
    const QJsonObject created = call(server.origin, "POST", QStringLiteral("/__test/workspace"),
                                     QJsonObject{{QStringLiteral("name"), QStringLiteral("Bench ") + w.tag},
                                                 {QStringLiteral("email"), w.email},
                                                 {QStringLiteral("password"), w.password}},
                                     server.serviceKey)
                                    .toObject();
    w.organizationId = created.value(QStringLiteral("organization_id")).toString();
    w.ownerId = created.value(QStringLiteral("user_id")).toString();
    // A successful answer can still lack the id, which then reads as an empty string.
    if (w.organizationId.isEmpty())
        throw std::runtime_error("cannot create a workspace");
    return w;
}

void signInCloud(const WorkspaceServer& server, const QString& email, const QString& password)
{
    PreferencesStore& prefs = Environment::current().prefs();
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("cloud"));
    prefs.setString(SaasRuntime::UrlKey, server.origin.toString());
    prefs.setString(SaasRuntime::PublishableKeyKey, server.publishableKey);
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
    // The preferences are written before this runs, and cloudReady is checked before the client is
    // used.
    QCoro::waitFor(SaasRuntime::initialize());
    if (!SaasRuntime::cloudReady())
        throw std::runtime_error("the cloud did not start");
    QCoro::waitFor(SaasRuntime::client()->auth().signInWithPassword(email, password));
}

Resident sampleResident(int i, int apartment)
{
    Resident r;
    // Each hundred holds 20 apartments, starting at 200: 19 gives 219, 20 gives 300 and 45 gives
    // 405.
    r.apartmentNumber = QString::number(100 * (2 + apartment / 20) + apartment % 20);
    // The product wraps at 32 bits: for i = 2 it is 1013904226, which leaves 4226. The same input
    // gives the same id in every run, and i keeps ids apart where the last part repeats.
    r.id = QStringLiteral("%1_%2_%3").arg(r.apartmentNumber).arg(i).arg(i * 2654435761u % 100000);
    r.name = QStringLiteral("Resident Number %1").arg(i);
    // The last part has four digits for any i from 0 up, and repeats after 9000 residents.
    r.phone = QStringLiteral("+1 555 %1").arg(1000 + i % 9000);
    r.email = QStringLiteral("resident%1@example.com").arg(i);
    r.keyTag = QStringLiteral("K-%1").arg(i);
    r.language = i % 3 ? QStringLiteral("English") : QStringLiteral("Spanish");
    r.moveInDate = QStringLiteral("2024-05-01");
    r.notes = QStringLiteral("Parking spot %1, bike storage").arg(i % 300);
    return r;
}

} // namespace bench
