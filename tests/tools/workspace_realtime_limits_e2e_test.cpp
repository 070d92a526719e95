// Realtime websockets cannot hold the server: a silent one is closed after the idle deadline
// (heartbeats keep a live one open), they have a cap of their own below the connection cap and
// one per address, and a message over the size cap closes its socket before it is read.

#include "support/event_wait.h"
#include "tools/workspace_e2e.h"
#include "tools/workspace_server_launch.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

using WebsocketProbes = std::vector<std::unique_ptr<RealtimeProbe>>;

// A heartbeat the server answers with the same ref.
QString heartbeatWithRef(const QString& ref)
{
    return QString::fromUtf8(toJson(QJsonObject{{QStringLiteral("topic"), QStringLiteral("phoenix")},
                                                {QStringLiteral("event"), QStringLiteral("heartbeat")},
                                                {QStringLiteral("payload"), QJsonObject()},
                                                {QStringLiteral("ref"), ref}}));
}

bool answered(const RealtimeProbe& probe, const QString& ref)
{
    for (const QString& text : probe.texts()) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("ref")) == QJsonValue(ref))
            return true;
    }
    return false;
}

// The sockets the server kept: each is either closed (a refusal is a close frame right after
// the upgrade) or answers a heartbeat sent after it, so none is still undecided.
int stillOpen(WebsocketProbes& probes)
{
    const QString ref = QStringLiteral("still-open");
    for (auto& p : probes) {
        if (p->connected())
            p->sendText(heartbeatWithRef(ref));
    }
    int open = 0;
    for (auto& p : probes) {
        EXPECT_TRUE(waitUntil([&] { return !p->connected() || answered(*p, ref); }, 10000));
        open += p->connected();
    }
    return open;
}

class WorkspaceRealtimeLimitsTest : public WorkspaceServerTest {
protected:
    WebsocketProbes open(const TunedWorkspaceServer& server, int count)
    {
        WebsocketProbes out;
        for (int i = 0; i < count; ++i)
            out.push_back(std::make_unique<RealtimeProbe>(ws, QStringLiteral("1.0.0"), server.origin()));
        return out;
    }
    qint64 settingsAnsweredIn(const TunedWorkspaceServer& server)
    {
        QElapsedTimer timer;
        timer.start();
        const WorkspaceReply r = ws.requestAt(server.origin(), "GET", QStringLiteral("/auth/v1/settings"));
        return r.status == 200 ? timer.elapsed() : -1;
    }
};

TEST_F(WorkspaceRealtimeLimitsTest, ASilentWebsocketIsClosedAfterTheIdleDeadlineAndHeartbeatsKeepOneOpen)
{
    // A deadline long enough for a loaded machine to open the sockets well within it.
    TunedWorkspaceServer server({QStringLiteral("--realtime-idle-timeout-ms"), QStringLiteral("3000")});
    ASSERT_TRUE(server.running());
    // Started before the silent socket opens, so its close can only come after the deadline.
    QElapsedTimer timer;
    timer.start();
    RealtimeProbe silent(ws, QStringLiteral("1.0.0"), server.origin());
    RealtimeProbe alive(ws, QStringLiteral("1.0.0"), server.origin());
    ASSERT_TRUE(silent.connected() && alive.connected());
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { alive.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}); });
    heartbeat.start(500);
    // Opened after the live one, a silent socket whose deadline falls after the live one's would.
    RealtimeProbe later(ws, QStringLiteral("1.0.0"), server.origin());
    ASSERT_TRUE(later.connected());
    EXPECT_TRUE(silent.closedWithin(10000)) << "a websocket without a message stays open";
    EXPECT_GE(timer.elapsed(), 3000);
    ASSERT_TRUE(later.closedWithin(10000));
    // The live one still answers after that: heartbeats every 500 ms carried it past its deadline.
    alive.sendText(heartbeatWithRef(QStringLiteral("after-deadline")));
    EXPECT_TRUE(waitUntil([&] { return answered(alive, QStringLiteral("after-deadline")); }))
        << "heartbeats did not keep the websocket open past the deadline";
    EXPECT_TRUE(alive.connected());
}

TEST_F(WorkspaceRealtimeLimitsTest, WebsocketsHaveCapsOfTheirOwnAndHttpKeepsRoom)
{
    struct Case {
        const char* what;
        QStringList options;
        int sockets;
        int allowed;
    };
    const QList<Case> cases{
        {"per address", {QStringLiteral("--max-websockets-per-address"), QStringLiteral("4")}, 7, 4},
        {"in the connection cap",
         {QStringLiteral("--max-connections"), QStringLiteral("16"), QStringLiteral("--handshake-timeout-ms"),
          QStringLiteral("30000")},
         20,
         12},
    };
    for (const Case& c : cases) {
        TunedWorkspaceServer server(c.options);
        ASSERT_TRUE(server.running()) << c.what;
        WebsocketProbes probes = open(server, c.sockets);
        EXPECT_EQ(stillOpen(probes), c.allowed) << c.what;
        const qint64 ms = settingsAnsweredIn(server);
        EXPECT_GE(ms, 0) << c.what << ": HTTP is shut out";
        EXPECT_LT(ms, 2000) << c.what;
        // The refused ones were told why.
        for (auto& p : probes) {
            if (!p->connected()) {
                EXPECT_EQ(p->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << c.what;
            }
        }
    }
}

TEST_F(WorkspaceRealtimeLimitsTest, AMessageOverTheCapClosesItsSocketOnly)
{
    RealtimeProbe big(ws);
    RealtimeProbe bystander(ws);
    RealtimeProbe within(ws);
    ASSERT_TRUE(big.connected() && bystander.connected() && within.connected());
    const QString heartbeat = QString::fromUtf8(
        toJson(QJsonObject{{QStringLiteral("topic"), QStringLiteral("phoenix")},
                           {QStringLiteral("event"), QStringLiteral("heartbeat")},
                           {QStringLiteral("payload"), QJsonObject{{QStringLiteral("pad"), QString()}}},
                           {QStringLiteral("ref"), QStringLiteral("hb")}}));
    auto padded = [&](qsizetype bytes) {
        QString text = heartbeat;
        return text.replace(QStringLiteral("\"pad\":\"\""),
                            QStringLiteral("\"pad\":\"%1\"").arg(QString(bytes, QLatin1Char('x'))));
    };
    within.sendText(padded(900 * 1024));
    big.sendText(padded(3 * 1024 * 1024));
    EXPECT_TRUE(big.closedWithin(5000)) << "a 3 MiB message was taken";
    EXPECT_EQ(big.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_FALSE(
        within.next([](const QJsonObject& m) { return m[QStringLiteral("ref")] == QStringLiteral("hb"); })
            .isEmpty())
        << "a message under 1 MiB is answered";
    bystander.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    EXPECT_FALSE(
        bystander.next([](const QJsonObject& m) { return m[QStringLiteral("event")] == "phx_reply"; })
            .isEmpty());
    EXPECT_TRUE(bystander.connected() && within.connected());
}

} // namespace
