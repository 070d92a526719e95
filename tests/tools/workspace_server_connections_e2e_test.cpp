// Connections to the workspace server: idle and half-open clients never stop it from accepting
// (handshake and idle deadlines, a cap on open connections), and one slow request does not hold
// up the others, not even those whose connections share its lane.

#include "support/event_wait.h"
#include "tools/workspace_server_launch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Plain TCP connections that never start TLS, as a port scanner or a stalled client holds them.
Sockets holdIdle(const TunedWorkspaceServer& server, int count)
{
    Sockets out;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(server.host(), server.port());
        out.push_back(std::move(socket));
    }
    for (auto& s : out)
        s->waitForConnected(2000);
    return out;
}

int stillConnected(const Sockets& sockets)
{
    int open = 0;
    for (const auto& s : sockets)
        open += s->state() == QAbstractSocket::ConnectedState;
    return open;
}

// The one value a query of the workspace database answers (psql as the postgres user).
QString databaseValue(const QString& pgHost, const QString& sql)
{
    QProcess psql;
    psql.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
               {QStringLiteral("-h"), pgHost, QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("-d"), QStringLiteral("workspace"), QStringLiteral("-At"),
                QStringLiteral("-c"), sql});
    psql.waitForFinished(10000);
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

class WorkspaceConnectionsTest : public ::testing::Test {
protected:
    WorkspaceServer& ws = WorkspaceServer::shared();

    // Milliseconds a settings request to `server` takes (fails the test when it is not answered).
    qint64 timedRequest(const TunedWorkspaceServer& server)
    {
        QElapsedTimer timer;
        timer.start();
        const WorkspaceReply r = ws.requestAt(server.origin(), "GET", QStringLiteral("/auth/v1/settings"));
        EXPECT_EQ(r.status, 200);
        return timer.elapsed();
    }
};

TEST_F(WorkspaceConnectionsTest, IdleConnectionsDoNotDelayNewClients)
{
    TunedWorkspaceServer server({});
    ASSERT_TRUE(server.running());
    const Sockets idle = holdIdle(server, 80);
    // The server takes connections in order: once a later one is answered, it holds the idle ones.
    EXPECT_LT(timedRequest(server), 2000);
    EXPECT_LT(timedRequest(server), 2000);
}

TEST_F(WorkspaceConnectionsTest, TheServerKeepsAcceptingAfterManyIdleConnectionsAreClosed)
{
    TunedWorkspaceServer server({QStringLiteral("--handshake-timeout-ms"), QStringLiteral("1000")});
    ASSERT_TRUE(server.running());
    {
        Sockets idle = holdIdle(server, 200);
        // Past the handshake deadline the server gives up on them.
        EXPECT_TRUE(waitUntil([&] { return 200 - stillConnected(idle) > 150; }, 15000))
            << "connections without a handshake are closed after the deadline";
    }
    EXPECT_LT(timedRequest(server), 2000);
    EXPECT_LT(timedRequest(server), 2000);
}

TEST_F(WorkspaceConnectionsTest, AtTheCapTheLongestIdleConnectionMakesRoom)
{
    TunedWorkspaceServer server({QStringLiteral("--max-connections"), QStringLiteral("16"),
                                 QStringLiteral("--handshake-timeout-ms"), QStringLiteral("30000")});
    ASSERT_TRUE(server.running());
    const Sockets idle = holdIdle(server, 40);
    // Answered after all of them were taken in (in order), so room was made for it.
    EXPECT_LT(timedRequest(server), 2000);
    EXPECT_TRUE(waitUntil([&] { return stillConnected(idle) <= 16; }, 10000)) << stillConnected(idle);
}

