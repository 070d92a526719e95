/*
 * Keeps one websocket open for all channels while at least one is wanted. requestJoin starts
 * connectLoop, which opens the socket, starts the heartbeat and sends the joins; onTextMessage
 * then routes replies by ref and other messages by topic. A disconnect or an unanswered heartbeat
 * ends in handleLostConnection, which starts the loop again after a delay. m_connecting admits one
 * loop at a time, and m_alive tells a suspended loop that the client is gone.
 */
#include "platform/backend/realtime_client.h"

#include <QJsonDocument>
#include <QWebSocket>

#include <qcoro/qcorotimer.h>
#include <qcoro/qcorowebsocket.h>

#include <algorithm>

RealtimeClient::RealtimeClient(QUrl websocketUrl, Options options, QObject* parent)
    : QObject(parent), m_url(std::move(websocketUrl)), m_options(std::move(options))
{
    // backoff indexes up to size - 1, so the list must hold at least one delay.
    if (m_options.reconnectDelays.isEmpty())
        m_options.reconnectDelays.append(std::chrono::seconds(1));
    m_heartbeatTimer.setInterval(m_options.heartbeatInterval);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
}

// m_alive is cleared first: a suspended connectLoop holds its own copy of the pointer and stops at
// its next check instead of touching members. Signals are cut before abort so that closing starts
// no reconnect.
RealtimeClient::~RealtimeClient()
{
    *m_alive = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

RealtimeChannel* RealtimeClient::channel(QString name)
{
    const QString topic = QStringLiteral("realtime:") + name;
    if (RealtimeChannel* existing = m_channels.value(topic))
        return existing;
    auto* ch = new RealtimeChannel(this, std::move(name));
    m_channels.insert(topic, ch);
    return ch;
}

QList<RealtimeChannel*> RealtimeClient::channels() const
{
    QList<RealtimeChannel*> list;
    for (const auto& ch : m_channels)
        if (ch)
            list.append(ch);
    return list;
}

QCoro::Task<void> RealtimeClient::removeChannel(RealtimeChannel* channel)
{
    // Also turns away a channel that was removed already but still waits for deleteLater. The
    // pointer is dereferenced here, so it must not dangle.
    if (!channel || m_channels.value(channel->topic()) != channel)
        co_return;
    const bool wasJoining = channel->state() == RealtimeChannel::State::Joining;
    channel->m_wanted = false;
    if (m_connected && channel->state() != RealtimeChannel::State::Closed)
        push(channel->topic(), QStringLiteral("phx_leave"), {}, channel->m_joinRef);
    m_channels.remove(channel->topic());
    for (auto it = m_pendingJoins.begin(); it != m_pendingJoins.end();)
        it = it.value() == channel ? m_pendingJoins.erase(it) : std::next(it);
    channel->setState(RealtimeChannel::State::Closed);
    // The pending join was erased above, so no reply can finish it any more; listeners are told
    // here instead.
    if (wasJoining)
        emit channel->joinFinished(false, QStringLiteral("The channel was removed."));
    channel->deleteLater();
    if (m_channels.isEmpty())
        closeSocket(true);
}

QCoro::Task<void> RealtimeClient::removeAllChannels()
{
    for (RealtimeChannel* ch : channels())
        co_await removeChannel(ch);
}

void RealtimeClient::setAccessToken(QString token)
{
    m_accessToken = std::move(token);
    if (m_accessToken.isEmpty() || !m_connected)
        return;
    for (RealtimeChannel* ch : channels())
        if (ch->state() == RealtimeChannel::State::Joined)
            push(ch->topic(), QStringLiteral("access_token"),
                 QJsonObject{{QStringLiteral("access_token"), m_accessToken}}, ch->m_joinRef);
}

// m_wanted must be set before this call, because connectLoop gives up when no channel is wanted.
// If a loop is already running, nothing is sent here: the loop sends the join once the socket is
// open.
void RealtimeClient::requestJoin(RealtimeChannel* channel)
{
    channel->setState(RealtimeChannel::State::Joining);
    if (m_connected)
        sendJoin(channel);
    else if (!m_connecting)
        connectLoop(false);
}

void RealtimeClient::sendJoin(RealtimeChannel* channel)
{
    // One ref serves as ref and join_ref: with the counter at 6, the join carries "7" in both. Its
    // reply is found by that ref in m_pendingJoins, and later leaves and token updates repeat it
    // as join_ref.
    const QString ref = nextRef();
    channel->m_joinRef = ref;
    channel->setState(RealtimeChannel::State::Joining);
    m_pendingJoins.insert(ref, channel);
    push(channel->topic(), QStringLiteral("phx_join"), channel->joinPayload(m_accessToken), ref, ref);
}

bool RealtimeClient::hasWantedChannels() const
{
    return std::any_of(m_channels.begin(), m_channels.end(),
                       [](const auto& ch) { return ch && ch->m_wanted; });
}

// With the default delays of 1, 2, 5 and 10 seconds, attempt 0 waits 1 s and attempt 7 is capped
// at index 3, so 10 s.
std::chrono::milliseconds RealtimeClient::backoff(int attempt) const
{
    return m_options.reconnectDelays.at(std::min<qsizetype>(attempt, m_options.reconnectDelays.size() - 1));
}

void RealtimeClient::resetSocket()
{
    closeSocket();
    m_socket.reset(new QWebSocket());
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeClient::onTextMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &RealtimeClient::onSocketDisconnected);
}

