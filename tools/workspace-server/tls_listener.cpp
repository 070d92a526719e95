#include "tls_listener.h"

#include <QSslSocket>
#include <QThread>

#include <algorithm>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes the kernel holds for the socket that nobody has read yet (0 when unknown).
int unreadBytes(qintptr descriptor)
{
    int count = 0;
    return ::ioctl(int(descriptor), FIONREAD, &count) == 0 ? count : 0;
}

} // namespace

void ClientActivity::sent(const QHostAddress& client)
{
    QMutexLocker lock(&m_lock);
    m_last.insert(client, m_clock.elapsed());
}

bool ClientActivity::silentFor(const QHostAddress& client, qint64 ms) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_last.constFind(client);
    return it == m_last.constEnd() || m_clock.elapsed() - *it > ms;
}

void ClientActivity::forgetSilentFor(qint64 ms)
{
    QMutexLocker lock(&m_lock);
    const qint64 t = m_clock.elapsed();
    m_last.removeIf([&](const auto& entry) { return t - entry.value() > ms; });
}

HandIn::HandIn(QObject* parent) : QTcpServer(parent)
{
    // Qt hands out pending connections only from a server it takes for listening: an unbound
    // datagram socket is one that no client can ever reach.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && !setSocketDescriptor(descriptor))
        ::close(descriptor);
}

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

void TlsListener::setLanes(std::vector<Lane> lanes, Lane home)
{
    m_lanes = std::move(lanes);
    m_home = home;
    if (m_lanes.empty())
        m_lanes.push_back(home);
}

const TlsListener::Lane& TlsListener::laneOf(const Connection& c) const
{
    return c.lane < int(m_lanes.size()) ? m_lanes[size_t(c.lane)] : m_home;
}

int TlsListener::leastLoadedLane() const
{
    // Connections, doubled, plus one when a request is in progress there: among equally loaded
    // lanes, one that is not working now takes the new connection's handshake at once.
    std::vector<int> load(m_lanes.size(), 0);
    std::vector<bool> working(m_lanes.size(), false);
    for (const auto& [socket, c] : m_connections) {
        if (c.lane < int(load.size())) {
            load[size_t(c.lane)] += 2;
            working[size_t(c.lane)] = working[size_t(c.lane)] || c.busy > 0;
        }
    }
    for (size_t i = 0; i < load.size(); ++i)
        load[i] += working[i] ? 1 : 0;
    return int(std::min_element(load.begin(), load.end()) - load.begin());
}

int TlsListener::openConnections() const
{
    QMutexLocker lock(&m_lock);
    return int(m_connections.size()) + m_streaming;
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    QMutexLocker lock(&m_lock);
    forgetClosed();
    if (int(m_connections.size()) + m_streaming >= m_limits.maxConnections && !makeRoom()) {
        ::close(int(descriptor));
        return;
    }
    // Made here and moved to its lane before it has a connection: the connection is taken up, and
    // its handshake started, on the lane, so no byte of it is ever read on this thread.
    auto* socket = new QSslSocket;
    socket->setSslConfiguration(m_tls);
    Connection& c = m_connections[socket];
    c.socket = socket;
    c.watch = new QObject(socket);
    c.lane = leastLoadedLane();
    c.openedAt = c.lastActivity = now();
    c.descriptor = descriptor;
    QObject* watch = c.watch;
    // Direct: the entry goes while the socket still exists, on whichever thread deletes it.
    connect(
        socket, &QObject::destroyed, watch,
        [this, socket] {
            QMutexLocker lock(&m_lock);
            m_connections.erase(socket);
        },
        Qt::DirectConnection);
    // Connected before the HTTP layer's own handler, so a request is measured before it is read.
    connect(socket, &QIODevice::readyRead, watch, [this, socket] {
        QMutexLocker lock(&m_lock);
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            scan(socket, it->second);
    });
    connect(socket, &QIODevice::bytesWritten, watch, [this, socket] {
        QMutexLocker lock(&m_lock);
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->second.lastActivity = now();
    });
    connect(socket, &QSslSocket::encrypted, watch, [this, socket] {
        HandIn* handIn = nullptr;
        {
            QMutexLocker lock(&m_lock);
            auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            it->second.encrypted = true;
            it->second.lastActivity = now();
            handIn = laneOf(it->second).handIn;
        }
        handIn->hand(socket);
    });
    auto dropIfHandshaking = [this, socket] {
        QMutexLocker lock(&m_lock);
        auto it = m_connections.find(socket);
        if (it != m_connections.end() && !it->second.encrypted)
            socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::errorOccurred, watch, dropIfHandshaking);
    connect(socket, &QAbstractSocket::disconnected, watch, dropIfHandshaking);
    socket->moveToThread(laneOf(c).handIn->thread());
    // Posted before anything that may abort it (making room, deadlines), so it runs first.
    QMetaObject::invokeMethod(
        socket,
        [this, socket, descriptor] {
            if (!socket->setSocketDescriptor(descriptor)) {
                ::close(int(descriptor));
                socket->deleteLater();
                return;
            }
            socket->startServerEncryption();
            // The deadline counts from here: until now the lane was busy, not the client slow.
            QMutexLocker lock(&m_lock);
            auto it = m_connections.find(socket);
            if (it != m_connections.end()) {
                it->second.handshakeFrom = now();
                it->second.peer = socket->peerAddress();
            }
        },
        Qt::QueuedConnection);
}

