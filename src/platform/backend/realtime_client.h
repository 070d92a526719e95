#pragma once

#include "platform/backend/realtime_channel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QWebSocket;

// The realtime connection of the backend client: one websocket (Phoenix protocol, JSON
// frames, vsn 1.0.0) shared by all channels. Connects when the first channel subscribes,
// sends a heartbeat every heartbeatInterval and takes a heartbeat left unanswered until the
// next one as a dead connection; reconnects after reconnectDelays (the last one repeats) and
// joins every channel again with the current access token. Disconnects when the last channel
// is removed.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds heartbeatInterval{25000};
        QList<std::chrono::milliseconds> reconnectDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                         std::chrono::seconds(5), std::chrono::seconds(10)};
    };

    // websocketUrl: ws(s)://host/realtime/v1/websocket?apikey=...&vsn=1.0.0
    RealtimeClient(QUrl websocketUrl, Options options, QObject* parent = nullptr);
    ~RealtimeClient() override;

    // The channel of that name (the existing one while it has not been removed).
    RealtimeChannel* channel(QString name);
    // Leaves the channel and deletes it. The pointer is invalid afterwards.
    QCoro::Task<void> removeChannel(RealtimeChannel* channel);
    QCoro::Task<void> removeAllChannels();
    QList<RealtimeChannel*> channels() const;

    // The user's token for joins (empty: the key's role). Sent at once to every joined channel.
    void setAccessToken(QString token);
    QString accessToken() const { return m_accessToken; }

    bool isConnected() const { return m_connected; }

signals:
    void connectedChanged(bool connected);

private:
    friend class RealtimeChannel;

    void requestJoin(RealtimeChannel* channel);
    void sendJoin(RealtimeChannel* channel);
    void scheduleRejoin(RealtimeChannel* channel);
    bool hasWantedChannels() const;
    std::chrono::milliseconds backoff(int attempt) const;
    QCoro::Task<void> connectLoop(bool delayFirst);
    void resetSocket();
    void closeSocket(bool graceful = false);
    void onSocketDisconnected();
    void handleLostConnection();
    void onTextMessage(const QString& text);
    void sendHeartbeat();
    QString push(const QString& topic, const QString& event, const QJsonObject& payload,
                 const QString& joinRef = {}, QString ref = {});
    QString nextRef();
    void setConnected(bool connected);

    QUrl m_url;
    Options m_options;
    std::unique_ptr<QWebSocket> m_socket;
    QHash<QString, QPointer<RealtimeChannel>> m_channels;     // by topic
    QHash<QString, QPointer<RealtimeChannel>> m_pendingJoins; // by ref of the phx_join
    QString m_accessToken;
    QTimer m_heartbeatTimer;
    QString m_pendingHeartbeatRef;
    qint64 m_refCounter = 0;
    bool m_connected = false;
    bool m_connecting = false;
    int m_attempt = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
