/*
 * Gives the end-to-end tests three ways to reach the server: the fixture's post() and get() for
 * ordinary requests, a hand-written TLS request, and a websocket probe. The fixture works on one
 * shared server, so tests keep apart by using their own users, domains and workspaces. The probe
 * collects incoming messages while an event loop runs inside its waiting calls, and next() picks
 * from that store. The calls block until they have a result or their time is up, so tests read
 * from top to bottom.
 */
#pragma once

// Helpers shared by the workspace server's own end-to-end tests (tests/tools/*_e2e_test.cpp):
// the server driven with plain HTTP and websocket requests, not with our client.

#include "support/workspace_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Arrays stay arrays and everything else is written as an object, so a null, a number or a string
// comes out as "{}". Compact output keeps the body on one line.
inline QByteArray toJson(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Encodes reserved characters as well, so a value containing '&', '=' or '/' stays one query
// value: "a&b" becomes "a%26b".
inline QString enc(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A file that cannot be opened and an empty file both give an empty array, so a caller that cares
// has to check for itself.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One HTTP/1.1 request written by hand over TLS, for request targets that a client library
// would rewrite. Returns status and body.
inline std::pair<int, QByteArray> rawRequest(const WorkspaceServer& ws, const QByteArray& method,
                                             const QByteArray& target, const QByteArray& body,
                                             const QString& bearer)
{
    QSslSocket socket;
    // The origin has to name its port, because QUrl::port() gives -1 for a URL without one.
    socket.connectToHostEncrypted(ws.origin().host(), static_cast<quint16>(ws.origin().port()));
    // Status 0 stands for no HTTP reply at all, and the socket's error text takes the place of the
    // body so that a failing check can print it.
    if (!socket.waitForEncrypted(10000))
        return {0, socket.errorString().toUtf8()};
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: " + ws.origin().host().toUtf8() +
                 "\r\napikey: " + ws.publishableKey().toUtf8() + "\r\nAuthorization: Bearer " +
                 bearer.toUtf8() + "\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray response;
    // -1 means not found yet, both for the end of the headers and for the announced body length.
    qsizetype split = -1;
    qsizetype expected = -1;
    // Reads until the whole body is there: with the headers ending at 100 and a length of 20, that
    // is 100 + 4 + 20 = 124 bytes. Without a Content-Length, it reads until the server closes or
    // sends nothing for 10 seconds.
    while ((expected < 0 || response.size() < split + 4 + expected) && socket.waitForReadyRead(10000)) {
        response += socket.readAll();
        split = response.indexOf("\r\n\r\n");
        // Header names may come in any case. Lowering keeps the byte count, so the position found
        // in the copy is valid in the response too.
        const qsizetype length = response.toLower().indexOf("content-length: ");
        // The match must lie before the blank line, or the same words inside a body would be taken
        // for the header. 16 is the length of "content-length: ", so the number starts there and
        // runs to the end of that line.
        if (split >= 0 && length >= 0 && length < split)
            expected = response.mid(length + 16, response.indexOf("\r\n", length) - length - 16).toLongLong();
    }
    // In "HTTP/1.1 200 OK" the status starts at offset 9. An empty or cut-off response gives
    // status 0 and an empty body.
    return {response.mid(9, 3).toInt(), split < 0 ? QByteArray() : response.mid(split + 4)};
}

// Asks for error replies whose "code" is a string such as "email_not_confirmed"; without it,
// "code" is the numeric status.
inline const QList<QPair<QByteArray, QByteArray>> kNewErrors{{"X-Supabase-Api-Version", "2024-01-01"}};
// Makes an insert return the stored row, which addBuilding() needs to read the new id.
inline const QList<QPair<QByteArray, QByteArray>> kRepresentation{{"Prefer", "return=representation"}};

class WorkspaceServerTest : public ::testing::Test {
protected:
    // One server serves all the tests, so rows, users and auth rules made by one test are still
    // there for the next.
    WorkspaceServer& ws = WorkspaceServer::shared();

    WorkspaceReply post(const QString& path, const QJsonValue& body, const QString& bearer = {},
                        const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return ws.request("POST", path, toJson(body), bearer, headers);
    }
    WorkspaceReply get(const QString& path, const QString& bearer = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return ws.request("GET", path, {}, bearer, headers);
    }
    // Inserts as the workspace's manager and returns the new row's id. It uses EXPECT because
    // ASSERT works only in functions returning void; after a failed insert the id is an empty
    // string, so callers go on with that.
    QString addBuilding(const TestWorkspace& w, const QString& name)
    {
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/buildings?select=id"),
                                      QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                                  {QStringLiteral("name"), name}},
                                      w.manager.accessToken, kRepresentation);
        EXPECT_EQ(r.status, 201) << r.body.constData();
        return r.json().toArray().first().toObject().value(QStringLiteral("id")).toString();
    }
};

