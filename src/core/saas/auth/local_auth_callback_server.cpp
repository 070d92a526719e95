#include "core/saas/auth/local_auth_callback_server.h"

#include "core/app_context.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcAuthCallback, "korvalinde.auth.callback")

namespace {

// Every request gets the same page, so plain HTTP/1.1 over a TCP server does: the head is read
// (and a body of a stated length), the page written and the connection closed. Qt's HTTP server
// would set up TLS when made, which costs every start some 40 ms and 7 MB for a page that is
// never served over TLS.
constexpr qsizetype MaxHeadBytes = 16 * 1024;
constexpr qsizetype MaxBodyBytes = 64 * 1024;
constexpr int IdleMs = 10000;

QByteArray response()
{
    const QByteArray body = LocalAuthCallbackServer::page();
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Cache-Control: no-store\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) +
           "\r\n"
           "Connection: close\r\n\r\n" +
           body;
}

// The body length a request head states; 0 without one.
qsizetype statedBodyLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return qMax<qsizetype>(0, line.mid(colon + 1).trimmed().toLongLong());
    }
    return 0;
}

void serve(QTcpSocket* socket)
{
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    idle->start(IdleMs);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto answered = std::make_shared<bool>(false);
    const auto read = [socket, answered] {
        if (*answered) {
            socket->readAll(); // what follows the answered request is dropped
            return;
        }
        const QByteArray seen = socket->peek(MaxHeadBytes + MaxBodyBytes);
        const qsizetype headEnd = seen.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (seen.size() >= MaxHeadBytes)
                socket->abort();
            return;
        }
        // The body is taken in before the answer: closing with unread data would reset the
        // connection and could lose the page on its way.
        const qsizetype wanted = headEnd + 4 + qMin(statedBodyLength(seen.left(headEnd)), MaxBodyBytes);
        if (seen.size() < wanted)
            return;
        socket->read(wanted);
        *answered = true;
        socket->write(response());
        socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
    read();
}

LoopbackCallbackState& callbackState()
{
    return AppContext::current().state<LoopbackCallbackState>();
}

} // namespace

LoopbackCallbackState::LoopbackCallbackState() = default;
LoopbackCallbackState::~LoopbackCallbackState() = default;

QCoro::Task<void> LocalAuthCallbackServer::start()
{
    LoopbackCallbackState& s = callbackState();
    if (s.started)
        co_return;
    s.started = true;
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, s.configuredPort)) {
        // Taken: the links of account e-mails reach whoever holds it, not this process.
        s.portTaken = true;
        qCWarning(lcAuthCallback).noquote()
            << QStringLiteral("Port %1 on 127.0.0.1 is in use (another program, or another copy of the "
                              "application): links in account e-mails (confirmation, password reset) will "
                              "not reach this copy.")
                   .arg(s.configuredPort);
        co_return;
    }
    QTcpServer* listener = server.get();
    QObject::connect(listener, &QTcpServer::newConnection, listener, [listener] {
        while (QTcpSocket* socket = listener->nextPendingConnection())
            serve(socket);
    });
    s.boundPort = listener->serverPort();
    s.server = std::move(server);
}

bool LocalAuthCallbackServer::serverStarted()
{
    return callbackState().started;
}
bool LocalAuthCallbackServer::listening()
{
    return callbackState().server != nullptr;
}

bool LocalAuthCallbackServer::portTaken()
{
    return callbackState().portTaken;
}

bool LocalAuthCallbackServer::takePortTakenNotice()
{
    LoopbackCallbackState& s = callbackState();
    if (!s.portTaken || s.portTakenNoticed)
        return false;
    s.portTakenNoticed = true;
    return true;
}

QUrl LocalAuthCallbackServer::redirectUri()
{
    const LoopbackCallbackState& s = callbackState();
    const quint16 port = s.configuredPort == 0 ? s.boundPort : s.configuredPort;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(port);
    return url;
}

void LocalAuthCallbackServer::setPort(quint16 port)
{
    callbackState().configuredPort = port;
}
quint16 LocalAuthCallbackServer::port()
{
    return callbackState().configuredPort;
}

QByteArray LocalAuthCallbackServer::page()
{
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html lang=\"en\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<title>Vantorel</title>\n"
               "<style>body{font-family:\"Segoe UI\",Arial,sans-serif;text-align:center;color:#0B1F3A;"
               "padding:60px;}</style>\n"
               "</head>\n"
               "<body>\n"
               "<h2>Returning to Vantorel\u2026</h2>\n"
               "<p>You can close this tab if the application opens automatically.</p>\n"
               "<script>window.location.replace(\"vantorel://auth/callback\" + window.location.search + "
               "window.location.hash);</script>\n"
               "</body>\n"
               "</html>\n")
        .toUtf8();
}
