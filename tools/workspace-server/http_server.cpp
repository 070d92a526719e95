#include "http_server.h"

#include "admin_service.h"
#include "auth_service.h"
#include "caller.h"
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
#include <QSslSocket>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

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

// Whether the client asked for the connection to close after this answer.
bool closesAfter(const HttpRequest& request)
{
    for (const QByteArray& option : request.header("connection").split(',')) {
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The same, on the raw head (request line and headers) as the listener sees it.
bool isRealtimeUpgradeHead(const QByteArray& head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray target = head.left(lineEnd).split(' ').value(1);
    if (target.left(target.indexOf('?')) != "/realtime/v1/websocket")
        return false;
    for (const QByteArray& line : head.mid(lineEnd + 2).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("upgrade", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace

HttpLane::HttpLane(WorkspaceHttpServer& server) : m_server(server), m_handIn(new HandIn)
{
    bind(m_handIn);
}

WorkspaceHttpServer::WorkspaceHttpServer(Services services, const ServerConfig& config, QObject* parent)
    : QObject(parent), m_services(services), m_config(config), m_home(new HttpLane(*this))
{
    m_home->setParent(this);
    connect(m_home, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_home->hasPendingWebSocketConnections())
            m_services.realtime.accept(m_home->nextPendingWebSocketConnection());
    });
    for (int i = 0; i < config.dbPoolSize; ++i) {
        auto thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("lane %1").arg(i + 1));
        auto* lane = new HttpLane(*this);
        lane->moveToThread(thread.get());
        connect(thread.get(), &QThread::finished, lane, &QObject::deleteLater);
        thread->start();
        m_lanes.push_back(lane);
        m_laneThreads.push_back(std::move(thread));
    }
    m_workers.setMaxThreadCount(config.dbPoolSize);
    m_workers.setExpiryTimeout(-1); // a thread keeps its database connection for good
    m_streams.setObjectName(QStringLiteral("request bodies"));
    m_streams.start();
}

WorkspaceHttpServer::~WorkspaceHttpServer()
{
    // Workers answer through the lanes and the streams' thread: they end first.
    m_workers.waitForDone();
    for (auto& thread : m_laneThreads) {
        thread->quit();
        thread->wait();
    }
    m_streams.quit();
    m_streams.wait();
}

void WorkspaceHttpServer::onEachLane(const std::function<void()>& work)
{
    for (HttpLane* lane : m_lanes)
        QMetaObject::invokeMethod(lane, work, Qt::QueuedConnection);
}

quint16 WorkspaceHttpServer::listenTls(const QHostAddress& address, quint16 port,
                                       const QSslConfiguration& tls)
{
    TlsListener::Limits limits;
    limits.maxConnections = m_config.maxConnections;
    limits.maxConnectionsPerAddress = m_config.connectionsPerAddressCap();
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
    limits.belongsHome = [](const QByteArray& head) { return isRealtimeUpgradeHead(head); };
    limits.checkCaller = [this](const QByteArray& head) { return checkCaller(head); };
    auto* listener = new TlsListener(tls, std::move(limits), this);
    std::vector<TlsListener::Lane> lanes;
    for (HttpLane* lane : m_lanes)
        lanes.push_back({lane, lane->handIn()});
    listener->setLanes(std::move(lanes), {m_home, m_home->handIn()});
    if (!listener->listen(address, port)) {
        delete listener;
        return 0;
    }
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

QByteArray WorkspaceHttpServer::checkCaller(const QByteArray& head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray target = head.left(lineEnd).split(' ').value(1);
    // A signing page is opened without a key; its body is the signature.
    if (target.startsWith("/handover/"))
        return {};
    QByteArray apikey;
    QByteArray authorization;
    for (const QByteArray& line : head.mid(lineEnd + 2).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (name.compare("apikey", Qt::CaseInsensitive) == 0)
            apikey = line.mid(colon + 1).trimmed();
        else if (name.compare("authorization", Qt::CaseInsensitive) == 0)
            authorization = line.mid(colon + 1).trimmed();
    }
    QString bearer;
    if (authorization.size() > 7 && authorization.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        bearer = QString::fromUtf8(authorization.mid(7).trimmed());
    // The auth service takes no token but a session's own, which it checks itself.
    if (target.startsWith("/auth/v1/"))
        bearer.clear();
    if (m_services.keys.resolve(QString::fromUtf8(apikey), bearer).ok())
        return {};
    // Every service refuses such a caller before it reads the body: its own answer, without one.
    return closingResponse(serve(requestOfHead(head)));
}

void WorkspaceHttpServer::nameCaller(HttpRequest& request) const
{
    // Only a trusted proxy names the client: from anyone else the header is the client's own
    // word, and a new address on each request would escape the sign-in limit. A proxy appends
    // the address it saw to what the client sent, so the client is the last entry that is no
    // trusted proxy; the entries before it are the client's word.
    if (m_config.callerHeader.isEmpty() || !m_config.isTrustedProxy(request.clientAddress))
        return;
    // Repeated lines are one list: a proxy that adds its own line leaves the client's first.
    const QList<QByteArray> entries = request.headerList(m_config.callerHeader).split(',');
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const QString named = QString::fromLatin1(it->trimmed());
        if (named.isEmpty())
            continue;
        request.clientAddress = named;
        if (!m_config.isTrustedProxy(named))
            return;
    }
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
            HttpResponse response = this->serve(request);
            log(request.method, request.rawPath, response.status, timer.elapsed());
            answer(std::move(response));
        });
    };
    auto* streamed = new StreamedRequest(
        socket, head, bodyLength, peer, m_config.storageRoot + QStringLiteral("/.incoming"),
        m_config.idleTimeoutMs, m_listener ? m_listener->activity() : nullptr, std::move(serve));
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

void WorkspaceHttpServer::write(QHttpServerResponder& responder, const HttpResponse& response, bool closing)
{
    int status = response.status;
    if (!QMetaEnum::fromType<QHttpServerResponder::StatusCode>().valueToKey(status))
        status = 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    // The headers and the blank line in one write, as the responder would write them piece by
    // piece (each piece a pass through the TLS socket's buffering).
    QByteArray head;
    head.reserve(256);
    for (const auto& [name, value] : response.headers)
        head += withoutControlCharacters(name) + ": " + withoutControlCharacters(value) + "\r\n";
    if (status != 204 && status != 304)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (closing)
        head += "Connection: close\r\n";
    head += "\r\n";
    QTcpSocket* socket = responder.socket();
    socket->write(head);
    if (!response.body.isEmpty())
        socket->write(response.body);
    // Out now: a TLS socket only queues what is written until its thread's loop comes round
    // again, which would put the log line and another wait for events before every answer.
    // (flush() is not virtual: QSslSocket's own encrypts what is queued.)
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        tls->flush();
    else if (socket)
        socket->flush();
    // Closed once what is written is out; the HTTP layer deletes the socket when it is gone.
    if (closing && socket)
        socket->disconnectFromHost();
}

void WorkspaceHttpServer::log(const QByteArray& method, const QByteArray& path, int status, qint64 ms)
{
    // One write of the whole line: lanes log at once, and stderr's own lock would have them wait
    // for each other.
    const QByteArray line = method + ' ' + loggedPath(path) + " -> " + QByteArray::number(status) + " (" +
                            QByteArray::number(ms) + " ms)\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

HttpResponse WorkspaceHttpServer::serve(const HttpRequest& request)
{
    QReadLocker lock(&m_schemaLock);
    return route(request);
}

HttpResponse WorkspaceHttpServer::serveTestSwitch(const HttpRequest& request)
{
    std::optional<QWriteLocker> lock;
    if (request.rawPath.startsWith("/__test/reload-schema"))
        lock.emplace(&m_schemaLock);
    return route(request);
}

void HttpLane::park(const QHttpServerRequest& request, QTcpSocket* socket)
{
    m_parked.remove_if([](const Parked& p) { return p.socket.isNull(); });
    m_parked.emplace_back(Parked{QPointer<QTcpSocket>(socket), makeResponder(request, socket)});
}

bool HttpLane::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    TlsListener* listener = m_server.m_listener;
    if (isRealtimeUpgrade(request)) {
        if (listener)
            listener->upgraded(socket);
        return true; // the base class hands the socket to the websocket server
    }
    if (!request.value("upgrade").isEmpty())
        return false;
    const bool sharedLane = listener && listener->requestStarted(socket);
    QElapsedTimer timer;
    timer.start();
    HttpRequest copied = m_server.copy(request);
    const bool testSwitch = copied.rawPath.startsWith("/__test/");
    int delayMs = 0;
    if (!testSwitch) {
        if (const auto fault = m_server.m_services.faults.take(copied)) {
            if (fault->hang) {
                park(request, socket);
                return true;
            }
            if (fault->answerLost) {
                const HttpResponse served = m_server.serve(copied);
                WorkspaceHttpServer::log(copied.method, copied.rawPath, served.status, timer.elapsed());
            }
            if (fault->delayMs <= 0) {
                QHttpServerResponder responder = makeResponder(request, socket);
                if (listener)
                    listener->requestAnswered(socket);
                WorkspaceHttpServer::write(
                    responder,
                    HttpResponse::raw(fault->status, fault->body, "application/json; charset=utf-8"),
                    closesAfter(copied));
                return true;
            }
            delayMs = fault->delayMs; // served as usual, later
        }
    }
    if (!testSwitch && delayMs <= 0 && !sharedLane && !hasPending(socket)) {
        // The common case: served here and now.
        QHttpServerResponder responder = makeResponder(request, socket);
        const HttpResponse response = m_server.serve(copied);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            if (listener)
                listener->requestAnswered(socket);
            WorkspaceHttpServer::write(responder, response, closesAfter(copied));
        }
        WorkspaceHttpServer::log(copied.method, copied.rawPath, response.status, timer.elapsed());
        return true;
    }
    const quint64 id = pend(request, socket, timer, copied);
    if (testSwitch) {
        // Test switches touch realtime and the fault rules: main thread.
        QMetaObject::invokeMethod(
            &m_server,
            [this, id, copied = std::move(copied)] {
                HttpResponse response = m_server.serveTestSwitch(copied);
                QMetaObject::invokeMethod(
                    this, [this, id, response = std::move(response)] { answer(id, response); },
                    Qt::QueuedConnection);
            },
            Qt::AutoConnection);
        return true;
    }
    if (delayMs > 0) {
        QTimer::singleShot(delayMs, this,
                           [this, id, copied = std::move(copied)] { answer(id, m_server.serve(copied)); });
        return true;
    }
    if (!sharedLane) {
        // Behind an answer of the same connection that is not out yet.
        answer(id, m_server.serve(copied));
        return true;
    }
    // Other connections live on this lane: the work goes to a worker (with a database connection
    // of its own), so that a slow request never holds up their requests.
    m_server.m_workers.start([this, id, copied = std::move(copied)] {
        HttpResponse response = m_server.serve(copied);
        QMetaObject::invokeMethod(
            this, [this, id, response = std::move(response)] { answer(id, response); }, Qt::QueuedConnection);
    });
    return true;
}