bool TlsListener::requestStarted(QTcpSocket* socket)
{
    QMutexLocker lock(&m_lock);
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it == m_connections.end())
        return false;
    Connection& c = it->second;
    ++c.busy;
    c.lastActivity = now();
    c.carried = true;
    c.inBody = false;
    c.head.clear();
    c.bodySeen = 0;
    const int lane = c.lane;
    return std::any_of(m_connections.begin(), m_connections.end(), [&](const auto& entry) {
        return entry.first != it->first && entry.second.lane == lane && !entry.second.upgraded;
    });
}

void TlsListener::requestAnswered(QTcpSocket* socket)
{
    QMutexLocker lock(&m_lock);
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it == m_connections.end())
        return;
    it->second.busy = qMax(0, it->second.busy - 1);
    it->second.lastActivity = now();
}

void TlsListener::upgraded(QTcpSocket* socket)
{
    QMutexLocker lock(&m_lock);
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it != m_connections.end())
        it->second.upgraded = true;
}

void TlsListener::scan(QSslSocket* socket, Connection& c)
{
    c.lastActivity = now();
    m_activity->sent(c.peer);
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
        if (m_limits.belongsHome && laneOf(c).httpLayer != m_home.httpLayer && m_limits.belongsHome(head))
            return moveHome(socket, c);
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
    QObject::disconnect(socket, &QIODevice::readyRead, laneOf(c).httpLayer, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    if (m_limits.refusal)
        socket->write(m_limits.refusal(refusal, c.target));
    c.head.clear();
}

void TlsListener::handOver(QSslSocket* socket, const QByteArray& head, qint64 bodyLength)
{
    auto it = m_connections.find(socket);
    QObject* httpLayer = laneOf(it->second).httpLayer;
    // Nothing here reads it any more; the HTTP layer's reading is cut off in this very signal.
    QObject::disconnect(socket, nullptr, httpLayer, nullptr);
    QObject::disconnect(socket, nullptr, it->second.watch, nullptr);
    // The HTTP layer deletes a socket once it is disconnected; the new owner does that now.
    QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
    m_connections.erase(it);
    ++m_streaming;
    // Its new owner caps the socket's read buffer once it reads it (see StreamedRequest).
    // Handed on once the signal that brought the head has returned: the socket is still inside it.
    QMetaObject::invokeMethod(
        httpLayer,
        [this, socket = QPointer<QSslSocket>(socket), head, bodyLength] {
            if (!socket) {
                --m_streaming;
                return;
            }
            // What the HTTP layer read of the head goes back, so the head is read from its start.
            if (socket->isTransactionStarted())
                socket->rollbackTransaction();
            socket->setParent(nullptr);
            m_limits.takeOver(socket, head, bodyLength, [this] { --m_streaming; });
        },
        Qt::QueuedConnection);
}

void TlsListener::moveHome(QSslSocket* socket, Connection& c)
{
    QObject* httpLayer = laneOf(c).httpLayer;
    // The lane's HTTP layer lets go of it in this very signal (and no longer deletes it).
    QObject::disconnect(socket, nullptr, httpLayer, nullptr);
    QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
    // Scanned again from the request's start at home; in progress until then, so that making
    // room never takes it half way.
    c.lane = int(m_lanes.size());
    ++c.busy;
    c.inBody = false;
    c.head.clear();
    c.bodySeen = 0;
    HandIn* home = m_home.handIn;
    QMetaObject::invokeMethod(
        httpLayer,
        [socket = QPointer<QSslSocket>(socket), home] {
            if (!socket)
                return;
            // What the lane's HTTP layer read of the head goes back.
            if (socket->isTransactionStarted())
                socket->rollbackTransaction();
            socket->moveToThread(home->thread());
            QMetaObject::invokeMethod(
                home,
                [socket, home] {
                    if (!socket)
                        return;
                    if (socket->state() != QAbstractSocket::ConnectedState) {
                        socket->deleteLater();
                        return;
                    }
                    home->hand(socket);
                    // The request already arrived: read it at home.
                    emit socket->readyRead();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool TlsListener::makeRoom()
{
    // The connection idle for longest: handshakes first, then kept-alive connections between
    // requests. Connections with a request in progress (its head or body still arriving, or its
    // answer not out) and websockets are never taken.
    QSslSocket* victim = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    bool victimHandshaking = false;
    for (auto& [socket, c] : m_connections) {
        if (c.busy > 0 || c.upgraded || c.inBody || !c.head.isEmpty())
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
    // On its own thread; it no longer counts from here.
    QMetaObject::invokeMethod(
        victim,
        [victim] {
            victim->abort();
            victim->deleteLater();
        },
        Qt::QueuedConnection);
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
    QMutexLocker lock(&m_lock);
    forgetClosed();
    const qint64 t = now();
    m_activity->forgetSilentFor(qMax(m_limits.handshakeTimeoutMs, m_limits.idleTimeoutMs));
    QList<QSslSocket*> expired;
    for (auto& [socket, c] : m_connections) {
        if (c.upgraded)
            continue;
        if (!c.encrypted && c.refusedAt < 0) {
            // A handshake's deadline counts the client's time only: not before its lane began
            // it, not while the client's next message waits unread for a busy lane, and not
            // while the client is sending on its other connections.
            if (c.handshakeFrom < 0 || t - c.handshakeFrom <= m_limits.handshakeTimeoutMs)
                continue;
            if (unreadBytes(c.descriptor) > 0 ||
                !m_activity->silentFor(c.peer, m_limits.handshakeTimeoutMs)) {
                c.handshakeFrom = t;
                continue;
            }
            expired.append(socket);
        } else if (c.refusedAt >= 0) {
            if (t - c.refusedAt > 2000)
                expired.append(socket);
        } else if (c.busy == 0 && t - c.lastActivity > m_limits.idleTimeoutMs) {
            // Between requests the connection's own silence counts; before its first request or
            // within one, only the client's silence on all its connections.
            const bool midRequest = !c.carried || c.inBody || !c.head.isEmpty();
            if (!midRequest || m_activity->silentFor(c.peer, m_limits.idleTimeoutMs))
                expired.append(socket);
        }
    }
    for (QSslSocket* socket : expired) {
        const bool handshaking = !m_connections[socket].encrypted;
        if (handshaking) {
            m_connections.erase(socket);
            QMetaObject::invokeMethod(
                socket,
                [socket] {
                    socket->abort();
                    socket->deleteLater();
                },
                Qt::QueuedConnection);
        } else {
            // The HTTP layer owns it now and deletes it once it is disconnected.
            QMetaObject::invokeMethod(
                socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
        }
    }
}
