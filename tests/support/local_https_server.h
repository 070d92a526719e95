#pragma once

// LocalHttpsServer: a small HTTPS/1.1 server on 127.0.0.1, port 0, for outside peers that
// cannot run in tests. Canned replies per path, a request log, and two silent modes.
//
//   LocalHttpsServer server;                                   // trusted test certificate
//   server.setReply("/auth/v1/settings", {200, R"({"ok":true})"});
//   server.setReply("/other", {401, R"({"msg":"no"})"});
//   QUrl url(server.origin() + "/auth/v1/settings");          // https://127.0.0.1:<port>
//   ... run the code under test ...
//   EXPECT_EQ(server.requests().at(0).header("apikey"), "key");
//
// Paths match without the query. Unknown paths get the default reply (404 with "{}").
// setNeverAnswer(true): requests are read and logged, never answered.
// setHoldReplies(true): requests are logged and their answers wait for releaseHeld() (a late
// reply). setResponder(): answers chosen per request (by its query, say) before the per-path ones.
// setSilentBeforeHandshake(true): connections are accepted but TLS never starts.
// Connections stay open (keep-alive) until the client closes them or the server is destroyed.

#include "support/test_certificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

class LocalHttpsServer : public QTcpServer {
    Q_OBJECT
public:
    struct Reply {
        Reply(int status = 200, QByteArray body = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
            : status(status), body(std::move(body)), headers(std::move(headers))
        {
        }

        int status;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length and Content-Type
        QByteArray contentType = "application/json";
        qint64 declaredLength = -1; // Content-Length sent when not -1 (a body cut short)
        int delayMs = 0;            // above 0: answered this much later (a late peer)
    };

    struct Request {
        QByteArray method;
        QString path;                          // without the query
        QString query;                         // without the "?"
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    explicit LocalHttpsServer(const TestCertificate& certificate = TestCertificate::trusted(),
                              QObject* parent = nullptr);
    ~LocalHttpsServer() override;

    quint16 port() const { return serverPort(); }
    // "https://127.0.0.1:<port>"
    QString origin() const;

    void setReply(const QString& path, Reply reply);
    void setDefaultReply(Reply reply);
    void setNeverAnswer(bool on) { m_neverAnswer = on; }
    void setHoldReplies(bool on) { m_holdReplies = on; }
    // Answers the requests held so far, oldest first, on connections still open.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }
    // None from the responder: the per-path reply.
    void setResponder(std::function<std::optional<Reply>(const Request&)> responder)
    {
        m_responder = std::move(responder);
    }
    void setSilentBeforeHandshake(bool on) { m_silentBeforeHandshake = on; }

    const QList<Request>& requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

signals:
    void requestLogged();

protected:
    void incomingConnection(qintptr handle) override;

private:
    void onReadyRead(QSslSocket* socket);
    // Takes one complete request off the front of buffer, if there is one.
    static bool takeRequest(QByteArray& buffer, Request& out);
    void answer(QSslSocket* socket, const Request& request);

    TestCertificate m_certificate;
    QHash<QString, Reply> m_replies;
    Reply m_defaultReply{404, "{}"};
    QList<Request> m_requests;
    QHash<QSslSocket*, QByteArray> m_buffers;
    bool m_neverAnswer = false;
    bool m_holdReplies = false;
    QList<QPair<QPointer<QSslSocket>, Request>> m_held;
    std::function<std::optional<Reply>(const Request&)> m_responder;
    bool m_silentBeforeHandshake = false;
    int m_connections = 0;
};
