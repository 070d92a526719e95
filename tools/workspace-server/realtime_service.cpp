/*
 * Sends committed database changes to WebSocket clients that speak the Phoenix channel protocol.
 * Two flows meet in m_clients: accept() and onMessage() fill it with sockets, channels and
 * subscriptions, while a notification carrying a change id leads through onNotification() to
 * deliver(), which loads the change, filters it with matches() and asks visibleTo() who may read
 * it. start() must succeed before changes arrive, and checkListener() later repairs a lost LISTEN.
 * Timers and socket handlers run on this object's thread; visible() alone runs on pool threads and
 * does not touch m_clients, which therefore has no lock.
 */
#include "realtime_service.h"

#include "database.h"
#include "phoenix_frame.h"
#include "schema_cache.h"
#include "server_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QUrlQuery>
#include <QWebSocket>

#include <vector>

namespace {

// Used for the LISTEN and for the name test in onNotification(); it has to be the name under which
// the database announces changes.
const QString kChannel = QStringLiteral("realtime_changes");

// Gives a column value as text for comparison with filter text. Whole numbers lose their decimal
// part (42.0 gives "42"); others get 17 digits, enough to read the same double back, so 0.1 gives
// "0.10000000000000001" and still equals a filter value of "0.1" in compareValues().
QString jsonText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        return d == static_cast<double>(static_cast<qint64>(d)) ? QString::number(static_cast<qint64>(d))
                                                                : QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QString::fromUtf8(
            QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray()))
                .toJson(QJsonDocument::Compact));
    }
}

// Returns a negative, zero or positive number. When both sides parse as numbers they are compared
// as such, so "10" comes after "9" and "1.0" equals "1"; otherwise both are compared as text, case
// included, which also puts ISO timestamps of one format in order of time.
int compareValues(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x < y ? -1 : (x > y ? 1 : 0);
    return a.compare(b);
}

// Splits at commas outside parentheses, so that the list of an `in` filter stays whole:
// "status=in.(a,b),floor=gt.2" gives "status=in.(a,b)" and "floor=gt.2". Empty text gives no
// terms, which means an unfiltered subscription.
QStringList splitFilters(const QString& text)
{
    QStringList out;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            out.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A trailing comma adds no term, but an empty term between two commas is kept and later makes
    // the subscription invalid.
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// A channel whose access token ran out hears nothing until the client sends a fresh one.
bool tokenExpired(const Caller& caller)
{
    const QJsonValue exp = caller.claims.value(QStringLiteral("exp"));
    // Claims without a numeric exp do not run out. The second that exp names already counts as
    // expired.
    return exp.isDouble() && exp.toInteger() <= nowSeconds();
}

} // namespace

// Sets up the timers and the pool but starts no timer; start() does that once the LISTEN stands.
// The listener has a connection of its own because a LISTEN belongs to the connection that made
// it.
RealtimeService::RealtimeService(Database& db, const SchemaCache& schema, const KeyRing& keys,
                                 const ServerConfig& config, QObject* parent)
    : QObject(parent), m_db(db), m_schema(schema), m_keys(keys),
      m_listener(std::make_unique<Database>(config, QStringLiteral("realtime-listener"))),
      m_maxSockets(config.websocketCap()), m_maxPerAddress(config.maxWebsocketsPerAddress),
      m_idleTimeoutMs(config.realtimeIdleTimeoutMs), m_maxMessageBytes(config.maxWebsocketMessageBytes)
{
    m_clock.start();
    // A quarter of the timeout, held between 50 ms and 5 s: 60000 would give 15000 and is cut to
    // 5000, while 1000 gives 250. The interval is roughly how far an idle client can outlive its
    // timeout.
    m_idleCheck.setInterval(qBound(50, m_idleTimeoutMs / 4, 5000));
    connect(&m_idleCheck, &QTimer::timeout, this, &RealtimeService::closeIdle);
    m_checks.setMaxThreadCount(4);
    m_checks.setExpiryTimeout(-1); // each thread keeps its database connection
    // Changes are read once per server process when announced; old ones are dropped.
    m_cleanup.setInterval(30000);
    // The two minutes also bound what checkListener() can send after an outage, since it reads the
    // same table.
    connect(&m_cleanup, &QTimer::timeout, this, [this] {
        m_db.exec(QStringLiteral(
            "DELETE FROM internal.realtime_changes WHERE commit_timestamp < now() - interval '2 minutes'"));
    });
    // A database restart ends the LISTEN silently: probe the listener and listen again.
    m_listenerCheck.setInterval(1000);
    connect(&m_listenerCheck, &QTimer::timeout, this, &RealtimeService::checkListener);
}

