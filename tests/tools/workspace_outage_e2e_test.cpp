// Workspace server through a PostgreSQL restart: answers 503 while the database is away (never
// a definitive "not found" that would sign a user out) and resumes by itself, realtime included.
// Under load too, through a restart and through a crash (one backend killed): old and new client
// connections are all served again soon after, and no acknowledged write is lost or stored twice.
// Each test owns its whole workspace (PostgreSQL and server), as the shared one must never stop.

#include "support/test_paths.h"
#include "tools/workspace_e2e.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Starts a private workspace through a shell fixture, then sends it HTTP requests and holds a
// realtime subscription open while its database goes away and comes back. The first test checks
// single requests before, during and after a clean stop. The second keeps a load of clients
// inserting and reading on the test's own thread, so they advance only while an event loop runs,
// as it does in the waits on the fixture script and on the load. Each finished request leaves an
// outcome stamped with its start time, which is later judged against the moment PostgreSQL was
// back.
class PrivateWorkspace {
public:
    // Durable: PostgreSQL flushes each commit before acknowledging it, so that one killed keeps
    // every write it acknowledged.
    explicit PrivateWorkspace(bool durable = false) : m_durable(durable)
    {
        m_dir.setAutoRemove(false); // the fixture script removes what it made
        // The script has to finish first: the state.json handed to WorkspaceServer below lies in
        // the folder that this command is given.
        run(QStringLiteral("start"), {buildPath(QStringLiteral("/tools/workspace-server/workspace-server"))});
        server = std::make_unique<WorkspaceServer>(folder() + QStringLiteral("/state.json"));
        // The default configuration is process-wide and serves connections that set none of their
        // own, such as those of the load clients further down. The certificate is added to a copy
        // of the current default, so authorities accepted before stay accepted.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(server->caCertificatePath(), QSsl::Pem);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    // Members are destroyed only after this body, so folder() still names a valid path while the
    // script shuts everything down.
    ~PrivateWorkspace() { run(QStringLiteral("stop")); }

    void stopDatabase() { run(QStringLiteral("pg-stop")); }
    void startDatabase() { run(QStringLiteral("pg-start")); }
    // SIGKILL to one backend of the server; returns once PostgreSQL has recovered.
    void killOneBackend() { run(QStringLiteral("pg-kill-backend")); }

    std::unique_ptr<WorkspaceServer> server;

private:
    // A subfolder of the temporary directory; QTemporaryDir creates only the parent.
    QString folder() const { return m_dir.path() + QStringLiteral("/ws"); }
    // Runs the event loop meanwhile, so that clients of the test keep sending requests.
    void run(const QString& command, const QStringList& extra = {})
    {
        QProcess p;
        // Standard error joins standard output, so the exception below carries both.
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_durable) {
            // A process environment replaces the inherited one entirely, so it starts as a copy;
            // with the one variable alone, bash would lose PATH. It is set for every command, not
            // just for start.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WORKSPACE_DURABLE"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
        }
        // A process that cannot start never emits finished, hence errorOccurred as well. The timer
        // bounds the wait to two minutes and only leaves the loop; it does not end the script.
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        p.start(QStringLiteral("bash"),
                QStringList{sourcePath(QStringLiteral("/tools/workspace-server/test-fixture.sh")), command,
                            folder()} +
                    extra);
        loop.exec();
        // A script still running here has used up its two minutes. The exit status is tested
        // before the code because the code means nothing after a crash.
        if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(
                ("test-fixture.sh " + command + " failed: " + QString::fromUtf8(p.readAll())).toStdString());
    }
    bool m_durable = false;
    QTemporaryDir m_dir;
};

