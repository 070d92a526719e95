// Connections to the workspace server: idle and half-open clients never stop it from accepting
// (handshake and idle deadlines, a cap on open connections), one address holding unfinished
// requests never shuts another out, one slow request does not hold up the others, not even those
// whose connections share its lane, and a client asking for the connection to close has it closed.

#include "support/event_wait.h"
#include "tools/workspace_server_launch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QThread>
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

// One address (127.0.0.2) opens connections until the server takes no more, each with a request
// head begun and never finished, and keeps sending a byte on one of them well within the idle
// deadline. Meanwhile another address (127.0.0.1) is answered every time, and each unfinished
// head is closed at its own deadline, the trickled one too. With the address's share of the cap
// the whole cap, the newcomer takes the place of one of the unfinished heads.
TEST_F(WorkspaceConnectionsTest, OneAddressTricklingUnfinishedHeadsShutsNoOtherAddressOut)
{
    const struct {
        const char* what;
        QStringList share;
    } cases[]{{"the default share", {}},
              {"a share of the whole cap",
               {QStringLiteral("--max-connections-per-address"), QStringLiteral("16")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TunedWorkspaceServer server(QStringList{QStringLiteral("--max-connections"), QStringLiteral("16"),
                                                QStringLiteral("--idle-timeout-ms"), QStringLiteral("2000"),
                                                QStringLiteral("--handshake-timeout-ms"),
                                                QStringLiteral("2000")} +
                                    c.share);
        ASSERT_TRUE(server.running());
        std::vector<std::unique_ptr<QSslSocket>> heads;
        for (int i = 0; i < 24; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            socket->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
            socket->connectToHostEncrypted(server.host(), server.port());
            if (!socket->waitForEncrypted(3000))
                continue;
            socket->write("GET /auth/v1/settings HTTP/1.1\r\nHost: x\r\nX-Trickle: ");
            socket->waitForBytesWritten(1000);
            heads.push_back(std::move(socket));
        }
        ASSERT_GE(heads.size(), 4u) << "the trickling address holds unfinished heads";
        const auto stillOpen = [&] {
            int open = 0;
            for (auto& s : heads)
                open += s->state() == QAbstractSocket::ConnectedState && !s->waitForDisconnected(1);
            return open;
        };

        QElapsedTimer timer;
        timer.start();
        QStringList refused;
        int answered = 0;
        while (timer.elapsed() < 6000) {
            if (heads.front()->state() == QAbstractSocket::ConnectedState) {
                heads.front()->write("a");
                heads.front()->waitForBytesWritten(200);
            }
            const QByteArray response = tlsExchange(server.host(), server.port(),
                                                    "GET /auth/v1/settings HTTP/1.1\r\nHost: x\r\napikey: " +
                                                        ws.publishableKey().toUtf8() + "\r\n\r\n",
                                                    3000);
            if (statusOf(response) == 200)
                ++answered;
            else
                refused.append(QStringLiteral("%1 ms: %2")
                                   .arg(timer.elapsed())
                                   .arg(QString::fromUtf8(response.left(80))));
            QThread::msleep(300);
        }
        EXPECT_TRUE(refused.isEmpty()) << answered << " answered, not answered:\n"
                                       << qPrintable(refused.join(QLatin1Char('\n')));
        EXPECT_EQ(stillOpen(), 0) << "unfinished heads outlived their deadline";
    }
}

// "Connection: close" closes the connection once the answer is out, long before the idle deadline.
TEST_F(WorkspaceConnectionsTest, AClientAskingToCloseHasItsConnectionClosedAfterTheAnswer)
{
    QSslSocket socket;
    socket.connectToHostEncrypted(ws.origin().host(), quint16(ws.origin().port()));
    ASSERT_TRUE(socket.waitForEncrypted(5000));
    socket.write("GET /auth/v1/settings HTTP/1.1\r\nHost: x\r\napikey: " + ws.publishableKey().toUtf8() +
                 "\r\nConnection: close\r\n\r\n");
    const QByteArray response = readResponse(socket, 5000);
    EXPECT_EQ(statusOf(response), 200) << response.constData();
    EXPECT_TRUE(response.toLower().contains("connection: close")) << response.constData();
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000))
        << "the connection stayed open after the answer";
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

// A client may pick a kept-alive connection for its next request and then take longer than the
// idle deadline to send it while it sends on its other connections (a single-threaded client
// producing a large body under load): busy, not gone. Closing the picked connection makes the
// client's request fail as it is written. Once the client is silent everywhere, it is closed.
TEST_F(WorkspaceConnectionsTest, AKeptAliveConnectionOfAClientSendingElsewhereStaysOpenForItsNextRequest)
{
    TunedWorkspaceServer server({QStringLiteral("--idle-timeout-ms"), QStringLiteral("500")});
    ASSERT_TRUE(server.running());
    const QByteArray request =
        "GET /auth/v1/settings HTTP/1.1\r\nHost: x\r\napikey: " + ws.publishableKey().toUtf8() + "\r\n\r\n";
    QSslSocket picked;
    QSslSocket other;
    for (QSslSocket* socket : {&picked, &other}) {
        socket->connectToHostEncrypted(server.host(), server.port());
        ASSERT_TRUE(socket->waitForEncrypted(5000));
        socket->write(request);
        ASSERT_EQ(statusOf(readResponse(*socket, 5000)), 200);
    }
    // Four idle deadlines of the picked connection's own silence, the client busy elsewhere.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        other.write(request);
        ASSERT_EQ(statusOf(readResponse(other, 5000)), 200);
        QThread::msleep(100);
    }
    EXPECT_FALSE(picked.waitForDisconnected(1)) << "closed while its client was busy";
    picked.write(request);
    EXPECT_EQ(statusOf(readResponse(picked, 5000)), 200);
    EXPECT_TRUE(picked.state() == QAbstractSocket::UnconnectedState || picked.waitForDisconnected(5000))
        << "kept open once its client was silent everywhere";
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