RealtimeService::~RealtimeService()
{
    for (auto& [socket, client] : m_clients) {
        // Without this, a socket closing during its deletion would call the `disconnected`
        // handler, which erases from m_clients.
        socket->disconnect(this);
        socket->deleteLater();
    }
}

// Opens the listener, subscribes and starts the timers. On failure it returns false with the
// timers still stopped; the reason is in `error`, which must not be null.
bool RealtimeService::start(QString* error)
{
    if (!m_listener->open(error))
        return false;
    QSqlDriver* driver = m_listener->handle().driver();
    connect(driver, &QSqlDriver::notification, this, &RealtimeService::onNotification);
    if (!driver->subscribeToNotification(kChannel)) {
        *error = QStringLiteral("cannot LISTEN on %1").arg(kChannel);
        return false;
    }
    // Read after the LISTEN, so that a change committed in between is announced rather than lost.
    // Starting from the newest id keeps the first repair in checkListener() from sending every row
    // still in the table.
    m_lastChangeId = m_db.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM internal.realtime_changes"))
                         .value()
                         .toLongLong();
    m_cleanup.start();
    m_listenerCheck.start();
    m_idleCheck.start();
    return true;
}

void RealtimeService::checkListener()
{
    if (!m_listener->exec(QStringLiteral("SELECT 1")).ok)
        return; // the database is still away; the next probe connects again
    QSqlDriver* driver = m_listener->handle().driver();
    // Still subscribed is the usual case and ends here. A subscription that fails is tried again
    // on the next tick, with m_lastChangeId unchanged.
    if (driver->subscribedToNotifications().contains(kChannel) || !driver->subscribeToNotification(kChannel))
        return;
    // Listening again on a new connection: send what was committed since the last change seen.
    const SqlResult missed =
        m_db.exec(QStringLiteral("SELECT id FROM internal.realtime_changes WHERE id > ?::bigint ORDER BY id"),
                  {QString::number(m_lastChangeId)});
    // The LISTEN is already active when the query runs, so a change committed between the two is
    // both found here and announced. Its id is noted so that onNotification() skips it: with 40 as
    // the last id and rows 41 and 42 found, a later notice for 42 is not delivered twice. Ids left
    // from an earlier repair are dropped.
    m_caughtUp.clear();
    for (const QVariantList& row : missed.rows) {
        const qint64 id = row.value(0).toLongLong();
        m_caughtUp.insert(id);
        deliver(id);
    }
}

// Takes over a new socket: checks path, key and serializer version, applies the caps, then
// registers the client and its handlers. A socket that fails is closed with code 1008 and does not
// enter m_clients, so it does not count towards the caps.
void RealtimeService::accept(std::unique_ptr<QWebSocket> owned)
{
    // The unique_ptr gives up ownership here; from now on each way out must end in deleteLater(),
    // at once or through the `disconnected` handler.
    QWebSocket* socket = owned.release();
    const QUrl url = socket->requestUrl();
    const QUrlQuery query(url);
    const QString apikey = query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded);
    const CallerResult who = m_keys.resolve(apikey, QString());
    const auto vsn = phoenixVsn(query.queryItemValue(QStringLiteral("vsn"), QUrl::FullyDecoded));
    if (url.path() != QLatin1String("/realtime/v1/websocket") || !who.ok() || !vsn) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                      !who.ok() ? QStringLiteral("Invalid API key")
                                : (vsn ? QStringLiteral("Not found")
                                       : QStringLiteral("Unsupported serializer version")));
        socket->deleteLater();
        return;
    }
    // A message over the cap closes the socket (1009) as soon as its frame header announces it,
    // before its payload is read.
    socket->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageBytes));
    const QHostAddress peer = socket->peerAddress();
    if (int(m_clients.size()) >= m_maxSockets)
        return refuse(socket, QStringLiteral("Too many connections"));
    // Counted over the live clients each time, so there is no separate counter to keep in step
    // when sockets go away.
    const auto fromPeer = std::count_if(m_clients.begin(), m_clients.end(),
                                        [&](const auto& entry) { return entry.second.peer.isEqual(peer); });
    if (fromPeer >= m_maxPerAddress)
        return refuse(socket, QStringLiteral("Too many connections from this address"));
    // The caller found from the API key is kept as keyCaller and serves every channel that joins
    // without a user token of its own.
    m_clients[socket] = Client{socket, *vsn, who.caller, {}, peer, m_clock.elapsed()};
    // The handlers capture the socket and look the client up each time, because closeIdle()
    // removes the entry while the socket still lives; a kept reference would dangle. Activity is
    // noted per frame, so a long message arriving in pieces keeps its client from looking idle.
    auto seen = [this, socket] {
        auto it = m_clients.find(socket);
        if (it != m_clients.end())
            it->second.lastSeen = m_clock.elapsed();
    };
    connect(socket, &QWebSocket::binaryFrameReceived, this, seen);
    connect(socket, &QWebSocket::textFrameReceived, this, seen);
    connect(socket, &QWebSocket::pong, this, seen);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        auto it = m_clients.find(socket);
        if (it != m_clients.end())
            onMessage(it->second, text);
    });
    // Erasing by key does nothing when closeIdle() has already removed the entry, so both ways of
    // closing may end here.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_clients.erase(socket);
        socket->deleteLater();
    });
}

