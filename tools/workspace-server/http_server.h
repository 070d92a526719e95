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

class AdminService;
class QSslSocket;
class AuthService;
class FaultRules;
class FunctionsService;
class RealtimeService;
class RestService;
class StorageService;
class TlsListener;
struct ServerConfig;

struct Services {
    AuthService& auth;
    RestService& rest;
    StorageService& storage;
    FunctionsService& functions;
    RealtimeService& realtime;
    AdminService& admin;
    FaultRules& faults;
};

// One HTTPS origin for every service; the realtime path is upgraded to a websocket.
//
// Requests are answered concurrently: each one's work (its database transaction included) runs
// on one of a few worker threads, each with a database connection of its own, and the answer is
// written back on the main thread. Realtime and the test switches stay on the main thread.
class WorkspaceHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    WorkspaceHttpServer(Services services, const ServerConfig& config, QObject* parent = nullptr);
    ~WorkspaceHttpServer() override;

    // Listens with TLS on address:port (0: any free port); returns the port, or 0.
    quint16 listenTls(const QHostAddress& address, quint16 port, const QSslConfiguration& tls);

    HttpResponse route(const HttpRequest& request);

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
        QHttpServerResponder responder;
        QElapsedTimer timer;
        QByteArray method;
        QByteArray path;
    };
    HttpRequest copy(const QHttpServerRequest& request) const;
    void nameCaller(HttpRequest& request) const;
    void stream(QSslSocket* socket, const QByteArray& head, qint64 bodyLength, std::function<void()> done);
    static void write(QHttpServerResponder& responder, const HttpResponse& response);
    void park(const QHttpServerRequest& request, QTcpSocket* socket);
    void answer(quint64 id, const HttpResponse& response);
    QByteArray refusal(int kind, const QByteArray& target) const;

    Services m_services;
    const ServerConfig& m_config;
    TlsListener* m_listener = nullptr;
    std::list<Parked> m_parked; // requests a fault rule keeps unanswered
    std::map<quint64, Pending> m_pending;
    quint64 m_nextId = 0;
    QReadWriteLock m_schemaLock; // the test switches reload the schema only while no request runs
    QThread m_streams;           // reads the bodies of large requests (see TlsListener::Limits)
    QThreadPool m_workers;       // last: its threads end before the members above go
};