// A websocket client speaking the realtime protocol frame by frame.
class RealtimeProbe {
public:
    // vsn "2.0.0" frames every message as [join_ref, ref, topic, event, payload]; the probe keeps
    // each one in the object form either way, and the raw texts.
    explicit RealtimeProbe(const WorkspaceServer& ws, const QString& vsn = QStringLiteral("1.0.0"),
                           const QUrl& origin = {})
        : m_v2(vsn == QLatin1String("2.0.0"))
    {
        QUrl url = origin.isEmpty() ? ws.origin() : origin;
        url.setScheme(QStringLiteral("wss"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=") + ws.publishableKey() + QStringLiteral("&vsn=") + vsn);
        // Connected before open(), so no early message is missed. Both framings end up as objects
        // with the same keys, and tests can match on "topic" or "event" whichever version is
        // spoken.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            m_texts.append(text);
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (!doc.isArray()) {
                m_messages.append(doc.object());
                return;
            }
            const QJsonArray a = doc.array();
            m_messages.append(QJsonObject{{QStringLiteral("join_ref"), a[0]},
                                          {QStringLiteral("ref"), a[1]},
                                          {QStringLiteral("topic"), a[2]},
                                          {QStringLiteral("event"), a[3]},
                                          {QStringLiteral("payload"), a[4]}});
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
        m_socket.open(url);
        // Returns on connection, on a close, or after 10 seconds, so a refused connection does not
        // fail here; tests ask connected() afterwards.
        waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; });
    }
    void send(const QString& topic, const QString& event, const QJsonObject& payload)
    {
        // References count up from 1 for each probe, and the same number is sent as ref and
        // join_ref.
        const QString ref = QString::number(++m_ref);
        if (m_v2) {
            m_socket.sendTextMessage(QString::fromUtf8(toJson(QJsonArray{ref, ref, topic, event, payload})));
            return;
        }
        m_socket.sendTextMessage(QString::fromUtf8(toJson(QJsonObject{{QStringLiteral("topic"), topic},
                                                                      {QStringLiteral("event"), event},
                                                                      {QStringLiteral("payload"), payload},
                                                                      {QStringLiteral("ref"), ref},
                                                                      {QStringLiteral("join_ref"), ref}})));
    }
    // Joins `topic` with these changes as `token`'s caller; the status of the join's reply.
    QString join(const QString& topic, const QString& token, const QJsonArray& changes);
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Whether the server closed the socket within `ms`; its close code then.
    bool closedWithin(int ms)
    {
        waitUntil([this] { return m_closed; }, ms);
        return m_closed;
    }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    void sendText(const QString& text) { m_socket.sendTextMessage(text); }
    QStringList texts() const { return m_texts; }
    // The first message (kept or arriving) that matches; an empty object after `ms`.
    QJsonObject next(const std::function<bool(const QJsonObject&)>& match, int ms = 10000)
    {
        QJsonObject found;
        waitUntil(
            [&] {
                // Searches from the oldest message and removes only the match. The others stay in
                // order for later calls, so a test can wait for messages in a different order from
                // their arrival.
                for (qsizetype i = 0; i < m_messages.size(); ++i) {
                    if (match(m_messages[i])) {
                        found = m_messages.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    QList<QJsonObject> received() const { return m_messages; }

private:
    void waitUntil(const std::function<bool()>& done, int ms = 10000)
    {
        QEventLoop loop;
        QTimer poll;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        // Checks the condition every 5 ms while the loop delivers socket events, so a condition
        // needs no signal of its own.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
        // Checked once before the loop, so a message that was already kept is returned without
        // waiting.
        if (!done())
            loop.exec();
    }
    bool m_v2 = false;
    // Set by the disconnected signal, because the socket's state alone looks the same before
    // opening and after a close.
    bool m_closed = false;
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    QStringList m_texts;
    int m_ref = 0;
};

inline QJsonObject joinPayload(const QString& token, const QJsonArray& changes)
{
    return QJsonObject{{QStringLiteral("config"), QJsonObject{{QStringLiteral("postgres_changes"), changes}}},
                       {QStringLiteral("access_token"), token}};
}

inline QString RealtimeProbe::join(const QString& topic, const QString& token, const QJsonArray& changes)
{
    send(topic, QStringLiteral("phx_join"), joinPayload(token, changes));
    // Matches on the topic alone, so it takes the oldest kept message of that topic as the reply;
    // the topic should have none waiting. If nothing arrives in time, the status is an empty
    // string.
    return next([&](const QJsonObject& m) {
               return m[QStringLiteral("topic")] == topic;
           })[QStringLiteral("payload")][QStringLiteral("status")]
        .toString();
}

inline QJsonObject change(const QString& event, const QString& filter)
{
    QJsonObject c{{QStringLiteral("event"), event},
                  {QStringLiteral("schema"), QStringLiteral("public")},
                  {QStringLiteral("table"), QStringLiteral("buildings")}};
    // Leaves the key out when there is no filter, so the subscription covers the whole table and
    // no empty filter is sent.
    if (!filter.isEmpty())
        c.insert(QStringLiteral("filter"), filter);
    return c;
}