void RealtimeService::refuse(QWebSocket* socket, const QString& reason)
{
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    socket->deleteLater();
}

void RealtimeService::closeIdle()
{
    // A client that stopped sending (heartbeats included) is gone or stalled: its socket would
    // hold a connection for good. A peer that does not answer the close is cut off.
    const qint64 now = m_clock.elapsed();
    // Collected first, because erasing from m_clients inside the loop would invalidate its
    // iterator.
    QList<QWebSocket*> idle;
    for (const auto& [socket, client] : m_clients) {
        if (now - client.lastSeen > m_idleTimeoutMs)
            idle.append(socket);
    }
    for (QWebSocket* socket : idle) {
        m_clients.erase(socket);
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Idle timeout"));
        // The socket is the timer's context object, so if it is deleted within the second, the
        // lambda is not run.
        QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
    }
}

void RealtimeService::send(Client& client, const QString& topic, const QString& event,
                           const QJsonObject& payload, const QJsonValue& ref, const QJsonValue& joinRef)
{
    // PhoenixMessage begins with joinRef and then ref, the reverse of this function's parameters;
    // swapped, they would still compile.
    client.socket->sendTextMessage(
        encodePhoenix(client.vsn, PhoenixMessage{joinRef, ref, topic, event, payload}));
}

// Answers a request by repeating its topic, ref and join_ref, from which the client knows which
// request is meant.
void RealtimeService::reply(Client& client, const QJsonObject& message, const QString& status,
                            const QJsonObject& response)
{
    send(client, message.value(QStringLiteral("topic")).toString(), QStringLiteral("phx_reply"),
         QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("response"), response}},
         message.value(QStringLiteral("ref")), message.value(QStringLiteral("join_ref")));
}

// Fault switch set by applyFault(): true when a joined topic contains one of the stored texts. A
// client without channels still gets its heartbeat replies.
bool RealtimeService::dropsHeartbeats(const Client& client) const
{
    for (const auto& [topic, channel] : client.channels) {
        for (const QString& match : m_heartbeatDrops) {
            if (topic.contains(match))
                return true;
        }
    }
    return false;
}

