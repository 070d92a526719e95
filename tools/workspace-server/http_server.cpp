#include "http_server.h"

#include "admin_service.h"
#include "auth_service.h"
#include "fault_rules.h"
#include "functions_service.h"
#include "realtime_service.h"
#include "rest_service.h"
#include "server_config.h"
#include "storage_service.h"
#include "streamed_request.h"
#include "tls_listener.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

bool isRealtimeUpgrade(const QHttpServerRequest& request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
           request.url().path() == QLatin1String("/realtime/v1/websocket");
}

// The path as the log shows it: a signing link's token is a credential (whoever has it signs).
QByteArray loggedPath(const QByteArray& path)
{
    return path.startsWith("/handover/") ? QByteArray("/handover/<token>") : path;
}

} // namespace

WorkspaceHttpServer::WorkspaceHttpServer(Services services, const ServerConfig& config, QObject* parent)
    : QAbstractHttpServer(parent), m_services(services), m_config(config)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            m_services.realtime.accept(nextPendingWebSocketConnection());
    });
    m_workers.setMaxThreadCount(config.dbPoolSize);
    m_workers.setExpiryTimeout(-1); // a thread keeps its database connection for good
    m_streams.setObjectName(QStringLiteral("request bodies"));
    m_streams.start();
}

WorkspaceHttpServer::~WorkspaceHttpServer()
{
    m_streams.quit();
    m_streams.wait();
    m_workers.waitForDone();
    m_pending.clear();
}

quint16 WorkspaceHttpServer::listenTls(const QHostAddress& address, quint16 port,
                                       const QSslConfiguration& tls)
{
    TlsListener::Limits limits;
    limits.maxConnections = m_config.maxConnections;
    limits.handshakeTimeoutMs = m_config.handshakeTimeoutMs;
    limits.idleTimeoutMs = m_config.idleTimeoutMs;
    const qint64 bodyLimit = m_config.maxBodyBytes;
    // A multipart form carries its file plus a little framing; the file itself is checked exactly.
    const qint64 uploadLimit = m_config.fileSizeLimit + 1024 * 1024;
    limits.bodyLimit = [bodyLimit, uploadLimit](const QByteArray&, const QByteArray& target) {
        return target.startsWith("/storage/v1/object") ? uploadLimit : bodyLimit;
    };
    limits.refusal = [this](TlsListener::Refusal kind, const QByteArray& target) {
        return refusal(int(kind), target);
    };
    // Large bodies (uploads) are read on a thread of their own into a file; test switches and
    // requests a fault rule may take stay with the HTTP layer.
    limits.mayStream = [this](const QByteArray& method, const QByteArray& target) {
        const QByteArray path = target.left(target.indexOf('?'));
        return !path.startsWith("/__test/") &&
               !m_services.faults.mayTake(method, decodeComponent(path, false));
    };
    limits.takeOver = [this](QSslSocket* socket, const QByteArray& head, qint64 bodyLength,
                             std::function<void()> done) {
        stream(socket, head, bodyLength, std::move(done));
    };
    auto* listener = new TlsListener(tls, std::move(limits), this);
    if (!listener->listen(address, port)) {
        delete listener;
        return 0;
    }
    listener->setHttpLayer(this);
    bind(listener);
    m_listener = listener;
    return listener->serverPort();
}

