#pragma once

#include "http_types.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QPointer>
#include <QReadWriteLock>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class HandIn;
class QSslSocket;
class AuthService;
class FaultRules;
class FunctionsService;
class KeyRing;
class RealtimeService;
class RestService;
class StorageService;
class TlsListener;
class WorkspaceHttpServer;
struct ServerConfig;

struct Services {
    AuthService& auth;
    RestService& rest;
    StorageService& storage;
    FunctionsService& functions;
    RealtimeService& realtime;
    AdminService& admin;
    FaultRules& faults;
    const KeyRing& keys;
};

// The HTTP side of one thread: reads the requests of the connections that live on that thread
// and answers each in place, its work (the database transaction included) run on the thread's
// own database connection, so a request never waits for another thread to be scheduled.
class HttpLane : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpLane(WorkspaceHttpServer& server);
    HandIn* handIn() const { return m_handIn; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Parked {
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
    };
    struct Pending {
        QPointer<QTcpSocket> socket;
        QTcpSocket* connection; // the socket's identity, also once it is gone
        QHttpServerResponder responder;
        QElapsedTimer timer;
        QByteArray method;
        QByteArray path;
        bool closing = false;                 // the client asked to close the connection after this answer
        std::optional<HttpResponse> response; // ready, waiting for an earlier answer of its connection
    };
    void park(const QHttpServerRequest& request, QTcpSocket* socket);
    quint64 pend(const QHttpServerRequest& request, QTcpSocket* socket, const QElapsedTimer& timer,
                 const HttpRequest& copied);
    bool hasPending(QTcpSocket* socket) const;
    // Answers go out in the order their requests came on a connection.
    void answer(quint64 id, HttpResponse response);

    WorkspaceHttpServer& m_server;
    HandIn* m_handIn;
    std::list<Parked> m_parked; // requests a fault rule keeps unanswered
    std::map<quint64, Pending> m_pending;
    quint64 m_nextId = 0;
};

// One HTTPS origin for every service; the realtime path is upgraded to a websocket.
//
// Connections are spread over a few lanes (threads, each with an HttpLane and a database
// connection of its own): a connection's handshake, reading, work and answer all run on its
// lane. Realtime and the test switches stay on the main thread, whose own lane takes websocket
// upgrades.
class WorkspaceHttpServer : public QObject {
    Q_OBJECT
public:
    WorkspaceHttpServer(Services services, const ServerConfig& config, QObject* parent = nullptr);
    ~WorkspaceHttpServer() override;

    // Listens with TLS on address:port (0: any free port); returns the port, or 0.
    quint16 listenTls(const QHostAddress& address, quint16 port, const QSslConfiguration& tls);

    HttpResponse route(const HttpRequest& request);
    // Runs `work` on each lane's thread, before any request there.
    void onEachLane(const std::function<void()>& work);

private:
    friend class HttpLane;

    HttpRequest copy(const QHttpServerRequest& request) const;
    void nameCaller(HttpRequest& request) const;
    // Any thread but the main one's test switches: the request's work under the schema's read lock.
    HttpResponse serve(const HttpRequest& request);
    // Main thread: a test switch (reloading the schema waits until no request reads it).
    HttpResponse serveTestSwitch(const HttpRequest& request);
    void stream(QSslSocket* socket, const QByteArray& head, qint64 bodyLength, std::function<void()> done);
    // Empty when the request's body may be read; else the complete answer refusing its caller.
    QByteArray checkCaller(const QByteArray& head);
    // Writes the answer; with `closing`, says so and closes the connection once it is out.
    static void write(QHttpServerResponder& responder, const HttpResponse& response, bool closing = false);
    static void log(const QByteArray& method, const QByteArray& path, int status, qint64 ms);
    QByteArray refusal(int kind, const QByteArray& target) const;

    Services m_services;
    const ServerConfig& m_config;
    TlsListener* m_listener = nullptr;
    QReadWriteLock m_schemaLock; // the test switches reload the schema only while no request runs
    HttpLane* m_home;            // this thread's lane: websocket upgrades
    std::vector<std::unique_ptr<QThread>> m_laneThreads;
    std::vector<HttpLane*> m_lanes; // each deleted on its own thread as that thread ends
    QThread m_streams;              // reads the bodies of large requests (see TlsListener::Limits)
    QThreadPool m_workers;          // serves streamed requests and those of connections sharing a lane
};