// Handles one text message. The order matters: heartbeats use the topic "phoenix", which is no
// channel, and a join comes before its channel exists, so both are handled ahead of the lookup.
// leave() and accessToken() rely on that lookup, because they index client.channels and would
// otherwise create an empty entry.
void RealtimeService::onMessage(Client& client, const QString& text)
{
    const auto decoded = decodePhoenix(client.vsn, text);
    // Text that is no frame gets no answer, as there is no ref to answer to; the socket stays
    // open.
    if (!decoded)
        return;
    const QJsonObject message = decoded->toObject();
    const QString topic = message.value(QStringLiteral("topic")).toString();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        if (!dropsHeartbeats(client))
            reply(client, message, QStringLiteral("ok"), {});
        return;
    }
    if (event == QLatin1String("phx_join"))
        return join(client, message);
    if (client.channels.find(topic) == client.channels.end())
        return reply(client, message, QStringLiteral("error"),
                     {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
    if (event == QLatin1String("phx_leave"))
        return leave(client, message);
    if (event == QLatin1String("access_token"))
        return accessToken(client, message);
}

// Has three outcomes. Nothing is returned when event, schema or table is unusable, and the whole
// join then fails. A subscription with `valid` false, and a text in `problem`, stands for one that
// is well formed but cannot be served: the join succeeds and the client is told afterwards.
// Otherwise the subscription is ready for matches().
std::optional<RealtimeService::Subscription> RealtimeService::parseSubscription(const QJsonObject& change,
                                                                                QString* problem) const
{
    Subscription s;
    s.event = change.value(QStringLiteral("event")).toString();
    s.schema = change.value(QStringLiteral("schema")).toString();
    s.table = change.value(QStringLiteral("table")).toString();
    s.filter = change.value(QStringLiteral("filter")).toString();
    static const QStringList events{QStringLiteral("*"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE")};
    if (!events.contains(s.event) || s.schema.isEmpty() || s.table.isEmpty()) {
        *problem = QStringLiteral("unable to parse, expected an array of maps");
        return std::nullopt;
    }
    const QString params = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("event"), s.event},
                                                                       {QStringLiteral("schema"), s.schema},
                                                                       {QStringLiteral("table"), s.table},
                                                                       {QStringLiteral("filter"), s.filter}})
                                                 .toJson(QJsonDocument::Compact));
    // The id comes from the parameters alone, so two equal subscriptions share one id and
    // deliver() lists it once. The remainder keeps it between 0 and 134217727.
    s.id = static_cast<qint64>(qHash(params) % 134217728u);
    // For table "*" there is no single table, so the pointer stays null and filter columns are not
    // checked.
    const TableInfo* table = s.table == QLatin1String("*") ? nullptr : m_schema.table(s.table);
    const bool known = (s.schema == QLatin1String("public") || s.schema == QLatin1String("*")) &&
                       (s.table == QLatin1String("*") || (table && table->realtime));
    for (const QString& term : splitFilters(s.filter)) {
        const qsizetype eq = term.indexOf(QLatin1Char('='));
        // The first dot after the equals sign ends the operator, and later dots belong to the
        // value: "price=gte.1.5" gives column "price", operator "gte" and value "1.5". Without an
        // equals sign or a dot the operator is empty and the term fails the test below.
        const qsizetype dot = term.indexOf(QLatin1Char('.'), eq + 1);
        FilterTerm f{
            term.left(eq).trimmed(), eq < 0 || dot < 0 ? QString() : term.mid(eq + 1, dot - eq - 1), {}};
        QString value = dot < 0 ? QString() : term.mid(dot + 1);
        static const QStringList ops{QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("lt"),
                                     QStringLiteral("lte"), QStringLiteral("gt"),  QStringLiteral("gte"),
                                     QStringLiteral("in")};
        if (!ops.contains(f.op) || (table && !table->column(f.column))) {
            s.valid = false;
            continue;
        }
        if (f.op == QLatin1String("in"))
            f.values = value.mid(1, value.size() - 2).split(QLatin1Char(','));
        else
            f.values = {value};
        s.terms.append(f);
    }
    s.valid = s.valid && known;
    if (!s.valid)
        *problem =
            QStringLiteral(
                "Unable to subscribe to changes with given parameters. Please check Realtime is enabled "
                "for the given connect parameters: [event: %1, schema: %2, table: %3, filters: [%4]]")
                .arg(s.event, s.schema, s.table, s.filter);
    return s;
}

