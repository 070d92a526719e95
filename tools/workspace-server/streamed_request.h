#pragma once

#include "http_types.h"
#include "tls_listener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <functional>

// One request whose large body is read off the accepting thread: the socket was handed over
// after its head, the body goes to a file under `folder` as it arrives (never whole in memory),
// and the request is served from that file. The answer closes the connection.
class StreamedRequest : public QObject {
    Q_OBJECT
public:
    using Serve = std::function<void(HttpRequest request, std::function<void(HttpResponse)> answer)>;

    // `socket` must already live in this object's thread when start() runs; `head` is the request
    // line and headers as received, `bodyLength` the declared length (within the caps). The body's
    // deadline counts only time in which the client sent nothing on any connection (`activity`).
    StreamedRequest(QSslSocket* socket, QByteArray head, qint64 bodyLength, QString clientAddress,
                    QString folder, int idleTimeoutMs, std::shared_ptr<ClientActivity> activity, Serve serve);
    ~StreamedRequest() override;

    // In this object's thread: reads on, then hands the complete request to `serve`.
    void start();

signals:
    void finished();

private:
    void read();
    void complete();
    void respond(const HttpResponse& response);
    void fail(int status, const QByteArray& message);
    void end();

    QPointer<QSslSocket> m_socket;
    HttpRequest m_request;
    QByteArray m_head;
    qint64 m_headLeft;
    qint64 m_bodyLeft;
    QString m_folder;
    int m_idleTimeoutMs;
    std::shared_ptr<ClientActivity> m_activity;
    std::shared_ptr<ClientActivity::Client> m_client;
    Serve m_serve;
    std::shared_ptr<QFile> m_file;
    QTimer m_idle;
    bool m_served = false;
    bool m_ended = false;
    bool m_finished = false;
};

// The complete HTTP/1.1 response text, closing the connection.
QByteArray closingResponse(const HttpResponse& response, const QByteArray& reason = {});
// The request line and headers of a raw head (no body).
HttpRequest requestOfHead(const QByteArray& head);