// The complete answer to a request refused before it was read.
QByteArray WorkspaceHttpServer::refusal(int kind, const QByteArray& target) const
{
    HttpResponse r;
    QByteArray reason;
    switch (TlsListener::Refusal(kind)) {
    case TlsListener::Refusal::RequestLineTooLong:
        if (target.startsWith("/rest/v1/")) {
            r = HttpResponse::json(
                400, QJsonObject{
                         {QStringLiteral("code"), QStringLiteral("PGRST100")},
                         {QStringLiteral("details"), QJsonValue::Null},
                         {QStringLiteral("hint"), QJsonValue::Null},
                         {QStringLiteral("message"),
                          QStringLiteral(
                              "failed to parse the request: the request line is longer than 16384 bytes")}});
            reason = "Bad Request";
        } else {
            r = HttpResponse::json(
                414, QJsonObject{{QStringLiteral("message"), QStringLiteral("Request-URI Too Large")}});
            reason = "URI Too Long";
        }
        break;
    case TlsListener::Refusal::HeadersTooLarge:
        r = HttpResponse::json(
            431, QJsonObject{{QStringLiteral("message"), QStringLiteral("Request Header Fields Too Large")}});
        reason = "Request Header Fields Too Large";
        break;
    case TlsListener::Refusal::BodyTooLarge:
        if (target.startsWith("/storage/v1/")) {
            r = StorageService::storageError(QStringLiteral("413"), QStringLiteral("EntityTooLarge"),
                                             QStringLiteral("Payload too large"),
                                             QStringLiteral("The object exceeded the maximum allowed size"));
            r.status = 413;
        } else {
            r = HttpResponse::json(
                413, QJsonObject{{QStringLiteral("message"), QStringLiteral("Request size limit exceeded")}});
        }
        reason = "Payload Too Large";
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
    return out;
}

void WorkspaceHttpServer::nameCaller(HttpRequest& request) const
{
    if (m_config.callerHeader.isEmpty())
        return;
    const QByteArray named = request.header(m_config.callerHeader).split(',').value(0).trimmed();
    if (!named.isEmpty())
        request.clientAddress = QString::fromLatin1(named);
}

void WorkspaceHttpServer::stream(QSslSocket* socket, const QByteArray& head, qint64 bodyLength,
                                 std::function<void()> done)
{
    const QString peer = socket->peerAddress().toString();
    socket->moveToThread(&m_streams);
    auto serve = [this](HttpRequest request, std::function<void(HttpResponse)> answer) {
        nameCaller(request);
        m_workers.start([this, request = std::move(request), answer = std::move(answer)] {
            QElapsedTimer timer;
            timer.start();
            HttpResponse response;
            {
                QReadLocker lock(&m_schemaLock);
                response = route(request);
            }
            std::fprintf(stderr, "%s %s -> %d (%lld ms)\n", request.method.constData(),
                         loggedPath(request.rawPath).constData(), response.status,
                         static_cast<long long>(timer.elapsed()));
            answer(std::move(response));
        });
    };
    auto* streamed = new StreamedRequest(socket, head, bodyLength, peer,
                                         m_config.storageRoot + QStringLiteral("/.incoming"),
                                         m_config.idleTimeoutMs, std::move(serve));
    connect(streamed, &StreamedRequest::finished, streamed, [done = std::move(done)] { done(); });
    streamed->moveToThread(&m_streams);
    QMetaObject::invokeMethod(streamed, &StreamedRequest::start, Qt::QueuedConnection);
}

HttpRequest WorkspaceHttpServer::copy(const QHttpServerRequest& request) const
{
    HttpRequest r;
    r.clientAddress = request.remoteAddress().toString();
    r.method = methodName(request.method());
    r.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();
    nameCaller(r);
    return r;
}

void WorkspaceHttpServer::write(QHttpServerResponder& responder, const HttpResponse& response)
{
    int status = response.status;
    if (!QMetaEnum::fromType<QHttpServerResponder::StatusCode>().valueToKey(status))
        status = 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    for (const auto& [name, value] : response.headers)
        responder.writeHeader(withoutControlCharacters(name), withoutControlCharacters(value));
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
    if (isRealtimeUpgrade(request)) {
        if (m_listener)
            m_listener->upgraded(socket);
        return true; // the base class hands the socket to the websocket server
    }
    if (!request.value("upgrade").isEmpty())
        return false;
    if (m_listener)
        m_listener->requestStarted(socket);
    QElapsedTimer timer;
    timer.start();
    HttpRequest copied = copy(request);
    int delayMs = 0;
    if (!copied.rawPath.startsWith("/__test/")) {
        if (const auto fault = m_services.faults.take(copied)) {
            if (fault->hang) {
                park(request, socket);
                return true;
            }
            if (fault->delayMs <= 0) {
                QHttpServerResponder responder = makeResponder(request, socket);
                write(responder,
                      HttpResponse::raw(fault->status, fault->body, "application/json; charset=utf-8"));
                if (m_listener)
                    m_listener->requestAnswered(socket);
                return true;
            }
            delayMs = fault->delayMs; // served as usual, later
        }
    }
    const quint64 id = ++m_nextId;
    m_pending.emplace(id, Pending{QPointer<QTcpSocket>(socket), makeResponder(request, socket), timer,
                                  copied.method, copied.rawPath});
    if (copied.rawPath.startsWith("/__test/")) {
        // Test switches touch realtime and the fault rules: main thread. Reloading the schema
        // waits until no request reads it.
        std::optional<QWriteLocker> lock;
        if (copied.rawPath.startsWith("/__test/reload-schema"))
            lock.emplace(&m_schemaLock);
        answer(id, route(copied));
        return true;
    }
    auto serve = [this, id, copied = std::move(copied)] {
        HttpResponse response;
        {
            QReadLocker lock(&m_schemaLock);
            response = route(copied);
        }
        QMetaObject::invokeMethod(
            this, [this, id, response = std::move(response)] { answer(id, response); }, Qt::QueuedConnection);
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, [this, serve]() { m_workers.start(serve); });
    else
        m_workers.start(std::move(serve));
    return true;
}

void WorkspaceHttpServer::answer(quint64 id, const HttpResponse& response)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Pending& p = it->second;
    if (!p.socket.isNull() && p.socket->state() == QAbstractSocket::ConnectedState) {
        write(p.responder, response);
        if (m_listener)
            m_listener->requestAnswered(p.socket);
    }
    std::fprintf(stderr, "%s %s -> %d (%lld ms)\n", p.method.constData(), loggedPath(p.path).constData(),
                 response.status, static_cast<long long>(p.timer.elapsed()));
    m_pending.erase(it);
}

void WorkspaceHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    write(responder,
          HttpResponse::json(404, QJsonObject{{QStringLiteral("message"),
                                               QStringLiteral("no Route matched with those values")}}));
}

HttpResponse WorkspaceHttpServer::route(const HttpRequest& request)
{
    const QByteArray& path = request.rawPath;
    auto sub = [&](const char* prefix) {
        return decodeComponent(path.mid(qsizetype(qstrlen(prefix))), false);
    };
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
    if (path.startsWith("/handover/"))
        return m_services.functions.handleSigningPage(request, sub("/handover/"));
    return HttpResponse::json(
        404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}
