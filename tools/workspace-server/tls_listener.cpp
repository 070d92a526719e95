#include "tls_listener.h"

#include <QSslSocket>
#include <QThread>

#include <QScopeGuard>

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

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

} // namespace

class TlsListener::Watch : public QObject {
public:
    Watch(std::shared_ptr<Connection> connection, QObject* parent)
        : QObject(parent), connection(std::move(connection))
    {
    }
    const std::shared_ptr<Connection> connection;
};

std::shared_ptr<ClientActivity::Client> ClientActivity::of(const QHostAddress& client)
{
    QMutexLocker lock(&m_lock);
    std::shared_ptr<Client>& record = m_clients[client];
    if (!record)
        record = std::make_shared<Client>();
    return record;
}

void ClientActivity::sent(Client& client) const
{
    // Stored only when it changes: many lanes note the same client within one millisecond.
    const qint64 t = m_clock.elapsed();
    if (client.lastSent.load(std::memory_order_relaxed) != t)
        client.lastSent.store(t, std::memory_order_relaxed);
}

bool ClientActivity::silentFor(const Client* client, qint64 ms) const
{
    const qint64 last = client ? client->lastSent.load(std::memory_order_relaxed) : -1;
    return last < 0 || m_clock.elapsed() - last > ms;
}

void ClientActivity::forgetSilentFor(qint64 ms)
{
    QMutexLocker lock(&m_lock);
    m_clients.removeIf([&](const auto& entry) {
        return entry.value().use_count() == 1 && silentFor(entry.value().get(), ms);
    });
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
    m_laneConnections = std::make_unique<std::atomic<int>[]>(1);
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
    m_laneConnections = std::make_unique<std::atomic<int>[]>(m_lanes.size() + 1);
}

std::shared_ptr<TlsListener::Connection> TlsListener::connectionOf(QTcpSocket* socket)
{
    for (QObject* child : socket->children())
        if (auto* watch = dynamic_cast<Watch*>(child))
            return watch->connection;
    return nullptr;
}

TlsListener::Connections::iterator TlsListener::erase(Connections::iterator it)
{
    if (!it->second->upgraded)
        --m_laneConnections[size_t(it->second->lane.load())];
    return m_connections.erase(it);
}

const TlsListener::Lane& TlsListener::laneOf(const Connection& c) const
{
    const int lane = c.lane;
    return lane < int(m_lanes.size()) ? m_lanes[size_t(lane)] : m_home;
}