// Whatever needs a working database is set up and proven first: the stored object, the
// subscription and one delivered row. A failure after the stop then points at the outage and not
// at the setup.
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
    ASSERT_EQ(
        probe.join(topic, w.manager.accessToken,
                   {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + w.organizationId)}),
        QStringLiteral("ok"));
    auto insertBuilding = [&](const QString& name) {
        return ws.request("POST", QStringLiteral("/rest/v1/buildings"),
                          toJson(QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                             {QStringLiteral("name"), name}}),
                          w.manager.accessToken);
    };
    // Skips messages of other topics and events, then digs out the name of the changed row. A
    // missing level in the JSON yields an empty string, so the comparison fails instead of
    // crashing.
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
    // Seven requests across the auth, storage, REST and functions paths, using credentials and
    // tokens obtained before the outage. The two token grants carry no bearer because they are
    // what a client without a usable access token sends.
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
        {"GET", QStringLiteral("/rest/v1/buildings?select=id"), {}, w.manager.accessToken},
        {"POST", QStringLiteral("/functions/v1/invite_staff"),
         toJson(QJsonObject{{QStringLiteral("email"), QStringLiteral("new@example.test")},
                            {QStringLiteral("organization_id"), w.organizationId},
                            {QStringLiteral("role"), QStringLiteral("front_desk")}}),
         w.manager.accessToken},
    };
    for (const Case& c : cases) {
        const WorkspaceReply r = ws.request(c.method, c.path, c.body, c.bearer, kNewErrors);
        // EXPECT and not ASSERT, so one wrong answer does not hide how the remaining paths behave.
        EXPECT_EQ(r.status, 503) << c.method.constData() << ' ' << qPrintable(c.path) << ' '
                                 << r.body.constData();
        // That the database is away, and nothing of the host (libpq names the socket's path).
        EXPECT_TRUE(r.body.toLower().contains("unavailable") || r.body.contains("not available"))
            << qPrintable(c.path) << ' ' << r.body.constData();
        for (const char* hostDetail : {".s.PGSQL", "socket", "/tmp", "connection to server"})
            EXPECT_FALSE(r.body.contains(hostDetail)) << qPrintable(c.path) << ' ' << r.body.constData();
    }

    // The test neither pauses nor retries after this: the sign-in must work as soon as the script
    // has returned.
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
    // ASSERT, because without a stored row there would be no event for heard() to find.
    ASSERT_EQ(insertBuilding(QStringLiteral("After")).status, 201);
    EXPECT_EQ(heard(), QStringLiteral("After")) << "realtime listens again without a server restart";
}

} // namespace

namespace {

// Clients that insert rows under keys of their own and read each back at once, each on an HTTPS
// connection of its own that stays open whatever happens to the database.
class InsertAndReadLoad {
public:
    struct Outcome {
        // Taken when the request is sent, not when it is answered, so one sent during the outage
        // and answered after it still counts as sent during the outage.
        qint64 startedMs = 0;
        bool freshClient = false; // its connection was opened after the restart
        bool insert = false;
        QString key;
        int status = 0; // 0: no answer
        // A 2xx status, withdrawn from a read that misses a row whose insert was acknowledged.
        bool ok = false;
        // The server's answer, or Qt's error text when status is 0.
        QByteArray body;
    };

    // The server is kept by reference and must outlive the load; the workspace is copied. The
    // clock started here is the zero of every startedMs.
    InsertAndReadLoad(const WorkspaceServer& ws, const TestWorkspace& w) : m_ws(ws), m_w(w)
    {
        m_clock.start();
    }
    // m_inFlight and m_outcomes are declared after m_clients and so are destroyed before it, while
    // the network managers in m_clients own the replies. A reply finishing during that teardown
    // would run its handler on members already gone, hence the disconnect.
    ~InsertAndReadLoad()
    {
        m_stopping = true;
        for (QNetworkReply* reply : std::as_const(m_inFlight))
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
    }

