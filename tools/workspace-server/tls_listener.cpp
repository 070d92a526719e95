#include "tls_listener.h"

#include <QSslSocket>

TlsListener::TlsListener(const QSslConfiguration& tls, Limits limits, QObject* parent)
    : QTcpServer(parent), m_tls(tls), m_limits(std::move(limits))
{
    // Connections are handed on as soon as their handshake ends; the cap is ours (see makeRoom).
    setMaxPendingConnections(1 << 20);
    // A burst of clients beyond the kernel's queue (Qt's default is 50) would wait for their
    // handshake to be retried, seconds later; take them all at once and let the deadlines judge.
    setListenBacklogSize(1024);
    m_clock.start();
    m_sweep.setInterval(qBound(50, qMin(m_limits.handshakeTimeoutMs, m_limits.idleTimeoutMs) / 4, 1000));
    connect(&m_sweep, &QTimer::timeout, this, &TlsListener::sweep);
    m_sweep.start();
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    forgetClosed();
    if (openConnections() >= m_limits.maxConnections && !makeRoom()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setSslConfiguration(m_tls);
    Connection& c = m_connections[socket];
    c.socket = socket;
    c.openedAt = c.lastActivity = now();
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
    // Connected before the HTTP layer's own handler, so a request is measured before it is read.
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            scan(socket, it->second);
    });
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] {
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->second.lastActivity = now();
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->second.encrypted = true;
        it->second.lastActivity = now();
        addPendingConnection(socket);
    });
    auto dropIfHandshaking = [this, socket] {
        auto it = m_connections.find(socket);
        if (it != m_connections.end() && !it->second.encrypted)
            socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::errorOccurred, this, dropIfHandshaking);
    connect(socket, &QAbstractSocket::disconnected, this, dropIfHandshaking);
    socket->startServerEncryption();
}

void TlsListener::requestStarted(QTcpSocket* socket)
{
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it == m_connections.end())
        return;
    Connection& c = it->second;
    ++c.busy;
    c.lastActivity = now();
    c.inBody = false;
    c.head.clear();
    c.bodySeen = 0;
}

void TlsListener::requestAnswered(QTcpSocket* socket)
{
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it == m_connections.end())
        return;
    it->second.busy = qMax(0, it->second.busy - 1);
    it->second.lastActivity = now();
}

void TlsListener::upgraded(QTcpSocket* socket)
{
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it != m_connections.end())
        it->second.upgraded = true;
}

void TlsListener::scan(QSslSocket* socket, Connection& c)
{
    c.lastActivity = now();
    if (c.upgraded)
        return;
    if (c.refusedAt >= 0) {
        // Read and drop what the client still sends, so that closing does not reset the
        // connection before it has read the refusal.
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        socket->readAll();
        return;
    }
    // Only what arrived since the last signal: the HTTP layer reads everything each time.
    const qint64 fresh = socket->bytesAvailable();
    if (!c.inBody) {
        const qsizetype room = m_limits.maxHeaderBytes + 4 - c.head.size();
        const QByteArray bytes = socket->peek(qMin<qint64>(fresh, room));
        c.head += bytes;
        const qsizetype lineEnd = c.head.indexOf("\r\n");
        if ((lineEnd < 0 ? c.head.size() : lineEnd) > m_limits.maxRequestLine) {
            c.target = c.head.left(m_limits.maxRequestLine).split(' ').value(1);
            return refuse(socket, c, Refusal::RequestLineTooLong);
        }
        const qsizetype end = c.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c.head.size() > m_limits.maxHeaderBytes)
                refuse(socket, c, Refusal::HeadersTooLarge);
            return;
        }
        const QList<QByteArray> request = c.head.left(lineEnd).split(' ');
        const QByteArray method = request.value(0);
        c.target = request.value(1);
        qint64 declared = -1;
        for (const QByteArray& line : c.head.left(end).split('\n').mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                declared = line.mid(colon + 1).trimmed().toLongLong();
        }
        c.bodyLimit =
            m_limits.bodyLimit ? m_limits.bodyLimit(method, c.target) : std::numeric_limits<qint64>::max();
        c.inBody = true;
        c.bodySeen = c.head.size() - (end + 4) + (fresh - bytes.size());
        const QByteArray head = c.head.left(end + 4);
        c.head.clear();
        if (declared > c.bodyLimit)
            return refuse(socket, c, Refusal::BodyTooLarge);
        if (declared > m_limits.streamThreshold && m_limits.takeOver &&
            (!m_limits.mayStream || m_limits.mayStream(method, c.target)))
            return handOver(socket, head, declared);
    } else {
        c.bodySeen += fresh;
    }
    if (c.bodySeen > c.bodyLimit)
        refuse(socket, c, Refusal::BodyTooLarge);
}