TEST_F(WorkspaceConnectionsTest, AKeptAliveConnectionWithoutARequestIsClosedAfterTheIdleDeadline)
{
    TunedWorkspaceServer server({QStringLiteral("--idle-timeout-ms"), QStringLiteral("500")});
    ASSERT_TRUE(server.running());
    QSslSocket socket;
    socket.connectToHostEncrypted(server.host(), server.port());
    ASSERT_TRUE(socket.waitForEncrypted(5000));
    socket.write("GET /auth/v1/settings HTTP/1.1\r\nHost: x\r\napikey: " + ws.publishableKey().toUtf8() +
                 "\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 200"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(socket.waitForDisconnected(5000));
    EXPECT_GT(timer.elapsed(), 300);
}

// An update that waits for a row lock another session holds, and another user's read sent meanwhile on a
// connection of its own to the server at `origin`: the read is answered long before the update.
void expectSlowRequestHoldsUpNoOne(WorkspaceServer& ws, const QUrl& origin)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace other = ws.createWorkspace();
    const QString building =
        ws.serviceInsert(QStringLiteral("buildings"),
                         QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                     {QStringLiteral("name"), QStringLiteral("Locked house")}})[0]
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    // The update's client and the reader's each open their connection first, a third client in
    // between: on a server of two lanes, the reader's connection shares the update's lane.
    QNetworkAccessManager updater;
    QNetworkAccessManager filler;
    QNetworkAccessManager reader;
    for (QNetworkAccessManager* client : {&updater, &filler, &reader}) {
        QNetworkRequest request(QUrl(origin.toString() + QStringLiteral("/auth/v1/settings")));
        request.setRawHeader("apikey", ws.publishableKey().toUtf8());
        std::unique_ptr<QNetworkReply> reply(client->get(request));
        QEventLoop opened;
        QObject::connect(reply.get(), &QNetworkReply::finished, &opened, &QEventLoop::quit);
        QTimer::singleShot(5000, &opened, &QEventLoop::quit);
        opened.exec();
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
    // Another session holds the row's lock until the test lets it go, so updating that row waits
    // for it however slowly this machine runs.
    const QString pgHost = QJsonDocument::fromJson([&] {
                               QFile f(ws.configPath());
                               return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                           }())
                               .object()
                               .value(QStringLiteral("pgHost"))
                               .toString();
    QProcess locker;
    locker.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
                 {QStringLiteral("-h"), pgHost, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-d"), QStringLiteral("workspace"), QStringLiteral("-q")});
    ASSERT_TRUE(locker.waitForStarted());
    locker.write(QStringLiteral("BEGIN;\nSELECT 1 FROM public.buildings WHERE id = '%1' FOR UPDATE;\n")
                     .arg(building)
                     .toUtf8());
    ASSERT_TRUE(waitUntil(
        [&] {
            return databaseValue(pgHost,
                                 QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = "
                                                "'idle in transaction' AND query LIKE '%FOR UPDATE%'")) ==
                   QLatin1String("1");
        },
        10000));

    auto send = [&](QNetworkAccessManager& client, const QByteArray& method, const QString& path,
                    const QByteArray& body, const QString& bearer) {
        QNetworkRequest request(QUrl(origin.toString() + path));
        request.setRawHeader("apikey", ws.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        return client.sendCustomRequest(request, method, body);
    };
    QNetworkReply* slow = send(updater, "PATCH", QStringLiteral("/rest/v1/buildings?id=eq.") + building,
                               "{\"name\":\"Renamed\"}", w.manager.accessToken);
    // The update waits for the lock before the read is sent.
    ASSERT_TRUE(waitUntil(
        [&] {
            return databaseValue(pgHost,
                                 QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                "wait_event_type = 'Lock' AND query LIKE '%buildings%'")) ==
                   QLatin1String("1");
        },
        10000));
    bool fastAnswered = false;
    bool slowStillWaiting = false;
    QNetworkReply* fast = send(reader, "GET", QStringLiteral("/rest/v1/organizations?select=name"), {},
                               other.manager.accessToken);
    QObject::connect(fast, &QNetworkReply::finished, [&] {
        fastAnswered = true;
        slowStillWaiting = !slow->isFinished();
    });
    ASSERT_TRUE(waitUntil([&] { return fastAnswered; }, 20000));
    EXPECT_TRUE(slowStillWaiting) << "the read waited for the locked update";
    // Let the lock go: the update goes through.
    locker.write("COMMIT;\n");
    locker.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return slow->isFinished(); }, 20000));
    EXPECT_EQ(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204)
        << slow->readAll().constData();
    EXPECT_EQ(fast->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    locker.waitForFinished(10000);
    delete slow;
    delete fast;
}

TEST_F(WorkspaceConnectionsTest, ASlowRequestDoesNotHoldUpOtherUsers)
{
    expectSlowRequestHoldsUpNoOne(ws, ws.origin());
}

TEST_F(WorkspaceConnectionsTest, ASlowRequestDoesNotHoldUpConnectionsSharingItsLane)
{
    // Two lanes for three clients.
    TunedWorkspaceServer server({QStringLiteral("--db-pool-size"), QStringLiteral("2")});
    ASSERT_TRUE(server.running());
    expectSlowRequestHoldsUpNoOne(ws, server.origin());
}

} // namespace
