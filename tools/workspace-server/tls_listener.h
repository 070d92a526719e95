#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <map>

class QTcpSocket;

// The accepting side of the server: TLS handshakes, connection limits and request size limits,
// checked on the raw bytes before the HTTP layer buffers anything.
//
// Every connection is accepted at once (accepting never pauses), so idle or half-open clients
// cannot stop others from connecting: a handshake has a deadline, a kept-alive connection
// without a request is closed after the idle deadline, and when the cap on open connections is
// reached the connection idle for longest makes room.
class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    enum class Refusal { RequestLineTooLong, HeadersTooLarge, BodyTooLarge };

    struct Limits {
        int maxConnections = 512;
        int handshakeTimeoutMs = 5000;
        int idleTimeoutMs = 30000;
        qsizetype maxRequestLine = 16 * 1024;
        qsizetype maxHeaderBytes = 64 * 1024;
        // The largest body a request to this method and target may carry.
        std::function<qint64(const QByteArray& method, const QByteArray& target)> bodyLimit;
        // The complete HTTP response that refuses a request.
        std::function<QByteArray(Refusal refusal, const QByteArray& target)> refusal;
        // A request whose declared body is larger than this is taken from the HTTP layer after
        // its head (takeOver), when mayStream agrees, so that its body is never held in memory
        // here.
        qint64 streamThreshold = 1024 * 1024;
        std::function<bool(const QByteArray& method, const QByteArray& target)> mayStream;
        // Gets the socket (no parent, still in this thread, nothing connected to its reading),
        // the head as received and the body's length; calls `done` (any thread) once the
        // connection is over.
        std::function<void(QSslSocket* socket, const QByteArray& head, qint64 bodyLength,
                           std::function<void()> done)>
            takeOver;
    };

    TlsListener(const QSslConfiguration& tls, Limits limits, QObject* parent = nullptr);

    // The HTTP layer whose reading of a refused connection is cut off.
    void setHttpLayer(QObject* httpLayer) { m_httpLayer = httpLayer; }
    // The HTTP layer has a whole request of this socket and answers it (possibly later).
    void requestStarted(QTcpSocket* socket);
    void requestAnswered(QTcpSocket* socket);
    // The socket became a websocket: no request limits and no idle deadline from here on.
    void upgraded(QTcpSocket* socket);
    int openConnections() const { return int(m_connections.size()) + m_streaming; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection {
        QPointer<QSslSocket> socket;
        qint64 openedAt = 0;
        qint64 lastActivity = 0;
        qint64 refusedAt = -1;
        int busy = 0; // requests received and not answered yet
        bool encrypted = false;
        bool upgraded = false;
        // What has been seen of the current request.
        bool inBody = false;
        QByteArray head;
        QByteArray target;
        qint64 bodySeen = 0;
        qint64 bodyLimit = 0;
    };

    void scan(QSslSocket* socket, Connection& c);
    void refuse(QSslSocket* socket, Connection& c, Refusal refusal);
    void handOver(QSslSocket* socket, const QByteArray& head, qint64 bodyLength);
    void sweep();
    void forgetClosed();
    bool makeRoom();
    qint64 now() const { return m_clock.elapsed(); }

    QSslConfiguration m_tls;
    Limits m_limits;
    QObject* m_httpLayer = nullptr;
    std::map<QSslSocket*, Connection> m_connections;
    QElapsedTimer m_clock;
    QTimer m_sweep;
    int m_streaming = 0; // connections handed over with their request (they count in the cap)
};
