#pragma once

#include "http_types.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include <list>

class AdminService;
class AuthService;
class FaultRules;
class FunctionsService;
class RealtimeService;
class RestService;
class StorageService;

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
class WorkspaceHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit WorkspaceHttpServer(Services services, QObject* parent = nullptr);

    HttpResponse route(const HttpRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Parked {
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
    };
    static HttpRequest copy(const QHttpServerRequest& request);
    static void write(QHttpServerResponder& responder, const HttpResponse& response);
    void park(const QHttpServerRequest& request, QTcpSocket* socket);

    Services m_services;
    std::list<Parked> m_parked; // requests a fault rule keeps unanswered
};
