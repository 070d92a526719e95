/*
 * Carries the subscriptions of one channel from registration to the delivery of database changes.
 * onPostgresChanges collects them, joinPayload describes them to the service, and handleJoinReply
 * maps the ids of the reply to positions in m_subscriptions, through which handleChange finds the
 * callbacks. The list must keep its order once a join is sent, since the map holds positions. The
 * joinFinished signal connects the reply with the subscribe calls waiting for it.
 */
#include "platform/backend/realtime_channel.h"

#include "platform/backend/backend_error.h"
#include "platform/backend/realtime_client.h"

#include <QJsonArray>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace {

QString eventText(PostgresChangeEvent e)
{
    switch (e) {
    case PostgresChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case PostgresChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case PostgresChangeEvent::Delete:
        return QStringLiteral("DELETE");
    case PostgresChangeEvent::All:
        break;
    }
    return QStringLiteral("*");
}

PostgresChangeEvent eventFromText(const QString& text)
{
    if (text == QLatin1String("INSERT"))
        return PostgresChangeEvent::Insert;
    if (text == QLatin1String("UPDATE"))
        return PostgresChangeEvent::Update;
    if (text == QLatin1String("DELETE"))
        return PostgresChangeEvent::Delete;
    // Unknown text ends up as All, which no single change can have; handleChange uses that to drop
    // the message.
    return PostgresChangeEvent::All;
}

} // namespace

// The client is also the QObject parent, so it deletes its remaining channels when it is
// destroyed.
RealtimeChannel::RealtimeChannel(RealtimeClient* client, QString name)
    : QObject(client), m_client(client), m_name(std::move(name))
{
}

RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangeEvent event, QString schema, QString table,
                                                    QString filter, Callback callback)
{
    // Once subscribe has set m_wanted, a further registration is ignored without an error, so all
    // of them must come before it.
    if (!m_wanted)
        m_subscriptions.append(
            {event, std::move(schema), std::move(table), std::move(filter), std::move(callback)});
    return *this;
}