    qint64 now() const { return m_clock.elapsed(); }
    void addClients(int count, bool fresh)
    {
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>();
            // A manager pools its connections, so one per client keeps old connections apart from
            // fresh ones.
            client->network = std::make_unique<QNetworkAccessManager>();
            client->fresh = fresh;
            // The count before insertion numbers clients across calls: a second batch of ten gets
            // 10 to 19, so its keys never collide with those of the first.
            client->index = int(m_clients.size());
            // The pending handlers keep a reference to the client. It stays valid when the pointer
            // moves into the vector, and when the vector grows, because the object itself stays on
            // the heap.
            insertNext(*client);
            m_clients.push_back(std::move(client));
        }
    }
    void runFor(qint64 ms)
    {
        runUntil([] { return false; }, ms);
    }
    // No new requests; those in flight are answered.
    void stop()
    {
        // A client whose insert is in flight no longer sends the read that would follow. The 30 s
        // limit leaves room for the 15 s transfer timeout to end stalled requests.
        m_stopping = true;
        runUntil([this] { return m_inFlight.isEmpty(); }, 30000);
    }
    const QList<Outcome>& outcomes() const { return m_outcomes; }

private:
    struct Client {
        std::unique_ptr<QNetworkAccessManager> network;
        bool fresh = false;
        int index = 0;
        // Counts inserts only; it forms the last part of the key.
        int sent = 0;
    };

    // Returns when done() holds or the time is up, without telling which. Checking done() once
    // before entering the loop avoids a needless wait, and both timers are tied to the loop, so
    // none fires into it after the return.
    void runUntil(const std::function<bool()>& done, qint64 ms)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
        poll.start(10);
        if (!done())
            loop.exec();
    }
    void send(Client& c, bool insert, const QString& key, const std::function<void(const Outcome&)>& then)
    {
        QNetworkRequest request(
            m_ws.url(insert ? QStringLiteral("/rest/v1/buildings")
                            : QStringLiteral("/rest/v1/buildings?select=name&name=eq.") + enc(key)));
        // Turns a request stuck on a dead connection into an outcome with status 0; otherwise its
        // client would fall silent.
        request.setTransferTimeout(15000);
        request.setRawHeader("apikey", m_ws.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + m_w.manager.accessToken.toUtf8());
        QNetworkReply* reply = nullptr;
        if (insert) {
            request.setRawHeader("Content-Type", "application/json");
            // The answer then carries no row, so only the read that follows shows whether the
            // insert took effect.
            request.setRawHeader("Prefer", "return=minimal");
            reply = c.network->post(
                request, toJson(QJsonObject{{QStringLiteral("organization_id"), m_w.organizationId},
                                            {QStringLiteral("name"), key}}));
        } else {
            reply = c.network->get(request);
        }
        m_inFlight.insert(reply);
        const qint64 started = now();
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, reply, &c, insert, key, started, then] {
                             // Removed before then() runs, because then() may send the client's
                             // next request and stop() waits for this set to empty.
                             m_inFlight.remove(reply);
                             reply->deleteLater();
                             Outcome o;
                             o.startedMs = started;
                             o.freshClient = c.fresh;
                             o.insert = insert;
                             o.key = key;
                             // Without an HTTP response the attribute is invalid and toInt() gives
                             // 0.
                             o.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             o.body = o.status == 0 ? reply->errorString().toUtf8() : reply->readAll();
                             o.ok = o.status / 100 == 2;
                             // Must precede then(): the read's handler corrects its own outcome
                             // through m_outcomes.last().
                             m_outcomes.append(o);
                             then(o);
                         });
    }
    // Runs one client's endless chain: insert, read of the same key, 10 ms pause, next insert. At
    // most one request per client is in flight. A failed insert is not repeated; the next one
    // takes a new key, so client 3 follows load-3-1 with load-3-2, and a key stored twice cannot
    // come from this client resending it.
    void insertNext(Client& c)
    {
        if (m_stopping)
            return;
        const QString key = QStringLiteral("load-%1-%2").arg(c.index).arg(++c.sent);
        send(c, true, key, [this, &c, key](const Outcome& inserted) {
            if (m_stopping)
                return;
            send(c, false, key, [this, &c, key, acknowledged = inserted.ok](const Outcome& read) {
                // A write acknowledged is there for the next read.
                if (acknowledged && read.ok && !read.body.contains(key.toUtf8()))
                    m_outcomes.last().ok = false;
                // The manager is the timer's context, so a pending step is dropped with its
                // client. The pause also keeps a client from spinning on quick 503 answers.
                QTimer::singleShot(10, c.network.get(), [this, &c] { insertNext(c); });
            });
        });
    }

    const WorkspaceServer& m_ws;
    TestWorkspace m_w;
    QElapsedTimer m_clock;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Client>> m_clients;
    QSet<QNetworkReply*> m_inFlight;
    // In order of completion, which can differ from the order of startedMs.
    QList<Outcome> m_outcomes;
};