void TlsListener::refuse(QSslSocket* socket, Connection& c, Refusal refusal)
{
    c.refusedAt = now();
    if (m_httpLayer)
        QObject::disconnect(socket, &QIODevice::readyRead, m_httpLayer, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    if (m_limits.refusal)
        socket->write(m_limits.refusal(refusal, c.target));
    c.head.clear();
}

void TlsListener::handOver(QSslSocket* socket, const QByteArray& head, qint64 bodyLength)
{
    // Nothing here reads it any more; the HTTP layer's reading is cut off in this very signal.
    if (m_httpLayer)
        QObject::disconnect(socket, nullptr, m_httpLayer, nullptr);
    QObject::disconnect(socket, nullptr, this, nullptr);
    // The HTTP layer deletes a socket once it is disconnected; the new owner does that now.
    QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
    m_connections.erase(socket);
    ++m_streaming;
    // Handed on once the signal that brought the head has returned: the socket is still inside it.
    QMetaObject::invokeMethod(
        this,
        [this, socket = QPointer<QSslSocket>(socket), head, bodyLength] {
            if (!socket) {
                --m_streaming;
                return;
            }
            // What the HTTP layer read of the head goes back, so the head is read from its start.
            if (socket->isTransactionStarted())
                socket->rollbackTransaction();
            socket->setParent(nullptr);
            m_limits.takeOver(socket, head, bodyLength, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { --m_streaming; }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

bool TlsListener::makeRoom()
{
    // The connection idle for longest: handshakes first, then kept-alive connections between
    // requests. Connections with a request in progress and websockets are never taken.
    QSslSocket* victim = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    bool victimHandshaking = false;
    for (auto& [socket, c] : m_connections) {
        if (c.busy > 0 || c.upgraded)
            continue;
        const bool handshaking = !c.encrypted;
        if ((handshaking && !victimHandshaking) ||
            (handshaking == victimHandshaking && c.lastActivity < oldest)) {
            victim = socket;
            oldest = c.lastActivity;
            victimHandshaking = handshaking;
        }
    }
    if (!victim)
        return false;
    m_connections.erase(victim);
    victim->abort();
    victim->deleteLater();
    return true;
}

void TlsListener::forgetClosed()
{
    // A websocket's socket may be deleted without telling us (its signals are taken over).
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.socket.isNull())
            it = m_connections.erase(it);
        else
            ++it;
    }
}

void TlsListener::sweep()
{
    forgetClosed();
    const qint64 t = now();
    QList<QSslSocket*> expired;
    for (auto& [socket, c] : m_connections) {
        if (c.upgraded)
            continue;
        if (c.refusedAt >= 0 ? t - c.refusedAt > 2000
            : !c.encrypted   ? t - c.openedAt > m_limits.handshakeTimeoutMs
                             : c.busy == 0 && t - c.lastActivity > m_limits.idleTimeoutMs)
            expired.append(socket);
    }
    for (QSslSocket* socket : expired) {
        const bool handshaking = !m_connections[socket].encrypted;
        if (handshaking) {
            m_connections.erase(socket);
            socket->abort();
            socket->deleteLater();
        } else {
            // The HTTP layer owns it now and deletes it once it is disconnected.
            socket->abort();
        }
    }
}
