#pragma once

#include "caller.h"
#include "phoenix_frame.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSqlDriver>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <memory>

class Database;
class KeyRing;
class QWebSocket;
class SchemaCache;
struct ServerConfig;
struct TableInfo;

// /realtime/v1/websocket: Phoenix channels (serializer 1.0.0 or 2.0.0) with postgres_changes. Row changes
// come from triggers through LISTEN/NOTIFY; each is sent to the subscriptions whose table,
// event and filter match, and only to subscribers whose row rules let them read the row.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    RealtimeService(Database& db, const SchemaCache& schema, const KeyRing& keys, const ServerConfig& config,
                    QObject* parent = nullptr);
    ~RealtimeService() override;

    bool start(QString* error);
    void accept(std::unique_ptr<QWebSocket> socket);

    // Test switches for sockets that joined a topic containing `match`:
    // "drop_heartbeats", "clear", "disconnect", "channel_error". Returns how many were hit.
    int applyFault(const QString& match, const QString& action);

private:
    struct FilterTerm {
        QString column;
        QString op;
        QStringList values;
    };
    struct Subscription {
        qint64 id = 0;
        QString event;
        QString schema;
        QString table;
        QString filter;
        QList<FilterTerm> terms;
        bool valid = true;
    };
    struct Channel {
        QString topic;
        QString joinRef;
        Caller caller;
        QList<Subscription> subscriptions;
    };
    struct Client {
        QWebSocket* socket = nullptr;
        PhoenixVsn vsn = PhoenixVsn::V1;
        Caller keyCaller;
        std::map<QString, Channel> channels;
        QHostAddress peer;
        qint64 lastSeen = 0; // any frame from the client, heartbeats included
    };

    void checkListener();
    void onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);
    void onMessage(Client& client, const QString& text);
    void join(Client& client, const QJsonObject& message);
    void leave(Client& client, const QJsonObject& message);
    void accessToken(Client& client, const QJsonObject& message);
    void send(Client& client, const QString& topic, const QString& event, const QJsonObject& payload,
              const QJsonValue& ref = QJsonValue::Null, const QJsonValue& joinRef = QJsonValue::Null);
    void reply(Client& client, const QJsonObject& message, const QString& status,
               const QJsonObject& response);
    std::optional<Subscription> parseSubscription(const QJsonObject& change, QString* problem) const;
    bool dropsHeartbeats(const Client& client) const;
    void deliver(qint64 changeId);
    bool matches(const Subscription& s, const QString& table, const QString& type,
                 const QJsonObject& record) const;
    // Whether the caller could read the row as `record` shows it, by `rule` (readRule's, for the
    // caller's role) and the table's SELECT privilege.
    bool visible(const Caller& caller, const TableInfo& table, const QJsonObject& record,
                 const QString& rule);
    // The SQL condition under which `role` reads a row of the table; empty: never.
    QString readRule(const TableInfo& table, DbRole role);
    void closeIdle();
    void refuse(QWebSocket* socket, const QString& reason);
    // Whether the row (`judged`: the new row, or a deleted row as it was) is visible to each set of
    // claims (compact JSON) of the subscriptions that `record` matches.
    QHash<QString, bool> visibleTo(const TableInfo& table, const QString& type, const QJsonObject& record,
                                   const QJsonObject& judged);

    Database& m_db;
    const SchemaCache& m_schema;
    const KeyRing& m_keys;
    std::unique_ptr<Database> m_listener;
    std::map<QWebSocket*, Client> m_clients;
    QStringList m_heartbeatDrops;
    QTimer m_cleanup;
    QTimer m_listenerCheck;
    QTimer m_idleCheck;
    QElapsedTimer m_clock;
    int m_maxSockets;
    int m_maxPerAddress;
    int m_idleTimeoutMs;
    qint64 m_maxMessageBytes;
    qint64 m_lastChangeId = 0;
    QSet<qint64> m_caughtUp; // delivered on reconnecting; their late notifications are skipped
    QThreadPool m_checks;    // visibility checks of one change, side by side
};
