#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpSocket;

// When bytes last arrived from each client address, on any of its connections. A client sending
// many bodies at once may leave some of its connections silent for long while it works on the
// others (a single-threaded client producing one file after another does): the client is busy,
// not gone. The deadlines of a handshake or a request in progress count only time in which the
// client sent nothing at all. Any thread.
class ClientActivity {
public:
    // One address's record, held by its connections: noting bytes is one atomic store, so lanes
    // receiving from the same client never wait for each other.
    struct Client {
        std::atomic<qint64> lastSent{-1}; // on the record's clock; -1: never
    };

    ClientActivity() { m_clock.start(); }
    // The record of `client`, made on first use.
    std::shared_ptr<Client> of(const QHostAddress& client);
    void sent(Client& client) const;
    // True when nothing arrived from `client` for the last `ms` (null: nothing known).
    bool silentFor(const Client* client, qint64 ms) const;
    // Drops the records nobody holds any more that were silent for `ms`.
    void forgetSilentFor(qint64 ms);

private:
    QMutex m_lock; // the set of records, not their times
    QHash<QHostAddress, std::shared_ptr<Client>> m_clients;
    QElapsedTimer m_clock;
};

// A server that listens nowhere: an HTTP layer is bound to it, and the listener hands it the
// connections that live on that layer's thread.
class HandIn : public QTcpServer {
public:
    explicit HandIn(QObject* parent = nullptr);
    void hand(QTcpSocket* socket) { addPendingConnection(socket); }
};