// Opens a channel, or replaces the one already joined under the same topic. The channel is built
// aside and stored after everything has been accepted, so a refused join leaves an earlier channel
// as it was.
void RealtimeService::join(Client& client, const QJsonObject& message)
{
    const QString topic = message.value(QStringLiteral("topic")).toString();
    const QJsonObject payload = message.value(QStringLiteral("payload")).toObject();
    // "realtime:" has 9 characters and at least one must follow. The rest is the channel's name,
    // so "realtime:room" is reported as "room" below.
    if (!topic.startsWith(QLatin1String("realtime:")) || topic.size() <= 9)
        return reply(client, message, QStringLiteral("error"),
                     {{QStringLiteral("reason"), QStringLiteral("Invalid topic")}});
    Channel channel{topic, message.value(QStringLiteral("join_ref")).toString(), client.keyCaller, {}};
    const QString token = payload.value(QStringLiteral("access_token")).toString();
    // An empty token, or one that begins with "sb_", is not resolved as a user token; the channel
    // then keeps the caller of the socket's API key.
    if (!token.isEmpty() && !token.startsWith(QLatin1String("sb_"))) {
        const CallerResult who = m_keys.resolveToken(token);
        if (who.error == CallerError::ExpiredJwt)
            return reply(client, message, QStringLiteral("error"),
                         {{QStringLiteral("reason"),
                           QStringLiteral("InvalidJWTExpiration: Token has expired %1 seconds ago")
                               .arg(who.expiredBySeconds)}});
        if (!who.ok())
            return reply(client, message, QStringLiteral("error"),
                         {{QStringLiteral("reason"), QStringLiteral("Unauthorized: invalid token")}});
        channel.caller = who.caller;
    }
    const QJsonValue changes =
        payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("postgres_changes"));
    // An absent or null list is allowed and gives a channel without subscriptions; another value
    // that is no array is an error.
    if (!changes.isUndefined() && !changes.isNull() && !changes.isArray())
        return reply(
            client, message, QStringLiteral("error"),
            {{QStringLiteral("reason"), QStringLiteral("unable to parse, expected an array of maps")}});
    QJsonArray ids;
    QString problem;
    for (const QJsonValue& change : changes.toArray()) {
        auto sub = change.isObject() ? parseSubscription(change.toObject(), &problem) : std::nullopt;
        if (!sub)
            return reply(
                client, message, QStringLiteral("error"),
                {{QStringLiteral("reason"), QStringLiteral("unable to parse, expected an array of maps")}});
        QJsonObject entry{{QStringLiteral("id"), sub->id},
                          {QStringLiteral("event"), sub->event},
                          {QStringLiteral("schema"), sub->schema},
                          {QStringLiteral("table"), sub->table}};
        if (!sub->filter.isEmpty())
            entry.insert(QStringLiteral("filter"), sub->filter);
        ids.append(entry);
        channel.subscriptions.append(*sub);
    }
    client.channels[topic] = channel;
    // The ids go out before any change can, since the client matches the `ids` of later
    // postgres_changes messages against this list.
    reply(client, message, QStringLiteral("ok"), {{QStringLiteral("postgres_changes"), ids}});
    if (ids.isEmpty())
        return;
    const QString name = topic.mid(9);
    // One status message covers all subscriptions. `problem` is written by invalid ones and not
    // reset by valid ones, so a single bad subscription reports an error, with the text of the
    // last bad one, while the valid ones still receive changes.
    send(client, topic, QStringLiteral("system"),
         problem.isEmpty()
             ? QJsonObject{{QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                           {QStringLiteral("status"), QStringLiteral("ok")},
                           {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                           {QStringLiteral("channel"), name}}
             : QJsonObject{{QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                           {QStringLiteral("status"), QStringLiteral("error")},
                           {QStringLiteral("message"), problem},
                           {QStringLiteral("channel"), name}});
}

void RealtimeService::leave(Client& client, const QJsonObject& message)
{
    const QString topic = message.value(QStringLiteral("topic")).toString();
    // Copied before the erase below, because phx_close still has to carry it.
    const QString joinRef = client.channels[topic].joinRef;
    reply(client, message, QStringLiteral("ok"), {});
    client.channels.erase(topic);
    send(client, topic, QStringLiteral("phx_close"), {}, QJsonValue::Null, joinRef);
}

// Replaces the caller of a joined channel when the client renews its token; success is not
// answered. A token that does not resolve closes the channel, whereas one that merely runs out
// leaves it joined but silent until a fresh token comes.
void RealtimeService::accessToken(Client& client, const QJsonObject& message)
{
    const QString topic = message.value(QStringLiteral("topic")).toString();
    const QString token =
        message.value(QStringLiteral("payload")).toObject().value(QStringLiteral("access_token")).toString();
    if (token.isEmpty() || token.startsWith(QLatin1String("sb_")))
        return;
    const CallerResult who = m_keys.resolveToken(token);
    Channel& channel = client.channels[topic];
    if (who.ok()) {
        channel.caller = who.caller;
        return;
    }
    const QString reason = who.error == CallerError::ExpiredJwt
                               ? QStringLiteral("Token has expired %1 seconds ago").arg(who.expiredBySeconds)
                               : QStringLiteral("Invalid token");
    // `channel` refers into the map, so what phx_close needs is copied before the entry is erased.
    const QString joinRef = channel.joinRef;
    send(client, topic, QStringLiteral("system"),
         {{QStringLiteral("extension"), QStringLiteral("system")},
          {QStringLiteral("status"), QStringLiteral("error")},
          {QStringLiteral("message"), reason},
          {QStringLiteral("channel"), topic.mid(9)}});
    client.channels.erase(topic);
    send(client, topic, QStringLiteral("phx_close"), {}, QJsonValue::Null, joinRef);
}

// Brings about a fault for every client with a topic containing `match`, and returns how many
// clients that is, not how many channels. "disconnect" and "channel_error" act once on those
// present; "drop_heartbeats" stays in force, for later clients too, until "clear" is given with
// the same text. Another action merely counts.
int RealtimeService::applyFault(const QString& match, const QString& action)
{
    if (action == QLatin1String("drop_heartbeats") && !m_heartbeatDrops.contains(match))
        m_heartbeatDrops.append(match);
    if (action == QLatin1String("clear"))
        m_heartbeatDrops.removeAll(match);
    int hits = 0;
    QList<QWebSocket*> toClose;
    for (auto& [socket, client] : m_clients) {
        // Topics are gathered first because "channel_error" erases from the same map.
        QStringList topics;
        for (const auto& [topic, channel] : client.channels) {
            if (topic.contains(match))
                topics.append(topic);
        }
        if (topics.isEmpty())
            continue;
        ++hits;
        if (action == QLatin1String("disconnect"))
            toClose.append(socket);
        if (action == QLatin1String("channel_error")) {
            for (const QString& topic : topics) {
                send(client, topic, QStringLiteral("phx_error"), {}, QJsonValue::Null,
                     client.channels[topic].joinRef);
                client.channels.erase(topic);
            }
        }
    }
    // Aborted after the loop: abort() can emit `disconnected` at once, and that handler erases
    // from m_clients.
    for (QWebSocket* socket : toClose)
        socket->abort();
    return hits;
}

void RealtimeService::onNotification(const QString& name, QSqlDriver::NotificationSource,
                                     const QVariant& payload)
{
    if (name != kChannel)
        return;
    const qint64 id = payload.toLongLong();
    // remove() is true when checkListener() has already delivered this id. It also forgets the id,
    // so each one noted suppresses a single notice.
    if (!m_caughtUp.remove(id))
        deliver(id);
}

// Tells whether a change fits one subscription, leaving aside who may read it. The schema is not
// compared, because deliver() passes on changes of `public` alone. All filter terms must hold:
// with "floor=gte.2,status=eq.open", a row with floor 10 and status "open" fits, as 10 and 2 are
// compared as numbers.
bool RealtimeService::matches(const Subscription& s, const QString& table, const QString& type,
                              const QJsonObject& record) const
{
    if (!s.valid || (s.table != QLatin1String("*") && s.table != table) ||
        (s.event != QLatin1String("*") && s.event != type))
        return false;
    if (type == QLatin1String("DELETE"))
        return s.terms.isEmpty(); // deletes carry only the key and cannot be filtered
    for (const FilterTerm& f : s.terms) {
        const QJsonValue v = record.value(f.column);
        // As in SQL, null satisfies no comparison, so a `neq` filter does not let such a row
        // through either.
        if (v.isUndefined() || v.isNull())
            return false;
        const QString text = jsonText(v);
        const int c = compareValues(text, f.values.value(0));
        bool ok = false;
        if (f.op == QLatin1String("eq"))
            ok = c == 0;
        else if (f.op == QLatin1String("neq"))
            ok = c != 0;
        else if (f.op == QLatin1String("lt"))
            ok = c < 0;
        else if (f.op == QLatin1String("lte"))
            ok = c <= 0;
        else if (f.op == QLatin1String("gt"))
            ok = c > 0;
        else if (f.op == QLatin1String("gte"))
            ok = c >= 0;
        else if (f.op == QLatin1String("in"))
            ok = std::any_of(f.values.begin(), f.values.end(),
                             [&](const QString& x) { return compareValues(text, x.trimmed()) == 0; });
        if (!ok)
            return false;
    }
    return true;
}

bool RealtimeService::visible(const Caller& caller, const TableInfo& table, const QJsonObject& record,
                              const QString& rule)
{
    // The row as the change recorded it, not as it is now: by the time a change is delivered the
    // row may have changed again or be gone (a building made, renamed and deleted at once), and
    // its earlier changes must still reach those who could read it then. The rules come from the
    // catalogue (the schema's own text), never from a client.
    if (caller.role == DbRole::Service)
        return true;
    // An empty rule means that no policy lets the role read, as opposed to "true", which
    // readRule() gives for a table without row rules.
    if (rule.isEmpty())
        return false;
    Transaction tx(m_db, caller);
    // The recorded row is rebuilt with the table's type and given the table's own name as alias,
    // so a policy finds its columns whether it writes `col` or `table.col`. The table privilege is
    // tested separately, since the row does not come from the table itself. The three texts are
    // filled in by one arg() call, so a percent sign in a policy's pattern is not taken for a
    // marker.
    const SqlResult r = tx.exec(
        QStringLiteral("SELECT 1 FROM jsonb_populate_record(NULL::%1, ?::jsonb) AS %2 "
                       "WHERE has_table_privilege(?, 'SELECT') AND (%3)")
            .arg(qualified(table.name), quoteIdent(table.name), rule),
        {QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), qualified(table.name)});
    // A failed statement counts as not visible, so an error hides a change rather than showing it.
    return r.ok && !r.isEmpty();
}

QString RealtimeService::readRule(const TableInfo& table, DbRole role)
{
    // The USING conditions of the policies that let `role` read the table, combined as
    // PostgreSQL combines them: any permissive one, and every restrictive one; a policy counts
    // for PUBLIC or for a role whose privileges `role` has. Empty when none applies, so that a
    // table under row rules gives that role nothing. Read for each change, never kept: a policy
    // changed at run time counts from the next change on. A condition that holds the `?` operator
    // would be taken for a placeholder and fail, which hides the change (none of ours does).
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "SELECT c.relrowsecurity, "
            "string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' OR ') FILTER (WHERE "
            "p.polpermissive), "
            "string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' AND ') "
            "FILTER (WHERE NOT p.polpermissive) "
            "FROM pg_class c LEFT JOIN pg_policy p ON p.polrelid = c.oid AND p.polcmd IN ('r', '*') "
            "AND p.polqual IS NOT NULL AND (0 = ANY (p.polroles) OR EXISTS "
            "(SELECT 1 FROM unnest(p.polroles) AS r(oid) WHERE pg_has_role(?::name, r.oid, 'USAGE'))) "
            "WHERE c.oid = ?::regclass GROUP BY c.relrowsecurity"),
        {QString::fromLatin1(roleName(role)), qualified(table.name)});
    // The LEFT JOIN yields a row even for a table without policies, so no row here means that the
    // table was not found.
    if (!r.ok || r.isEmpty())
        return {};
    // Without row security there is no row condition, and the privilege test in visible() decides
    // alone.
    if (!r.value(0, 0).toBool())
        return QStringLiteral("true");
    const QString permissive = r.text(0, 1);
    const QString restrictive = r.text(0, 2);
    // As in PostgreSQL, restrictive policies can only narrow what a permissive one grants; alone
    // they grant nothing.
    if (permissive.isEmpty())
        return {};
    // The parentheses are needed because AND binds tighter than OR: "(a) OR (b)" with "(c)" must
    // become "((a) OR (b)) AND (c)".
    return restrictive.isEmpty() ? permissive : QStringLiteral("(%1) AND %2").arg(permissive, restrictive);
}

