#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class RealtimeClient;

enum class PostgresChangeEvent { All, Insert, Update, Delete };

// One row change delivered by a channel.
struct PostgresChangePayload {
    PostgresChangeEvent type = PostgresChangeEvent::All; // Insert, Update or Delete
    QString schema;
    QString table;
    QString commitTimestamp;
    QJsonObject record;    // absent for Delete
    QJsonObject oldRecord; // primary key only, unless the table keeps full old rows
    QJsonValue errors;     // non-null: the record may be incomplete; reload
};

// A realtime channel of row changes (client.channel("org-data-...")). Add the subscriptions,
// then subscribe(); the channel stays joined, and joins again after a lost connection, until
// client.removeChannel(channel). Callbacks run on the thread of the client (the UI thread).
// A subscription with a filter receives no DELETE (the service cannot filter deletes).
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    Q_ENUM(State)
    using Callback = std::function<void(const PostgresChangePayload&)>;

    QString name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    State state() const { return m_state; }

    // filter: "<column>=<op>.<value>" such as "organization_id=eq.<id>", empty for all rows.
    // Only before subscribe(); later calls are ignored.
    RealtimeChannel& onPostgresChanges(PostgresChangeEvent event, QString schema, QString table,
                                       QString filter, Callback callback);

    // Joins (connecting the socket when needed) and completes when the service accepted the
    // join. Throws BackendError (service "realtime") when it refused it or gave no answer
    // within timeout; the channel then keeps trying with each new connection.
    QCoro::Task<void> subscribe(std::chrono::milliseconds timeout = std::chrono::seconds(10));

signals:
    void stateChanged(RealtimeChannel::State state);
    // The join was refused (reason as the service gave it) or the subscriptions failed.
    void subscriptionError(const QString& reason);
    // Internal: the answer to a join (ok, or the reason of the refusal).
    void joinFinished(bool ok, const QString& reason);

private:
    friend class RealtimeClient;
    RealtimeChannel(RealtimeClient* client, QString name);

    struct Subscription {
        PostgresChangeEvent event;
        QString schema;
        QString table;
        QString filter;
        Callback callback;
    };

    QJsonObject joinPayload(const QString& accessToken) const;
    void setState(State s);
    void handleJoinReply(const QJsonObject& payload);
    void handleChange(const QJsonObject& payload);
    bool matches(const Subscription& s, const PostgresChangePayload& p) const;

    RealtimeClient* m_client;
    QString m_name;
    State m_state = State::Closed;
    bool m_wanted = false; // subscribe() was called and the channel was not removed
    int m_rejoinAttempt = 0;
    QList<Subscription> m_subscriptions;
    QHash<qint64, int> m_idToSubscription; // server ids from the join reply
    QString m_joinRef;
};