void RealtimeClient::closeSocket(bool graceful)
{
    m_heartbeatTimer.stop();
    if (m_socket) {
        // Cut first, so that the close below does not reach onSocketDisconnected and start a
        // reconnect.
        m_socket->disconnect(this);
        // Released for deleteLater because this can run inside a signal of the same socket
        // (through onSocketDisconnected), where a direct delete would destroy the sender.
        QWebSocket* socket = m_socket.release();
        if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
            // Lets the last frames (a leave) go out before the socket goes.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // Bounds the wait for a peer that never completes the close.
            QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
            socket->close();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    setConnected(false);
}

// Tries until a socket is open or no channel is wanted. The first pass waits only with delayFirst,
// later passes do so with a growing backoff. After each co_await the local alive copy is checked
// before any member is used.
QCoro::Task<void> RealtimeClient::connectLoop(bool delayFirst)
{
    m_connecting = true;
    const auto alive = m_alive;
    bool wait = delayFirst;
    while (true) {
        if (wait) {
            co_await QCoro::sleepFor(backoff(m_attempt++));
            if (!*alive)
                co_return;
        }
        wait = true;
        if (!hasWantedChannels()) {
            m_connecting = false;
            co_return;
        }
        resetSocket();
        QWebSocket* socket = m_socket.get();
        const bool opened = co_await qCoro(socket).open(m_url, std::chrono::seconds(10));
        if (!*alive)
            co_return;
        // closeSocket may have released this socket during the wait, so the pointers are compared
        // before socket is dereferenced.
        if (opened && socket == m_socket.get() && socket->state() == QAbstractSocket::ConnectedState)
            break;
    }
    m_connecting = false;
    m_attempt = 0;
    // A ref left from the old connection would make the first heartbeat declare the new one dead.
    m_pendingHeartbeatRef.clear();
    setConnected(true);
    m_heartbeatTimer.start();
    for (RealtimeChannel* ch : channels())
        if (ch->m_wanted)
            sendJoin(ch);
}

void RealtimeClient::onSocketDisconnected()
{
    // During an attempt connectLoop itself notices the failure and retries.
    if (!m_connecting)
        handleLostConnection();
}

void RealtimeClient::handleLostConnection()
{
    closeSocket();
    // Answers to these joins died with the connection; connectLoop sends new joins under new refs.
    m_pendingJoins.clear();
    for (RealtimeChannel* ch : channels())
        if (ch->m_wanted)
            ch->setState(RealtimeChannel::State::Joining);
    if (hasWantedChannels() && !m_connecting)
        connectLoop(true);
}

void RealtimeClient::sendHeartbeat()
{
    if (!m_connected)
        return;
    // With the default interval, a heartbeat sent at 25 s and still unanswered at 50 s drops the
    // connection.
    if (!m_pendingHeartbeatRef.isEmpty()) {
        // The last heartbeat got no answer: the connection is dead even if the socket says not.
        handleLostConnection();
        return;
    }
    m_pendingHeartbeatRef = push(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
}

void RealtimeClient::scheduleRejoin(RealtimeChannel* channel)
{
    if (!channel->m_wanted)
        return;
    channel->setState(RealtimeChannel::State::Errored);
    // The channel is the timer's context, so deleting it cancels the call. The state is checked
    // again because a reconnect may have sent a join during the delay.
    QTimer::singleShot(backoff(channel->m_rejoinAttempt++), channel, [this, channel] {
        if (channel->m_wanted && m_connected && channel->state() == RealtimeChannel::State::Errored)
            sendJoin(channel);
    });
}

void RealtimeClient::onTextMessage(const QString& text)
{
    const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = msg.value(QStringLiteral("topic")).toString();
    const QString event = msg.value(QStringLiteral("event")).toString();
    const QJsonObject payload = msg.value(QStringLiteral("payload")).toObject();
    const QString ref = msg.value(QStringLiteral("ref")).toString();
    if (event == QLatin1String("phx_reply")) {
        if (!ref.isEmpty() && ref == m_pendingHeartbeatRef) {
            m_pendingHeartbeatRef.clear();
            return;
        }
        // The state that handleJoinReply leaves decides: Joined resets the backoff, anything else
        // schedules another try, which scheduleRejoin skips for a channel no longer wanted.
        if (QPointer<RealtimeChannel> ch = m_pendingJoins.take(ref)) {
            ch->handleJoinReply(payload);
            if (ch && ch->state() == RealtimeChannel::State::Joined)
                ch->m_rejoinAttempt = 0;
            else if (ch)
                scheduleRejoin(ch);
        }
        return;
    }
    RealtimeChannel* ch = m_channels.value(topic);
    if (!ch)
        return;
    if (event == QLatin1String("postgres_changes")) {
        ch->handleChange(payload);
    } else if (event == QLatin1String("system")) {
        if (payload.value(QStringLiteral("status")).toString() == QLatin1String("error"))
            emit ch->subscriptionError(payload.value(QStringLiteral("message")).toString());
    } else if (event == QLatin1String("phx_error") || event == QLatin1String("phx_close")) {
        scheduleRejoin(ch);
    }
}

// Returns the ref used, which sendHeartbeat keeps to recognise the answer. Without a socket
// nothing is sent, yet a ref is still returned.
QString RealtimeClient::push(const QString& topic, const QString& event, const QJsonObject& payload,
                             const QString& joinRef, QString ref)
{
    if (ref.isEmpty())
        ref = nextRef();
    const QJsonObject msg{
        {QStringLiteral("topic"), topic},
        {QStringLiteral("event"), event},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("ref"), ref},
        {QStringLiteral("join_ref"), joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef)}};
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    return ref;
}

QString RealtimeClient::nextRef()
{
    return QString::number(++m_refCounter);
}

void RealtimeClient::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}