QJsonObject RealtimeChannel::joinPayload(const QString& accessToken) const
{
    // Filled in list order, which handleJoinReply relies on when it has to match a binding by
    // position.
    QJsonArray changes;
    for (const Subscription& s : m_subscriptions) {
        QJsonObject c{{QStringLiteral("event"), eventText(s.event)},
                      {QStringLiteral("schema"), s.schema},
                      {QStringLiteral("table"), s.table}};
        if (!s.filter.isEmpty())
            c.insert(QStringLiteral("filter"), s.filter);
        changes.append(c);
    }
    const QJsonObject config{{QStringLiteral("broadcast"),
                              QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
                             {QStringLiteral("presence"), QJsonObject{{QStringLiteral("enabled"), false},
                                                                      {QStringLiteral("key"), QString()}}},
                             {QStringLiteral("postgres_changes"), changes},
                             {QStringLiteral("private"), false}};
    QJsonObject payload{{QStringLiteral("config"), config}};
    if (!accessToken.isEmpty())
        payload.insert(QStringLiteral("access_token"), accessToken);
    return payload;
}

QCoro::Task<void> RealtimeChannel::subscribe(std::chrono::milliseconds timeout)
{
    m_wanted = true;
    if (m_state == State::Joined)
        co_return;
    // The channel can be deleted while the coroutine waits. The guarded pointer turns null then,
    // and members must not be touched after the wait until it has been checked.
    QPointer<RealtimeChannel> self(this);
    // A second caller during a join sends no new request; it waits for the same joinFinished
    // signal.
    if (m_state != State::Joining)
        m_client->requestJoin(this);
    const auto result = co_await qCoro(this, &RealtimeChannel::joinFinished, timeout);
    // Tested before the result, so that a removed channel is not reported as a timeout.
    if (!self)
        throw BackendError(0, QStringLiteral("realtime"), QStringLiteral("channel_removed"),
                           QStringLiteral("The channel was removed before it joined."));
    // A timeout leaves m_state and m_wanted as they are, so a late reply can still bring the
    // channel to Joined.
    if (!result)
        throw BackendError(0, QStringLiteral("realtime"), QStringLiteral("join_timeout"),
                           QStringLiteral("The realtime service did not answer the join in time."));
    const auto& [ok, reason] = *result;
    if (!ok)
        throw BackendError(0, QStringLiteral("realtime"), QStringLiteral("join_refused"), reason);
}

void RealtimeChannel::setState(State s)
{
    if (m_state == s)
        return;
    // Assigned before the signal, so a slot that asks for the state sees the new one.
    m_state = s;
    emit stateChanged(s);
}

void RealtimeChannel::handleJoinReply(const QJsonObject& payload)
{
    const QJsonObject response = payload.value(QStringLiteral("response")).toObject();
    // A reply without a status counts as refused too.
    if (payload.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        const QString reason =
            response.value(QStringLiteral("reason")).toString(QStringLiteral("join refused"));
        // The state changes before joinFinished resumes a waiting subscribe, so a caller that
        // tries again at once finds Errored and requests a new join.
        setState(State::Errored);
        emit subscriptionError(reason);
        emit joinFinished(false, reason);
        return;
    }
    // Ids belong to one join; those of an earlier one must not lead to callbacks after a rejoin.
    m_idToSubscription.clear();
    const QJsonArray bindings = response.value(QStringLiteral("postgres_changes")).toArray();
    for (int i = 0; i < bindings.size(); ++i) {
        const QJsonObject b = bindings.at(i).toObject();
        int match = -1;
        for (int k = 0; k < m_subscriptions.size() && match < 0; ++k) {
            const Subscription& s = m_subscriptions.at(k);
            // A binding without a filter reads as empty text and so equals an unfiltered
            // subscription. Positions already taken are passed over: of two identical
            // subscriptions the first binding gets 0 and the second gets 1.
            if (eventText(s.event) == b.value(QStringLiteral("event")).toString() &&
                s.schema == b.value(QStringLiteral("schema")).toString() &&
                s.table == b.value(QStringLiteral("table")).toString() &&
                s.filter == b.value(QStringLiteral("filter")).toString() &&
                !m_idToSubscription.values().contains(k))
                match = k;
        }
        if (match < 0 && i < m_subscriptions.size())
            match = i; // the service answers in the order of the join
        if (match >= 0)
            m_idToSubscription.insert(b.value(QStringLiteral("id")).toVariant().toLongLong(), match);
    }
    // The id map is complete before Joined is announced, so slots reacting to either signal find
    // both in place.
    setState(State::Joined);
    emit joinFinished(true, QString());
}

// The row filter is not compared here; applying it is left to the service.
bool RealtimeChannel::matches(const Subscription& s, const PostgresChangePayload& p) const
{
    return (s.event == PostgresChangeEvent::All || s.event == p.type) &&
           (s.schema == QLatin1String("*") || s.schema == p.schema) &&
           (s.table == QLatin1String("*") || s.table == p.table);
}

void RealtimeChannel::handleChange(const QJsonObject& payload)
{
    const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
    PostgresChangePayload p;
    p.type = eventFromText(data.value(QStringLiteral("type")).toString());
    p.schema = data.value(QStringLiteral("schema")).toString();
    p.table = data.value(QStringLiteral("table")).toString();
    p.commitTimestamp = data.value(QStringLiteral("commit_timestamp")).toString();
    p.record = data.value(QStringLiteral("record")).toObject();
    p.oldRecord = data.value(QStringLiteral("old_record")).toObject();
    p.errors = data.value(QStringLiteral("errors"));
    if (p.type == PostgresChangeEvent::All)
        return;
    QList<int> targets;
    // Only a missing "ids" member selects all subscriptions; an empty array selects none.
    if (!payload.contains(QStringLiteral("ids"))) {
        // A service that does not number the subscriptions: every one of this table.
        for (int k = 0; k < m_subscriptions.size(); ++k)
            targets.append(k);
    }
    // Two ids may lead to the same position; each position is taken once, so a callback runs once
    // per change.
    for (const QJsonValue& id : payload.value(QStringLiteral("ids")).toArray()) {
        const auto it = m_idToSubscription.constFind(id.toVariant().toLongLong());
        // Ids the join reply did not give belong to no subscription of this channel.
        if (it != m_idToSubscription.constEnd() && !targets.contains(*it))
            targets.append(*it);
    }
    const QList<Subscription> subscriptions = m_subscriptions; // a callback may remove the channel
    for (int index : targets) {
        const Subscription& s = subscriptions.at(index);
        // Checked for targets found by id as well: a binding matched only by position could
        // otherwise bring an update to an Insert subscription.
        if (matches(s, p) && s.callback)
            s.callback(p);
    }
}
