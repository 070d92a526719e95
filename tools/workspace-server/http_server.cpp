#include "http_server.h"

#include "admin_service.h"
#include "auth_service.h"
#include "fault_rules.h"
#include "functions_service.h"
#include "realtime_service.h"
#include "rest_service.h"
#include "storage_service.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTextStream>

#include <cstdio>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

bool isRealtimeUpgrade(const QHttpServerRequest& request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0
           && request.url().path() == QLatin1String("/realtime/v1/websocket");
}

} // namespace

WorkspaceHttpServer::WorkspaceHttpServer(Services services, QObject* parent)
    : QAbstractHttpServer(parent), m_services(services)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            m_services.realtime.accept(nextPendingWebSocketConnection());
    });
}

HttpRequest WorkspaceHttpServer::copy(const QHttpServerRequest& request)
{
    HttpRequest r;
    r.method = methodName(request.method());
    r.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();
    return r;
}

void WorkspaceHttpServer::write(QHttpServerResponder& responder, const HttpResponse& response)
{
    int status = response.status;
    if (!QMetaEnum::fromType<QHttpServerResponder::StatusCode>().valueToKey(status))
        status = 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    for (const auto& [name, value] : response.headers)
        responder.writeHeader(name, value);
    if (status != 204 && status != 304)
        responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}

void WorkspaceHttpServer::park(const QHttpServerRequest& request, QTcpSocket* socket)
{
    m_parked.remove_if([](const Parked& p) { return p.socket.isNull(); });
    m_parked.emplace_back(Parked{QPointer<QTcpSocket>(socket), makeResponder(request, socket)});
}

bool WorkspaceHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (isRealtimeUpgrade(request))
        return true; // the base class hands the socket to the websocket server
    if (!request.value("upgrade").isEmpty())
        return false;
    QElapsedTimer timer;
    timer.start();
    const HttpRequest copied = copy(request);
    if (!copied.rawPath.startsWith("/__test/")) {
        if (const auto fault = m_services.faults.take(copied)) {
            if (fault->hang) {
                park(request, socket);
                return true;
            }
            QHttpServerResponder responder = makeResponder(request, socket);
            write(responder, HttpResponse::raw(fault->status, fault->body, "application/json; charset=utf-8"));
            return true;
        }
    }
    const HttpResponse response = route(copied);
    QHttpServerResponder responder = makeResponder(request, socket);
    write(responder, response);
    std::fprintf(stderr, "%s %s -> %d (%lld ms)\n", copied.method.constData(), copied.rawPath.constData(), response.status,
                 static_cast<long long>(timer.elapsed()));
    return true;
}

void WorkspaceHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    write(responder, HttpResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}}));
}

HttpResponse WorkspaceHttpServer::route(const HttpRequest& request)
{
    const QByteArray& path = request.rawPath;
    auto sub = [&](const char* prefix) { return decodeComponent(path.mid(qsizetype(qstrlen(prefix))), false); };
    if (path.startsWith("/__test/"))
        return m_services.admin.handle(request, sub("/__test/"));
    if (path.startsWith("/auth/v1/"))
        return m_services.auth.handle(request, sub("/auth/v1/"));
    if (path.startsWith("/rest/v1/") && path.size() > 9)
        return m_services.rest.handle(request, sub("/rest/v1/"));
    if (path == "/rest/v1" || path == "/rest/v1/")
        return HttpResponse::json(200, QJsonObject{});
    if (path.startsWith("/storage/v1/"))
        return m_services.storage.handle(request, QString::fromUtf8(path.mid(12)));
    if (path.startsWith("/functions/v1/"))
        return m_services.functions.handle(request, sub("/functions/v1/"));
    return HttpResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}