// Answers for each distinct set of claims whether it may see this change. `record` serves to match
// subscriptions and `judged` is the row put to the rules; they differ for a delete. The result is
// keyed by the claims as compact JSON, so 200 channels of 3 users with one token each cost 3
// checks.
QHash<QString, bool> RealtimeService::visibleTo(const TableInfo& table, const QString& type,
                                                const QJsonObject& record, const QJsonObject& judged)
{
    // One check per set of claims among the matching subscriptions; the checks run side by side,
    // each a transaction of its own on a connection of its own.
    QHash<QString, Caller> callers;
    for (const auto& [socket, client] : m_clients) {
        for (const auto& [topic, channel] : client.channels) {
            if (tokenExpired(channel.caller))
                continue;
            const bool matching =
                std::any_of(channel.subscriptions.begin(), channel.subscriptions.end(),
                            [&](const Subscription& s) { return matches(s, table.name, type, record); });
            if (matching)
                callers.insert(
                    QString::fromUtf8(QJsonDocument(channel.caller.claims).toJson(QJsonDocument::Compact)),
                    channel.caller);
        }
    }
    const QList<QString> keys = callers.keys();
    // Rules are read once per role, here and before the checks start, so the pool threads share no
    // map. Service callers need none, as visible() lets them pass first.
    std::map<DbRole, QString> rules;
    for (const Caller& caller : callers) {
        if (caller.role != DbRole::Service && !rules.count(caller.role))
            rules.emplace(caller.role, readRule(table, caller.role));
    }
    // Sized in advance and of char, not bool: the threads write different elements at once, and
    // std::vector<bool> would pack neighbours into the same byte.
    std::vector<char> results(size_t(keys.size()), 0);
    QSemaphore done;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Caller caller = callers.value(keys[i]);
        const QString rule = caller.role == DbRole::Service ? QString() : rules[caller.role];
        // The lambda refers to locals of this function, so it must release `done` as its last act,
        // and the function must not return before the acquire below.
        m_checks.start([this, caller, rule, &results, &done, &table, &judged, i] {
            results[size_t(i)] = visible(caller, table, judged, rule);
            done.release();
        });
    }
    // Waits for every check, four running at a time, and blocks this thread meanwhile, so
    // m_clients stays as it is between here and the sending in deliver(). With no keys it returns
    // at once.
    done.acquire(int(keys.size()));
    QHash<QString, bool> out;
    for (qsizetype i = 0; i < keys.size(); ++i)
        out.insert(keys[i], results[size_t(i)] != 0);
    return out;
}