enum class DatabaseRestart { StopAndStart, KillOneBackend };

// Also serves as the test name suffix, where GoogleTest accepts only letters, digits and
// underscores.
std::string restartName(DatabaseRestart restart)
{
    return restart == DatabaseRestart::StopAndStart ? "StopAndStart" : "KillOneBackend";
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages.
void PrintTo(DatabaseRestart restart, std::ostream* out)
{
    *out << restartName(restart);
}

// Ten clients insert and read on connections kept open through the restart, ten more connect
// after it; requests sent from 5 s after PostgreSQL is back must all succeed.
class WorkspaceRestartUnderLoad : public ::testing::TestWithParam<DatabaseRestart> {};

TEST_P(WorkspaceRestartUnderLoad, EveryRequestSucceedsSoonAfterAndNoWriteIsLostOrDoubled)
{
    PrivateWorkspace local(/*durable=*/true);
    WorkspaceServer& ws = *local.server;
    const TestWorkspace w = ws.createWorkspace();
    // The probe listens to a second organization, so its filter keeps the load's many inserts away
    // from it.
    const TestWorkspace listened = ws.createWorkspace();
    RealtimeProbe probe(ws);
    const QString topic = QStringLiteral("realtime:restart-") + listened.organizationId;
    ASSERT_EQ(probe.join(topic, listened.manager.accessToken,
                         {change(QStringLiteral("INSERT"),
                                 QStringLiteral("organization_id=eq.") + listened.organizationId)}),
              QStringLiteral("ok"));

    // Declared after the workspace and so destroyed before it, as it holds a reference to its
    // server.
    InsertAndReadLoad load(ws, w);
    constexpr int kClients = 10;
    load.addClients(kClients, false);
    // Gives the first clients time to open their connections before the database goes.
    load.runFor(1500);
    // Both branches end with PostgreSQL up again, so the time taken below means the same in each.
    // The load also keeps sending while the fixture commands run.
    if (GetParam() == DatabaseRestart::StopAndStart) {
        local.stopDatabase();
        load.runFor(1000);
        local.startDatabase();
    } else {
        local.killOneBackend();
    }
    const qint64 back = load.now();
    constexpr qint64 kRecoveryMs = 5000;
    load.runFor(kRecoveryMs);
    load.addClients(kClients, true);
    load.runFor(3000);
    load.stop();

    int lateOld = 0;
    int lateFresh = 0;
    // Each list keeps five entries at most, for a readable message. not503 covers the whole run,
    // lateFailures only the time after recovery. A dropped connection (status 0) or a 200 read
    // missing its row lands in not503 too.
    QStringList lateFailures;
    QStringList not503;
    int unavailable = 0;
    QSet<QString> acknowledged;
    QSet<QString> sent;
    for (const InsertAndReadLoad::Outcome& o : load.outcomes()) {
        if (o.insert) {
            sent.insert(o.key);
            if (o.ok)
                acknowledged.insert(o.key);
        }
        // The time is relative to the return of PostgreSQL: with back at 3900, a request sent at
        // 2400 shows as -1500 ms.
        const QString text = QStringLiteral("%1 %2 at %3 ms: %4 %5")
                                 .arg(o.insert ? QStringLiteral("insert") : QStringLiteral("read"), o.key)
                                 .arg(o.startedMs - back)
                                 .arg(o.status)
                                 .arg(QString::fromUtf8(o.body.left(200)));
        // While the database is away or recovering, a request is answered 503 and nothing else.
        if (!o.ok && o.status != 503 && not503.size() < 5)
            not503.append(text);
        unavailable += o.status == 503 ? 1 : 0;
        // With back at 3900, a request sent at 8899 is passed over and one sent at 8900 must
        // succeed.
        if (o.startedMs < back + kRecoveryMs)
            continue;
        ++(o.freshClient ? lateFresh : lateOld);
        if (!o.ok && lateFailures.size() < 5)
            lateFailures.append(text);
    }
    EXPECT_TRUE(lateFailures.isEmpty()) << "requests sent 5 s after PostgreSQL was back failed:\n"
                                        << qPrintable(lateFailures.join(QLatin1Char('\n')));
    EXPECT_TRUE(not503.isEmpty()) << "failed otherwise than with 503:\n"
                                  << qPrintable(not503.join(QLatin1Char('\n')));
    // Recovery from a crash can be over before any request meets it, so no 503 is demanded there.
    if (GetParam() == DatabaseRestart::StopAndStart) {
        EXPECT_GT(unavailable, 0) << "the load ran through the outage";
    }
    // An empty list of failures proves nothing if little was sent. Twenty requests amount to one
    // insert and one read per client on average.
    EXPECT_GE(lateOld, 2 * kClients) << "connections opened before the restart were served after it";
    EXPECT_GE(lateFresh, 2 * kClients) << "connections opened after the restart were served";

    // Every acknowledged insert is there once; none is there twice.
    QHash<QString, int> stored;
    // Ordering by id keeps pages from overlapping, and the load has stopped, so the rows hold
    // still. 2300 rows come as 1000, 1000 and 300; exactly 1000 take a second, empty page to end
    // the loop.
    for (int offset = 0;; offset += 1000) {
        const QJsonArray rows =
            ws.serviceSelect(QStringLiteral("buildings"),
                             QStringLiteral("select=name&order=id&limit=1000&offset=%1&organization_id=eq.%2")
                                 .arg(offset)
                                 .arg(w.organizationId));
        // Each key is sent in one insert only, so a count of 2 means that a single insert was
        // stored twice.
        for (const QJsonValue& row : rows)
            ++stored[row[QStringLiteral("name")].toString()];
        if (rows.size() < 1000)
            break;
    }
    QStringList lost;
    QStringList doubled;
    for (const QString& key : std::as_const(acknowledged))
        if (!stored.contains(key))
            lost.append(key);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // A row stored without acknowledgement is allowed, since a commit can succeed while its
        // answer is lost. A name never sent is not.
        EXPECT_TRUE(sent.contains(it.key())) << qPrintable(it.key());
        if (it.value() > 1)
            doubled.append(it.key());
    }
    // Keeps the check for lost rows from passing merely because hardly anything was acknowledged.
    EXPECT_GT(acknowledged.size(), 4 * kClients);
    EXPECT_TRUE(lost.isEmpty()) << "acknowledged but missing: " << qPrintable(lost.join(QLatin1Char(' ')));
    EXPECT_TRUE(doubled.isEmpty()) << "stored twice: " << qPrintable(doubled.join(QLatin1Char(' ')));

    // Realtime listens again too.
    ASSERT_EQ(ws.request("POST", QStringLiteral("/rest/v1/buildings"),
                         toJson(QJsonObject{{QStringLiteral("organization_id"), listened.organizationId},
                                            {QStringLiteral("name"), QStringLiteral("After")}}),
                         listened.manager.accessToken)
                  .status,
              201);
    // The probe joined once, before the restart, and the test does not join again, so the event
    // has to arrive through that same subscription.
    EXPECT_EQ(probe
                  .next([&](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == topic &&
                             m[QStringLiteral("event")] == QStringLiteral("postgres_changes");
                  })[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("record")]
                    [QStringLiteral("name")]
                  .toString(),
              QStringLiteral("After"));
}

// The name function makes the cases end in /StopAndStart and /KillOneBackend instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Restarts, WorkspaceRestartUnderLoad,
                         ::testing::Values(DatabaseRestart::StopAndStart, DatabaseRestart::KillOneBackend),
                         [](const ::testing::TestParamInfo<DatabaseRestart>& info) {
                             return restartName(info.param);
                         });

} // namespace
