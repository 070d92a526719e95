// Workspace server through a PostgreSQL restart: answers 503 while the database is away (never
// a definitive "not found" that would sign a user out) and resumes by itself, realtime included.
// The test owns its whole workspace (PostgreSQL and server), as the shared one must never stop.

#include "support/test_paths.h"
#include "tools/workspace_e2e.h"

#include <QDir>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

class PrivateWorkspace {
public:
    PrivateWorkspace()
    {
        m_dir.setAutoRemove(false); // the fixture script removes what it made
        run(QStringLiteral("start"), {buildPath(QStringLiteral("/tools/workspace-server/workspace-server"))});
        server = std::make_unique<WorkspaceServer>(folder() + QStringLiteral("/state.json"));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(server->caCertificatePath(), QSsl::Pem);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    ~PrivateWorkspace() { run(QStringLiteral("stop")); }

    void stopDatabase() { run(QStringLiteral("pg-stop")); }
    void startDatabase() { run(QStringLiteral("pg-start")); }

    std::unique_ptr<WorkspaceServer> server;

private:
    QString folder() const { return m_dir.path() + QStringLiteral("/ws"); }
    void run(const QString& command, const QStringList& extra = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"),
                QStringList{sourcePath(QStringLiteral("/tools/workspace-server/test-fixture.sh")), command,
                            folder()} +
                    extra);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            throw std::runtime_error(
                ("test-fixture.sh " + command + " failed: " + QString::fromUtf8(p.readAll())).toStdString());
    }
    QTemporaryDir m_dir;
};

TEST(WorkspaceOutage, AuthAndStorageAnswer503WhileTheDatabaseIsAwayAndEverythingResumes)
{
    PrivateWorkspace local;
    WorkspaceServer& ws = *local.server;
    const TestWorkspace w = ws.createWorkspace();
    const QString object =
        QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId + QStringLiteral("/a.jpg");
    ASSERT_EQ(
        ws.request("POST", object, "jpeg", w.manager.accessToken, {{"Content-Type", "image/jpeg"}}).status,
        200);

    RealtimeProbe probe(ws);
    const QString topic = QStringLiteral("realtime:outage-") + w.organizationId;
    probe.send(
        topic, QStringLiteral("phx_join"),
        joinPayload(w.manager.accessToken,
                    {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + w.organizationId)}));
    ASSERT_EQ(probe
                  .next([&](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == topic;
                  })[QStringLiteral("payload")][QStringLiteral("status")]
                  .toString(),
              QStringLiteral("ok"));
    auto insertBuilding = [&](const QString& name) {
        return ws.request("POST", QStringLiteral("/rest/v1/buildings"),
                          toJson(QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                             {QStringLiteral("name"), name}}),
                          w.manager.accessToken);
    };
    auto heard = [&] {
        return probe
            .next([&](const QJsonObject& m) {
                return m[QStringLiteral("topic")] == topic &&
                       m[QStringLiteral("event")] == QStringLiteral("postgres_changes");
            })[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("record")]
              [QStringLiteral("name")]
            .toString();
    };
    ASSERT_EQ(insertBuilding(QStringLiteral("Before")).status, 201);
    EXPECT_EQ(heard(), QStringLiteral("Before"));

    local.stopDatabase();
    const QJsonObject credentials{{QStringLiteral("email"), w.manager.email},
                                  {QStringLiteral("password"), w.manager.password}};
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
        QString bearer;
    };
    const QList<Case> cases{
        {"POST", QStringLiteral("/auth/v1/token?grant_type=password"), toJson(credentials), {}},
        {"POST",
         QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
         toJson(QJsonObject{{QStringLiteral("refresh_token"), w.manager.refreshToken}}),
         {}},
        {"GET", QStringLiteral("/auth/v1/user"), {}, w.manager.accessToken},
        {"GET",
         QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + w.organizationId +
             QStringLiteral("/a.jpg"),
         {},
         w.manager.accessToken},
        {"POST",
         QStringLiteral("/storage/v1/object/sign/inspection-media/") + w.organizationId +
             QStringLiteral("/a.jpg"),
         R"({"expiresIn":60})", w.manager.accessToken},
    };
    for (const Case& c : cases) {
        const WorkspaceReply r = ws.request(c.method, c.path, c.body, c.bearer, kNewErrors);
        EXPECT_EQ(r.status, 503) << c.method.constData() << ' ' << qPrintable(c.path) << ' '
                                 << r.body.constData();
    }

    local.startDatabase();
    EXPECT_EQ(
        ws.request("POST", QStringLiteral("/auth/v1/token?grant_type=password"), toJson(credentials)).status,
        200);
    EXPECT_EQ(ws.request("GET", QStringLiteral("/auth/v1/user"), {}, w.manager.accessToken).status, 200)
        << "the session survived";
    EXPECT_EQ(ws.request("GET",
                         QStringLiteral("/storage/v1/object/authenticated/inspection-media/") +
                             w.organizationId + QStringLiteral("/a.jpg"),
                         {}, w.manager.accessToken)
                  .body,
              QByteArray("jpeg"));
    ASSERT_EQ(insertBuilding(QStringLiteral("After")).status, 201);
    EXPECT_EQ(heard(), QStringLiteral("After")) << "realtime listens again without a server restart";
}

} // namespace