quint64 HttpLane::pend(const QHttpServerRequest& request, QTcpSocket* socket, const QElapsedTimer& timer,
                       const HttpRequest& copied)
{
    const quint64 id = ++m_nextId;
    m_pending.emplace(id, Pending{QPointer<QTcpSocket>(socket), socket, makeResponder(request, socket), timer,
                                  copied.method, copied.rawPath, closesAfter(copied), std::nullopt});
    return id;
}

bool HttpLane::hasPending(QTcpSocket* socket) const
{
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [socket](const auto& entry) { return entry.second.connection == socket; });
}

void HttpLane::answer(quint64 id, HttpResponse response)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    it->second.response = std::move(response);
    QTcpSocket* const connection = it->second.connection;
    for (auto p = m_pending.begin(); p != m_pending.end();) {
        if (p->second.connection != connection) {
            ++p;
            continue;
        }
        if (!p->second.response)
            break;
        Pending& done = p->second;
        if (!done.socket.isNull() && done.socket->state() == QAbstractSocket::ConnectedState) {
            if (m_server.m_listener)
                m_server.m_listener->requestAnswered(done.socket);
            WorkspaceHttpServer::write(done.responder, *done.response, done.closing);
        }
        WorkspaceHttpServer::log(done.method, done.path, done.response->status, done.timer.elapsed());
        p = m_pending.erase(p);
    }
}

void HttpLane::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    WorkspaceHttpServer::write(
        responder,
        HttpResponse::json(404, QJsonObject{{QStringLiteral("message"),
                                             QStringLiteral("no Route matched with those values")}}));
}

HttpResponse WorkspaceHttpServer::route(const HttpRequest& request)
{
    const QByteArray& path = request.rawPath;
    auto sub = [&](const char* prefix) {
        return decodeComponent(path.mid(qsizetype(qstrlen(prefix))), false);
    };
    if (path.startsWith("/__test/") && m_config.testSwitches)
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