// Loads one change by its id and sends it to each channel with a matching subscription whose
// caller may read the row. A change that is already cleaned up, or whose table is not a known one
// in `public`, is dropped quietly.
void RealtimeService::deliver(qint64 changeId)
{
    // Recorded even when nobody is connected, so that a later repair does not send old changes to
    // clients who came afterwards. The maximum is kept because ids may arrive out of order.
    m_lastChangeId = qMax(m_lastChangeId, changeId);
    if (m_clients.empty())
        return;
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "SELECT schema_name, table_name, op, coalesce(record::text, ''), coalesce(old_record::text, ''), "
            "to_char(commit_timestamp AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
            "FROM internal.realtime_changes WHERE id = ?"),
        {QString::number(changeId)});
    const TableInfo* table = r.ok && !r.isEmpty() && r.text(0, 0) == QLatin1String("public")
                                 ? m_schema.table(r.text(0, 1))
                                 : nullptr;
    if (!table)
        return;
    const QString type = r.text(0, 2);
    const QJsonObject record = QJsonDocument::fromJson(r.text(0, 3).toUtf8()).object();
    const QJsonObject fullOld = QJsonDocument::fromJson(r.text(0, 4).toUtf8()).object();
    // old_record is cut down to the primary key, so an update or delete does not reveal the other
    // former values, which are not judged for an update.
    QJsonObject oldKey;
    for (const QString& key : table->primaryKey)
        oldKey.insert(key, fullOld.value(key));
    QJsonArray columns;
    for (const ColumnInfo& c : table->columns)
        columns.append(QJsonObject{{QStringLiteral("name"), c.name}, {QStringLiteral("type"), c.typeName}});
    QJsonObject data{{QStringLiteral("schema"), QStringLiteral("public")},
                     {QStringLiteral("table"), table->name},
                     {QStringLiteral("commit_timestamp"), r.text(0, 5)},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("columns"), columns},
                     {QStringLiteral("errors"), QJsonValue::Null}};
    // An insert carries `record`, a delete `old_record`, and an update both.
    if (type != QLatin1String("DELETE"))
        data.insert(QStringLiteral("record"), record);
    if (type != QLatin1String("INSERT"))
        data.insert(QStringLiteral("old_record"), oldKey);
    // A deleted row is judged as it was; its key alone goes out.
    const QHash<QString, bool> visibility =
        visibleTo(*table, type, record, type == QLatin1String("DELETE") ? fullOld : record);
    for (auto& [socket, client] : m_clients) {
        for (auto& [topic, channel] : client.channels) {
            // Tested again because a token may have run out while the checks were running.
            if (tokenExpired(channel.caller))
                continue;
            // A channel gets one message for a change, listing the ids of all its matching
            // subscriptions, rather than one message for each.
            QJsonArray ids;
            for (const Subscription& s : channel.subscriptions) {
                if (matches(s, table->name, type, record) && !ids.contains(s.id))
                    ids.append(s.id);
            }
            if (ids.isEmpty())
                continue;
            // Must be serialised exactly as in visibleTo(), since this text is the key. A key that
            // is not found gives false, so nothing is sent without a check that passed.
            const QString claims =
                QString::fromUtf8(QJsonDocument(channel.caller.claims).toJson(QJsonDocument::Compact));
            if (!visibility.value(claims))
                continue;
            send(client, topic, QStringLiteral("postgres_changes"),
                 {{QStringLiteral("ids"), ids}, {QStringLiteral("data"), data}});
        }
    }
}
