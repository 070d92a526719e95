/*
 * Accepts TLS connections on the loopback interface and plays the server side of HTTP by hand.
 * Bytes collect per socket in m_buffers, takeRequest cuts complete requests off the front, and
 * onReadyRead logs each one before it is held, ignored, delayed or answered. answer() is the one
 * place where a reply is chosen and written, whichever way the request got there.
 */
#include "support/local_https_server.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <stdexcept>
#include <utility>

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

LocalHttpsServer::LocalHttpsServer(const TestCertificate& certificate, QObject* parent)
    : QTcpServer(parent), m_certificate(certificate)
{
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the local HTTPS server could not listen: " + errorString().toStdString());
}

LocalHttpsServer::~LocalHttpsServer() = default;

QString LocalHttpsServer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void LocalHttpsServer::setReply(const QString& path, Reply reply)
{
    m_replies.insert(path, std::move(reply));
}

void LocalHttpsServer::setDefaultReply(Reply reply)
{
    m_defaultReply = std::move(reply);
}

void LocalHttpsServer::incomingConnection(qintptr handle)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    ++m_connections;
    // Connected before the silent mode can return, so silent connections are cleaned up too. The
    // buffer is keyed by the socket's address and must go with it, or a later socket at the same
    // address would inherit old bytes.
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    // The connection is already counted here; with no readyRead handler, nothing it sends is read
    // or logged.
    if (m_silentBeforeHandshake)
        return;
    socket->setLocalCertificate(m_certificate.certificate);
    socket->setPrivateKey(m_certificate.privateKey);
    // The client is not asked for a certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Handshake failures (an untrusted certificate) end in the client's disconnect.
    connect(socket, &QSslSocket::sslErrors, this, [](const QList<QSslError>&) {});
    socket->startServerEncryption();
}

void LocalHttpsServer::onReadyRead(QSslSocket* socket)
{
    // One read may bring part of a request or several at once: the rest stays in the buffer for
    // the next readyRead, and the loop takes out all that are complete.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    Request request;
    while (takeRequest(buffer, request)) {
        m_requests.append(request);
        emit requestLogged();
        // Holding is tested first, so with both modes on, requests are held and releaseHeld() can
        // still answer them.
        if (m_holdReplies) {
            m_held.append({QPointer<QSslSocket>(socket), request});
            continue;
        }
        if (m_neverAnswer)
            continue;
        // Only the delay is read here. The reply itself is chosen when answer() runs, so a reply
        // changed during the delay is the one sent.
        const int delay = m_replies.value(request.path, m_defaultReply).delayMs;
        if (delay <= 0) {
            answer(socket, request);
            continue;
        }
        // The guard turns null if the socket is destroyed before the timer fires.
        QTimer::singleShot(delay, this, [this, guard = QPointer<QSslSocket>(socket), request] {
            if (guard)
                answer(guard, request);
        });
    }
}

bool LocalHttpsServer::takeRequest(QByteArray& buffer, Request& out)
{
    // Without the blank line that ends the headers the buffer is left untouched, and the next read
    // tries again.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QUrl target(QString::fromLatin1(start.value(1)));
    request.path = target.path();
    request.query = target.query(QUrl::FullyEncoded);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. A header sent twice keeps its last
        // value.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headEnd at 100 and a Content-Length of 20, the
    // request takes 124 bytes.
    const qsizetype total = headEnd + 4 + length;
    if (buffer.size() < total)
        return false;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, total);
    out = request;
    return true;
}

void LocalHttpsServer::releaseHeld()
{
    // Emptied before answering, so a request is released once only.
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            answer(socket, request);
    }
}

void LocalHttpsServer::answer(QSslSocket* socket, const Request& request)
{
    std::optional<Reply> chosen = m_responder ? m_responder(request) : std::nullopt;
    const Reply reply = chosen ? *chosen : m_replies.value(request.path, m_defaultReply);
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // A declared length of 100 with a body of 10 bytes leaves the client waiting for 90 more.
    out += "Content-Length: " +
           QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + reply.body;
    socket->write(out);
}