int TlsListener::leastLoadedLane() const
{
    // Connections, doubled, plus one when a request is in progress there: among equally loaded
    // lanes, one that is not working now takes the new connection's handshake at once.
    std::vector<int> load(m_lanes.size(), 0);
    std::vector<bool> working(m_lanes.size(), false);
    for (const auto& [socket, c] : m_connections) {
        const int lane = c->lane;
        if (lane < int(load.size())) {
            load[size_t(lane)] += 2;
            working[size_t(lane)] = working[size_t(lane)] || c->busy > 0;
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
    const QHostAddress peer = peerOf(descriptor);
    QMutexLocker lock(&m_lock);
    forgetClosed();
    // Within its address's share first (room made among its own), then within the cap.
    const int fromPeer = connectionsByAddress().value(peer);
    if ((fromPeer >= m_limits.maxConnectionsPerAddress && !makeRoom(&peer)) ||
        (int(m_connections.size()) + m_streaming >= m_limits.maxConnections && !makeRoom() &&
         !takeFromBusiestAddress(peer))) {
        ::close(int(descriptor));
        return;
    }
    // Made here and moved to its lane before it has a connection: the connection is taken up, and
    // its handshake started, on the lane, so no byte of it is ever read on this thread.
    auto* socket = new QSslSocket;
    socket->setSslConfiguration(m_tls);
    auto connection = std::make_shared<Connection>();
    Connection& c = *connection;
    c.socket = socket;
    c.lane = leastLoadedLane();
    c.openedAt = now();
    c.lastActivity = c.openedAt;
    c.descriptor = descriptor;
    c.peer = peer;
    auto* watch = new Watch(connection, socket);
    c.watch = watch;
    m_connections.emplace(socket, connection);
    ++m_laneConnections[size_t(c.lane.load())];
    // Direct: the entry goes while the socket still exists, on whichever thread deletes it.
    connect(
        socket, &QObject::destroyed, watch,
        [this, socket] {
            QMutexLocker lock(&m_lock);
            if (auto it = m_connections.find(socket); it != m_connections.end())
                erase(it);
        },
        Qt::DirectConnection);
    // The handlers below run on the connection's own thread and hold the connection itself: a
    // request's bytes are checked without the shared lock. Connected before the HTTP layer's own
    // handler, so a request is measured before it is read.
    Connection* const own = &c; // lives as long as the watch, these handlers' context
    connect(socket, &QIODevice::readyRead, watch, [this, socket, own] { scan(socket, *own); });
    connect(socket, &QIODevice::bytesWritten, watch, [this, own] { own->lastActivity = now(); });
    connect(socket, &QSslSocket::encrypted, watch, [this, socket, own] {
        own->encrypted = true;
        own->lastActivity = now();
        laneOf(*own).handIn->hand(socket);
    });
    auto dropIfHandshaking = [this, socket] {
        QMutexLocker lock(&m_lock);
        auto it = m_connections.find(socket);
        if (it != m_connections.end() && !it->second->encrypted)
            socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::errorOccurred, watch, dropIfHandshaking);
    connect(socket, &QAbstractSocket::disconnected, watch, dropIfHandshaking);
    socket->moveToThread(laneOf(c).handIn->thread());
    // Posted before anything that may abort it (making room, deadlines), so it runs first.
    QMetaObject::invokeMethod(
        socket,
        [this, socket, own, descriptor] {
            if (!socket->setSocketDescriptor(descriptor)) {
                ::close(int(descriptor));
                socket->deleteLater();
                return;
            }
            socket->startServerEncryption();
            // The deadline counts from here: until now the lane was busy, not the client slow.
            std::shared_ptr<ClientActivity::Client> client = m_activity->of(socket->peerAddress());
            QMutexLocker lock(&m_lock);
            own->client = std::move(client);
            own->handshakeFrom = now();
        },
        Qt::QueuedConnection);
}

// Called on the socket's own thread, the only one that changes `busy` and the request's scan.
bool TlsListener::requestStarted(QTcpSocket* socket)
{
    const std::shared_ptr<Connection> c = connectionOf(socket);
    if (!c)
        return false;
    ++c->busy;
    c->lastActivity = now();
    c->carried = true;
    c->arriving = false;
    c->inBody = false;
    c->head.clear();
    c->bodySeen = 0;
    // Others on its lane: more than this one counted there.
    return m_laneConnections[size_t(c->lane.load())] > (c->upgraded ? 0 : 1);
}

void TlsListener::requestAnswered(QTcpSocket* socket)
{
    const std::shared_ptr<Connection> c = connectionOf(socket);
    if (!c)
        return;
    if (c->busy > 0)
        --c->busy;
    c->lastActivity = now();
}

void TlsListener::upgraded(QTcpSocket* socket)
{
    QMutexLocker lock(&m_lock);
    auto it = m_connections.find(static_cast<QSslSocket*>(socket));
    if (it != m_connections.end() && !it->second->upgraded.exchange(true))
        --m_laneConnections[size_t(it->second->lane.load())];
}

void TlsListener::scan(QSslSocket* socket, Connection& c)
{
    c.lastActivity = now();
    if (c.client)
        m_activity->sent(*c.client);
    if (c.upgraded)
        return;
    // What the deadlines and making room learn of the scan, however it ends.
    const auto noteArriving = qScopeGuard([&c] { c.arriving = c.inBody || !c.head.isEmpty(); });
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
        if (c.head.isEmpty() && !bytes.isEmpty())
            c.headFrom = now();
        c.head += bytes;
        const qsizetype lineEnd = c.head.indexOf("\r\n");
        if ((lineEnd < 0 ? c.head.size() : lineEnd) > m_limits.maxRequestLine) {
            c.target = c.head.left(m_limits.maxRequestLine).split(' ').value(1);
            return refuse(socket, c, refusal(Refusal::RequestLineTooLong, c.target));
        }
        const qsizetype end = c.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c.head.size() > m_limits.maxHeaderBytes)
                refuse(socket, c, refusal(Refusal::HeadersTooLarge, c.target));
            return;
        }
        c.headFrom = -1;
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
            return refuse(socket, c, refusal(Refusal::BodyTooLarge, c.target));
        if (declared > 0 && m_limits.checkCaller) {
            if (const QByteArray refused = m_limits.checkCaller(head); !refused.isEmpty())
                return refuse(socket, c, refused);
        }
        if (m_limits.belongsHome && laneOf(c).httpLayer != m_home.httpLayer && m_limits.belongsHome(head))
            return moveHome(socket, c);
        if (declared > m_limits.streamThreshold && m_limits.takeOver &&
            (!m_limits.mayStream || m_limits.mayStream(method, c.target)))
            return handOver(socket, c, head, declared);
    } else {
        c.bodySeen += fresh;
    }
    if (c.bodySeen > c.bodyLimit)
        refuse(socket, c, refusal(Refusal::BodyTooLarge, c.target));
}