// The accepting side of the server: TLS handshakes, connection limits and request size limits,
// checked on the raw bytes before the HTTP layer buffers anything.
//
// Every connection is accepted at once (accepting never pauses), so idle or half-open clients
// cannot stop others from connecting: a handshake has a deadline, a kept-alive connection
// without a request is closed after the idle deadline of its client's silence, and when the cap on open
// connections is reached the connection idle for longest makes room. One address holds at most its share of
// the cap (a new connection beyond it makes room among that address's own), and at the cap a
// newcomer from an address holding fewer connections takes the place of the busiest address's
// oldest unfinished request: one address never shuts the others out.
//
// A request head has a deadline of its own, counted on its connection alone: it comes whole
// within the idle deadline. A connection in the middle of a handshake or a body, before its first
// request or between requests, is idle only while its client sends nothing on any connection
// (ClientActivity): a client sending many bodies at once leaves some of them waiting for long,
// kept-alive connections it already picked for its next requests among them. A body is read only
// once its caller's key and token were checked, and one address's waiting bodies hold no more
// than its share.
//
// Accepting, the cap and the deadlines are this thread's; each connection lives on one of the
// lanes (a thread with its own HTTP layer), where its handshake, its checks and its requests run.
// The set of connections is shared under one lock, taken when a connection comes or goes (or
// changes lane); what a lane notes per request (activity, requests in progress, the scan of the
// request's bytes) is the connection's own, so lanes never wait for each other on a request.
class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    enum class Refusal { RequestLineTooLong, HeadersTooLarge, BodyTooLarge };

    struct Limits {
        int maxConnections = 512;
        int maxConnectionsPerAddress = 256; // open HTTP connections from one client address
        int handshakeTimeoutMs = 30000;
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
        // Gets the socket (no parent, in its lane's thread, which calls this, nothing connected
        // to its reading), the head as received and the body's length; calls `done` (any thread)
        // once the connection is over.
        std::function<void(QSslSocket* socket, const QByteArray& head, qint64 bodyLength,
                           std::function<void()> done)>
            takeOver;
        // A request whose head this accepts is read by the home lane: its connection moves there
        // first (websocket upgrades, whose service lives on that thread).
        std::function<bool(const QByteArray& head)> belongsHome;
        // Whether a request with a body may send it, from its head: empty when its caller's key
        // and token hold, else the complete response that refuses it (the body is never read).
        std::function<QByteArray(const QByteArray& head)> checkCaller;
    };

    // A thread's HTTP layer (bound to `handIn`, both living on that thread).
    struct Lane {
        QObject* httpLayer = nullptr;
        HandIn* handIn = nullptr;
    };

    TlsListener(const QSslConfiguration& tls, Limits limits, QObject* parent = nullptr);

    // Set before listening. New connections go to the lane with the fewest; `home` is this
    // thread's own.
    void setLanes(std::vector<Lane> lanes, Lane home);
    // The HTTP layer has a whole request of this socket and answers it (possibly later). True
    // when other connections share the socket's lane (they would wait while the lane works).
    // Any thread.
    bool requestStarted(QTcpSocket* socket);
    void requestAnswered(QTcpSocket* socket);
    // The socket became a websocket: no request limits and no idle deadline from here on.
    void upgraded(QTcpSocket* socket);
    int openConnections() const;
    // Shared with the readers of streamed bodies, whose deadlines follow the same rule.
    std::shared_ptr<ClientActivity> activity() const { return m_activity; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Fields read by this thread (deadlines, making room) are atomic; the scan of the current
    // request is only ever touched on the connection's own thread (`arriving` tells the others
    // what it has seen).
    struct Connection {
        QPointer<QSslSocket> socket;
        QObject* watch = nullptr; // a child of the socket: the context of the handlers here
        std::atomic<int> lane{0}; // index in m_lanes; m_lanes.size() is home
        qintptr descriptor = -1;
        QHostAddress peer; // the client's address, as accepted
        qint64 openedAt = 0;
        std::atomic<qint64> handshakeFrom{-1}; // when its lane began the handshake
        // Its address's record: set under m_lock on its own thread when the handshake begins.
        std::shared_ptr<ClientActivity::Client> client;
        std::atomic<qint64> lastActivity{0};
        std::atomic<qint64> refusedAt{-1};
        std::atomic<int> busy{0}; // requests received and not answered yet
        std::atomic<bool> encrypted{false};
        std::atomic<bool> upgraded{false};
        std::atomic<bool> carried{false};  // has had a request
        std::atomic<bool> arriving{false}; // the current request's head or body is arriving
        std::atomic<qint64> headFrom{-1};  // when the first byte of an unfinished head came
        // What has been seen of the current request.
        bool inBody = false;
        QByteArray head;
        QByteArray target;
        qint64 bodySeen = 0;
        qint64 bodyLimit = 0;
    };
    using Connections = std::map<QSslSocket*, std::shared_ptr<Connection>>;
    class Watch; // the connection's watch: holds it, found from its socket on the socket's thread

    static std::shared_ptr<Connection> connectionOf(QTcpSocket* socket);
    // Under m_lock: drops the entry and its place in its lane's count.
    Connections::iterator erase(Connections::iterator it);
    const Lane& laneOf(const Connection& c) const;
    void scan(QSslSocket* socket, Connection& c);
    void refuse(QSslSocket* socket, Connection& c, const QByteArray& response);
    QByteArray refusal(Refusal kind, const QByteArray& target) const;
    void handOver(QSslSocket* socket, Connection& c, const QByteArray& head, qint64 bodyLength);
    void moveHome(QSslSocket* socket, Connection& c);
    void sweep();
    void forgetClosed();
    // Under m_lock. Among `client`'s connections only, when given.
    bool makeRoom(const QHostAddress* client = nullptr);
    // Under m_lock: a place for a newcomer from `client`, taken from the address that holds the
    // most connections (more than `client` does), its request arriving for longest.
    bool takeFromBusiestAddress(const QHostAddress& client);
    // Under m_lock: HTTP connections open from each address (websockets not counted).
    QHash<QHostAddress, int> connectionsByAddress() const;
    void evict(Connections::iterator it);
    int leastLoadedLane() const;
    qint64 now() const { return m_clock.elapsed(); }

    QSslConfiguration m_tls;
    Limits m_limits;
    std::vector<Lane> m_lanes;
    Lane m_home;
    // Recursive: a socket's signals may come back into the bookkeeping while it is held.
    mutable QRecursiveMutex m_lock;
    Connections m_connections;
    // Per lane (home last): its connections in m_connections that are not websockets. Changed
    // under m_lock, read by the lanes without it.
    std::unique_ptr<std::atomic<int>[]> m_laneConnections;
    QElapsedTimer m_clock;
    QTimer m_sweep;
    std::shared_ptr<ClientActivity> m_activity = std::make_shared<ClientActivity>();
    std::atomic<int> m_streaming{0}; // connections handed over with their request (they count in the cap)
    QHash<QHostAddress, int> m_streamingFrom; // the same by address, under m_lock
};
