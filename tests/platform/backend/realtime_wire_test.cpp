// The realtime frames of the client (join, heartbeat, token update, leave) and its reaction
// to a silent connection, against a small socket peer on a free loopback port.
#include "platform/backend/realtime_client.h"
#include "support/coro.h"
#include "support/event_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers heartbeats and joins as the service does and records every frame it receives.
class FakeRealtimePeer : public QObject {
public:
    // Starts listening at once, so url() is usable as soon as the peer exists. Connections and
    // frames are handled by the event loop, so a test has to wait for them.
    FakeRealtimePeer() : m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so parallel test runs don't collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* s = m_server.nextPendingConnection();
            // The server hands each connection over unowned: the peer keeps it, so it goes with the peer.
            s->setParent(this);
            ++connections;
            // The newest connection replaces the older one, so after a reconnect send() reaches
            // the new socket. The frame handler captures its own socket instead, so each answer
            // goes back where the frame came from.
            m_socket = s;
            connect(s, &QWebSocket::textMessageReceived, this,
                    [this, s](const QString& t) { onFrame(s, t); });
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=k&vsn=1.0.0")
                        .arg(m_server.serverPort()));
    }

    // Needs an accepted connection, as the socket is null before the first one. The test calls it
    // only after subscribe() has finished.
    void send(const QJsonObject& frame)
    {
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    // Keeps the order of arrival across all connections, so after a reconnect entry 0 is the first
    // join and entry 1 the rejoin.
    QList<QJsonObject> framesOf(const QString& event) const
    {
        QList<QJsonObject> list;
        for (const QJsonObject& f : frames)
            if (f.value("event").toString() == event)
                list.append(f);
        return list;
    }

    QList<QJsonObject> frames;
    // False plays a connection that is open but silent: heartbeats are still recorded, only the
    // answer is left out.
    bool answerHeartbeats = true;
    int connections = 0;
    // Counts on across joins, so a rejoin gets fresh ids. In the first test packages gets 100 and
    // residents 101.
    qint64 nextId = 100;

private:
    void onFrame(QWebSocket* s, const QString& text)
    {
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        // Recorded before any early return, so frames that get no answer can be checked too.
        frames.append(f);
        const QString event = f.value("event").toString();
        if (event == "heartbeat" && !answerHeartbeats)
            return;
        // Token updates and leaves are recorded but not answered.
        if (event != "heartbeat" && event != "phx_join")
            return;
        QJsonObject response;
        if (event == "phx_join") {
            QJsonArray bindings;
            for (const QJsonValue& c : f.value("payload")
                                           .toObject()
                                           .value("config")
                                           .toObject()
                                           .value("postgres_changes")
                                           .toArray()) {
                // Each requested subscription is echoed with an id added, in the order asked.
                // Later change frames name only such ids, which is how the client finds the right
                // callback.
                QJsonObject b = c.toObject();
                b.insert("id", nextId++);
                bindings.append(b);
            }
            response.insert("postgres_changes", bindings);
        }
        // The topic and both refs are copied from the request, so the client can match the answer
        // to what it sent.
        const QJsonObject reply{{"topic", f.value("topic")},
                                {"event", "phx_reply"},
                                {"ref", f.value("ref")},
                                {"join_ref", f.value("join_ref")},
                                {"payload", QJsonObject{{"status", "ok"}, {"response", response}}}};
        s->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer m_server;
    QWebSocket* m_socket = nullptr;
};

// Builds an insert as the service would push it: it answers no request, so its ref is null, and
// "ids" names the subscription it is meant for.
QJsonObject changeFrame(const QString& topic, qint64 id, const QString& table)
{
    const QJsonObject data{{"schema", "public"},
                           {"table", table},
                           {"type", "INSERT"},
                           {"commit_timestamp", "2026-12-14T12:00:00Z"},
                           {"record", QJsonObject{{"id", "r1"}}},
                           {"errors", QJsonValue::Null}};
    return {{"topic", topic},
            {"event", "postgres_changes"},
            {"ref", QJsonValue::Null},
            {"payload", QJsonObject{{"ids", QJsonArray{id}}, {"data", data}}}};
}

// Short times keep the silent connection test quick: a heartbeat every 200 ms and a reconnect 50
// ms after a loss.
RealtimeClient::Options fastOptions()
{
    RealtimeClient::Options o;
    o.heartbeatInterval = std::chrono::milliseconds(200);
    o.reconnectDelays = {std::chrono::milliseconds(50)};
    return o;
}

TEST(RealtimeWire, JoinCarriesTheSubscriptionsAndTokenAndChangesGoToTheirSubscription)
{
    // Declared before the client, so it is destroyed after it and the client never outlives its
    // server.
    FakeRealtimePeer peer;
    RealtimeClient client(peer.url(), fastOptions());
    client.setAccessToken("user-jwt-1");
    RealtimeChannel* ch = client.channel("org-data-o1");
    QStringList seen;
    ch->onPostgresChanges(PostgresChangeEvent::All, "public", "packages", "organization_id=eq.o1",
                          [&seen](const PostgresChangePayload& p) {
                              seen.append("packages:" + p.record.value("id").toString());
                          });
    ch->onPostgresChanges(PostgresChangeEvent::Delete, "public", "residents", "",
                          [&seen](const PostgresChangePayload&) { seen.append("residents"); });
    // Both callbacks are registered before this call because the join frame carries the list of
    // subscriptions.
    runTask(ch->subscribe());
    EXPECT_EQ(ch->state(), RealtimeChannel::State::Joined);

    const QJsonObject join = peer.framesOf("phx_join").at(0);
    EXPECT_EQ(join.value("topic").toString(), "realtime:org-data-o1");
    EXPECT_EQ(join.value("ref"), join.value("join_ref"));
    const QJsonObject payload = join.value("payload").toObject();
    EXPECT_EQ(payload.value("access_token").toString(), "user-jwt-1");
    const QJsonObject config = payload.value("config").toObject();
    // All is written as "*", and the empty filter of the second subscription leaves the key out
    // instead of sending an empty string.
    EXPECT_EQ(config.value("postgres_changes").toArray(),
              (QJsonArray{QJsonObject{{"event", "*"},
                                      {"schema", "public"},
                                      {"table", "packages"},
                                      {"filter", "organization_id=eq.o1"}},
                          QJsonObject{{"event", "DELETE"}, {"schema", "public"}, {"table", "residents"}}}));
    // The default of true makes a missing field fail as well, so the client has to send false
    // explicitly.
    EXPECT_EQ(config.value("private").toBool(true), false);

    // The unknown id goes first on purpose. Frames on one connection arrive in order, so once the
    // change with id 100 has been seen, the one with 999 was already handled, and a single entry
    // proves it was dropped.
    peer.send(changeFrame("realtime:org-data-o1", 999, "packages")); // an id the join did not give
    peer.send(changeFrame("realtime:org-data-o1", 100, "packages"));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{"packages:r1"});

    // A new token on a joined channel is pushed as a frame of its own on that channel's topic.
    client.setAccessToken("user-jwt-2");
    ASSERT_TRUE(waitUntil([&] { return !peer.framesOf("access_token").isEmpty(); }));
    const QJsonObject token = peer.framesOf("access_token").at(0);
    EXPECT_EQ(token.value("topic").toString(), "realtime:org-data-o1");
    EXPECT_EQ(token.value("payload").toObject().value("access_token").toString(), "user-jwt-2");

    runTask(client.removeChannel(ch));
    ASSERT_TRUE(waitUntil([&] { return !peer.framesOf("phx_leave").isEmpty(); }));
    // The leave carries the ref of the original join, which ties it to that membership of the
    // topic.
    EXPECT_EQ(peer.framesOf("phx_leave").at(0).value("join_ref"), join.value("ref"));
}