QByteArray TlsListener::refusal(Refusal kind, const QByteArray& target) const
{
    return m_limits.refusal ? m_limits.refusal(kind, target) : QByteArray();
}

void TlsListener::refuse(QSslSocket* socket, Connection& c, const QByteArray& response)
{
    c.refusedAt = now();
    c.headFrom = -1;
    QObject::disconnect(socket, &QIODevice::readyRead, laneOf(c).httpLayer, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    socket->write(response);
    // Out now: what the client still sends is read and dropped until the connection closes.
    socket->flush();
    c.head.clear();
}

void TlsListener::handOver(QSslSocket* socket, Connection& c, const QByteArray& head, qint64 bodyLength)
{
    QObject* httpLayer = laneOf(c).httpLayer;
    // Nothing here reads it any more; the HTTP layer's reading is cut off in this very signal.
    QObject::disconnect(socket, nullptr, httpLayer, nullptr);
    QObject::disconnect(socket, nullptr, c.watch, nullptr);
    // The HTTP layer deletes a socket once it is disconnected; the new owner does that now.
    QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
    {
        QMutexLocker lock(&m_lock);
        if (auto it = m_connections.find(socket); it != m_connections.end())
            erase(it);
        ++m_streaming;
        ++m_streamingFrom[c.peer];
    }
    // Its new owner caps the socket's read buffer once it reads it (see StreamedRequest).
    // Handed on once the signal that brought the head has returned: the socket is still inside it.
    QMetaObject::invokeMethod(
        httpLayer,
        [this, socket = QPointer<QSslSocket>(socket), head, bodyLength, peer = c.peer] {
            auto done = [this, peer] {
                QMutexLocker lock(&m_lock);
                --m_streaming;
                if (--m_streamingFrom[peer] <= 0)
                    m_streamingFrom.remove(peer);
            };
            if (!socket)
                return done();
            // What the HTTP layer read of the head goes back, so the head is read from its start.
            if (socket->isTransactionStarted())
                socket->rollbackTransaction();
            socket->setParent(nullptr);
            m_limits.takeOver(socket, head, bodyLength, done);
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
    {
        QMutexLocker lock(&m_lock);
        if (m_connections.count(socket) && !c.upgraded) {
            --m_laneConnections[size_t(c.lane.load())];
            ++m_laneConnections[m_lanes.size()];
        }
        c.lane = int(m_lanes.size());
    }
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

bool TlsListener::makeRoom(const QHostAddress* client)
{
    // The connection idle for longest: handshakes first, then kept-alive connections between
    // requests. Connections with a request in progress (its head or body still arriving, or its
    // answer not out) and websockets are never taken.
    QSslSocket* victim = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    bool victimHandshaking = false;
    for (auto& [socket, c] : m_connections) {
        if (c->busy > 0 || c->upgraded || c->arriving || (client && c->peer != *client))
            continue;
        const bool handshaking = !c->encrypted;
        const qint64 lastActivity = c->lastActivity;
        if ((handshaking && !victimHandshaking) ||
            (handshaking == victimHandshaking && lastActivity < oldest)) {
            victim = socket;
            oldest = lastActivity;
            victimHandshaking = handshaking;
        }
    }
    if (!victim)
        return false;
    evict(m_connections.find(victim));
    return true;
}

void TlsListener::evict(Connections::iterator it)
{
    QSslSocket* victim = it->first;
    erase(it);
    // On its own thread; it no longer counts from here.
    QMetaObject::invokeMethod(
        victim,
        [victim] {
            victim->abort();
            victim->deleteLater();
        },
        Qt::QueuedConnection);
}

QHash<QHostAddress, int> TlsListener::connectionsByAddress() const
{
    QHash<QHostAddress, int> count = m_streamingFrom;
    for (const auto& [socket, c] : m_connections) {
        if (!c->upgraded)
            ++count[c->peer];
    }
    return count;
}

bool TlsListener::takeFromBusiestAddress(const QHostAddress& client)
{
    const QHash<QHostAddress, int> count = connectionsByAddress();
    QHostAddress busiest;
    int most = 0;
    for (auto it = count.constBegin(); it != count.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            busiest = it.key();
        }
    }
    // Only from an address holding more than the newcomer's would once it has this one.
    if (most <= count.value(client) + 1)
        return false;
    // Its request arriving for longest (an answer being made is never taken).
    auto victim = m_connections.end();
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        const Connection& c = *it->second;
        if (c.peer != busiest || c.busy > 0 || c.upgraded)
            continue;
        const qint64 lastActivity = c.lastActivity;
        if (lastActivity < oldest) {
            oldest = lastActivity;
            victim = it;
        }
    }
    if (victim == m_connections.end())
        return false;
    evict(victim);
    return true;
}

void TlsListener::forgetClosed()
{
    // A websocket's socket may be deleted without telling us (its signals are taken over).
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second->socket.isNull())
            it = erase(it);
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
        if (c->upgraded)
            continue;
        const qint64 refusedAt = c->refusedAt;
        if (!c->encrypted && refusedAt < 0) {
            // A handshake's deadline counts the client's time only: not before its lane began
            // it, not while the client's next message waits unread for a busy lane, and not
            // while the client is sending on its other connections.
            const qint64 handshakeFrom = c->handshakeFrom;
            if (handshakeFrom < 0 || t - handshakeFrom <= m_limits.handshakeTimeoutMs)
                continue;
            if (unreadBytes(c->descriptor) > 0 ||
                !m_activity->silentFor(c->client.get(), m_limits.handshakeTimeoutMs)) {
                c->handshakeFrom = t;
                continue;
            }
            expired.append(socket);
        } else if (refusedAt >= 0) {
            if (t - refusedAt > 2000)
                expired.append(socket);
        } else if (c->busy > 0) {
            continue;
        } else if (const qint64 headFrom = c->headFrom; headFrom >= 0) {
            // A head comes whole within the idle deadline, whatever else its client sends.
            if (t - headFrom > m_limits.idleTimeoutMs)
                expired.append(socket);
        } else if (t - c->lastActivity > m_limits.idleTimeoutMs &&
                   m_activity->silentFor(c->client.get(), m_limits.idleTimeoutMs)) {
            // Before its first request, within a body (its caller checked) and between requests
            // alike, the client's silence on all its connections: a client may have picked a
            // kept-alive connection for a request it sends only once it has made its body, and
            // closing it then fails that request as it is written. Its idle connections still
            // make room first at its share and at the cap.
            expired.append(socket);
        }
    }
    for (QSslSocket* socket : expired) {
        const auto it = m_connections.find(socket);
        const bool handshaking = !it->second->encrypted;
        if (handshaking) {
            erase(it);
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