TEST(RealtimeWire, AnUnansweredHeartbeatReconnectsAndRejoinsWithTheCurrentToken)
{
    FakeRealtimePeer peer;
    RealtimeClient client(peer.url(), fastOptions());
    client.setAccessToken("token-a");
    RealtimeChannel* ch = client.channel("watch");
    ch->onPostgresChanges(PostgresChangeEvent::All, "public", "packages", "",
                          [](const PostgresChangePayload&) {});
    runTask(ch->subscribe());
    ASSERT_TRUE(waitUntil([&] { return !peer.framesOf("heartbeat").isEmpty(); }));
    const QJsonObject heartbeat = peer.framesOf("heartbeat").at(0);
    EXPECT_EQ(heartbeat.value("topic").toString(), "phoenix");
    // A heartbeat belongs to no channel. The key must be present with a null value, since a
    // missing key would read as undefined and fail here.
    EXPECT_TRUE(heartbeat.value("join_ref").isNull());

    // The token changes while the old connection is going silent, so the rejoin must pick up the
    // current one and not repeat the first join.
    peer.answerHeartbeats = false;
    client.setAccessToken("token-b");
    ASSERT_TRUE(waitUntil([&] { return peer.connections == 2; }));
    // Answers resume as soon as the second connection is there. Otherwise it would be given up as
    // well, and a third join would break the exact counts below.
    peer.answerHeartbeats = true;
    ASSERT_TRUE(waitUntil([&] {
        return peer.framesOf("phx_join").size() == 2 && ch->state() == RealtimeChannel::State::Joined;
    }));
    EXPECT_EQ(peer.framesOf("phx_join").at(1).value("payload").toObject().value("access_token").toString(),
              "token-b");
}

} // namespace
