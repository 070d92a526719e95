/*
 * Builds the server's settings from three layers: the initial values of ServerConfig, a JSON
 * config file, then command-line options, each overriding the one before. fromArguments() drives
 * this: it applies the file, then the options, and passes the merged result to validate(), so a
 * required value may come from either source. A failure at any step returns no config and puts a
 * message in error. Separately, isTrustedProxy() tests a peer address against the configured list
 * of proxies, whose entries validate() has already checked for form.
 */
#include "server_config.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <type_traits>

namespace {

// Overwrites only the settings whose keys the file contains, so the others keep their current
// values. Unknown keys are ignored without an error.
bool applyFile(ServerConfig& c, const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read config file %1").arg(path);
        return false;
    }
    // Malformed JSON yields a null document, so the one isObject() test catches both a syntax
    // error and valid JSON of another kind, such as an array.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        *error = QStringLiteral("config file %1 is not a JSON object").arg(path);
        return false;
    }
    const QJsonObject o = doc.object();
    // An absent key leaves the target alone, but a present value that is not a string sets it to
    // empty. For a required setting such as storageRoot, validate() then reports it.
    auto str = [&](const char* key, QString& target) {
        if (o.contains(QLatin1String(key)))
            target = o.value(QLatin1String(key)).toString();
    };
    str("listen", c.listenAddress);
    str("tlsCert", c.tlsCertPath);
    str("tlsKey", c.tlsKeyPath);
    str("caCert", c.caCertPath);
    str("pgHost", c.pgHost);
    str("pgDatabase", c.pgDatabase);
    str("pgUser", c.pgUser);
    str("storageRoot", c.storageRoot);
    str("publishableKey", c.publishableKey);
    str("serviceKey", c.serviceKey);
    str("siteUrl", c.siteUrl);
    if (o.contains(QLatin1String("port")))
        c.port = o.value(QLatin1String("port")).toInt();
    if (o.contains(QLatin1String("pgPort")))
        c.pgPort = o.value(QLatin1String("pgPort")).toInt();
    // The value goes through double, then is cast to the field's own type, so one lambda serves
    // fields of different widths. decltype(target) is a reference here, hence remove_reference_t;
    // a cast to an integer drops any fraction, so 2.9 becomes 2.
    auto number = [&](const char* key, auto& target) {
        if (o.contains(QLatin1String(key)))
            target = static_cast<std::remove_reference_t<decltype(target)>>(
                o.value(QLatin1String(key)).toDouble());
    };
    number("dbPoolSize", c.dbPoolSize);
    number("maxConnections", c.maxConnections);
    number("maxConnectionsPerAddress", c.maxConnectionsPerAddress);
    number("handshakeTimeoutMs", c.handshakeTimeoutMs);
    number("idleTimeoutMs", c.idleTimeoutMs);
    number("maxBodyBytes", c.maxBodyBytes);
    number("fileSizeLimit", c.fileSizeLimit);
    number("maxRows", c.maxRows);
    number("maxWebsockets", c.maxWebsockets);
    number("maxWebsocketsPerAddress", c.maxWebsocketsPerAddress);
    number("realtimeIdleTimeoutMs", c.realtimeIdleTimeoutMs);
    number("maxWebsocketMessageBytes", c.maxWebsocketMessageBytes);
    if (o.contains(QLatin1String("callerHeader")))
        c.callerHeader = o.value(QLatin1String("callerHeader")).toString().toLatin1();
    // A JSON array replaces the list instead of adding to it, and an empty array clears it. A
    // value of any other type leaves the list as it was. An entry that is not a string becomes an
    // empty one, which validate() rejects as an address.
    if (o.value(QLatin1String("trustedProxies")).isArray()) {
        c.trustedProxies.clear();
        for (const QJsonValue& v : o.value(QLatin1String("trustedProxies")).toArray())
            c.trustedProxies.append(v.toString());
    }
    // The secret is set here alone: like publishableKey, serviceKey and redirectAllowList, it has
    // no command-line option.
    if (o.contains(QLatin1String("jwtSecret")))
        c.jwtSecret = o.value(QLatin1String("jwtSecret")).toString().toUtf8();
    if (o.value(QLatin1String("redirectAllowList")).isArray()) {
        c.redirectAllowList.clear();
        for (const QJsonValue& v : o.value(QLatin1String("redirectAllowList")).toArray())
            c.redirectAllowList.append(v.toString());
    }
    return true;
}

bool validate(const ServerConfig& c, QString* error)
{
    // Problems are collected, not returned one by one, so a single start shows them all: an empty
    // certificate path and port 70000 give "missing: tls cert, valid port".
    QStringList missing;
    if (c.tlsCertPath.isEmpty())
        missing << QStringLiteral("tls cert");
    if (c.tlsKeyPath.isEmpty())
        missing << QStringLiteral("tls key");
    if (c.pgHost.isEmpty())
        missing << QStringLiteral("pg host");
    if (c.storageRoot.isEmpty())
        missing << QStringLiteral("storage root");
    if (c.jwtSecret.size() < 32)
        missing << QStringLiteral("jwt secret (32 characters or more)");
    // The two prefixes differ, so swapping the keys by mistake fails both checks; an empty key
    // fails as well.
    if (!c.publishableKey.startsWith(QLatin1String("sb_publishable_")))
        missing << QStringLiteral("publishable key (sb_publishable_...)");
    if (!c.serviceKey.startsWith(QLatin1String("sb_secret_")))
        missing << QStringLiteral("service key (sb_secret_...)");
    // Port 0 passes on purpose, since it asks for a free port.
    if (c.port < 0 || c.port > 65535)
        missing << QStringLiteral("valid port");
    if (c.dbPoolSize < 1 || c.dbPoolSize > 64)
        missing << QStringLiteral("db pool size of 1 to 64");
    if (c.maxConnections < 4 || c.handshakeTimeoutMs < 100 || c.idleTimeoutMs < 100)
        missing << QStringLiteral("connection limits (4 connections, 100 ms or more)");
    if (c.maxBodyBytes < 1024 || c.fileSizeLimit < 1)
        missing << QStringLiteral("body limits");
    // The comparison is strict so that websockets alone cannot use up the connection limit: with
    // maxConnections at 100, a websocketCap() of 99 passes and 100 fails.
    if (c.maxWebsockets < 0 || c.websocketCap() >= c.maxConnections || c.maxWebsocketsPerAddress < 1 ||
        c.realtimeIdleTimeoutMs < 100 || c.maxWebsocketMessageBytes < 1024)
        missing << QStringLiteral("websocket limits (fewer than max connections, 100 ms and 1 KiB or more)");
    if (c.maxRows < 0)
        missing << QStringLiteral("max rows of 0 (no cap) or more");
    for (const QString& proxy : c.trustedProxies) {
        const bool valid = proxy.contains(QLatin1Char('/')) ? !QHostAddress::parseSubnet(proxy).first.isNull()
                                                            : !QHostAddress(proxy).isNull();
        if (!valid)
            missing << QStringLiteral("trusted proxy address or subnet (not \"%1\")").arg(proxy);
    }
    if (missing.isEmpty())
        return true;
    *error = QStringLiteral("missing: ") + missing.join(QStringLiteral(", "));
    return false;
}

} // namespace

// This text is maintained by hand: a new option in fromArguments() or a new key in applyFile() has
// to be added here too.
QString ServerConfig::usage()
{
    return QStringLiteral(
        "workspace-server --config FILE [--port N] [--listen ADDR] [--state-file FILE]\n"
        "                 [--tls-cert FILE --tls-key FILE --ca-cert FILE]\n"
        "                 [--pg-host DIR --pg-port N --pg-db NAME --pg-user NAME]\n"
        "                 [--storage-root DIR] [--site-url URL] [--parent-pid PID]\n"
        "                 [--db-pool-size N] [--max-connections N] [--max-connections-per-address N]\n"
        "                 [--handshake-timeout-ms N] [--test-switches on|off]\n"
        "                 [--idle-timeout-ms N] [--max-body-bytes N] [--file-size-limit N]\n"
        "                 [--max-rows N] [--max-websockets N] [--max-websockets-per-address N]\n"
        "                 [--realtime-idle-timeout-ms N] [--max-websocket-message-bytes N]\n"
        "                 [--caller-header NAME] [--trusted-proxies ADDR[,ADDR...]]\n"
        "The config file is a JSON object with the same values (listen, port, tlsCert, tlsKey,\n"
        "caCert, pgHost, pgPort, pgDatabase, pgUser, storageRoot, siteUrl, redirectAllowList, dbPoolSize,\n"
        "maxConnections, maxConnectionsPerAddress, handshakeTimeoutMs, idleTimeoutMs, maxBodyBytes,\n"
        "fileSizeLimit, maxRows, maxWebsockets, maxWebsocketsPerAddress, realtimeIdleTimeoutMs,\n"
        "maxWebsocketMessageBytes, callerHeader, trustedProxies: a list of addresses or subnets)\n"
        "and the secrets: jwtSecret, publishableKey (sb_publishable_...), serviceKey (sb_secret_...).\n"
        "Options override the file. Port 0 picks a free port; the chosen one is printed.\n"
        "--test-switches on (the command line only) routes /__test/...: for tests and development.\n");
}

// Expects option and value pairs from index 0, so the program name must already be removed from
// args.
std::optional<ServerConfig> ServerConfig::fromArguments(const QStringList& args, QString* error)
{
    ServerConfig c;
    // The file is applied in a pass of its own so that options win wherever they stand: "--port
    // 9000 --config f" gives 9000 even if f sets another port. Stepping by two looks at option
    // positions only, so a value that reads "--config" is not mistaken for the option. With
    // several files, later ones override earlier ones.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--config")) {
            c.configFile = args[i + 1];
            if (!applyFile(c, c.configFile, error))
                return std::nullopt;
        }
    }
    for (int i = 0; i < args.size(); i += 2) {
        const QString& opt = args[i];
        // An odd number of arguments leaves the last option without a value. The first pass stops
        // short of it, so the error is raised here.
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("option %1 needs a value").arg(opt);
            return std::nullopt;
        }
        const QString& value = args[i + 1];
        if (opt == QLatin1String("--config"))
            continue;
        else if (opt == QLatin1String("--port"))
            c.port = value.toInt();
        else if (opt == QLatin1String("--listen"))
            c.listenAddress = value;
        else if (opt == QLatin1String("--state-file"))
            c.stateFile = value;
        else if (opt == QLatin1String("--tls-cert"))
            c.tlsCertPath = value;
        else if (opt == QLatin1String("--tls-key"))
            c.tlsKeyPath = value;
        else if (opt == QLatin1String("--ca-cert"))
            c.caCertPath = value;
        else if (opt == QLatin1String("--pg-host"))
            c.pgHost = value;
        else if (opt == QLatin1String("--pg-port"))
            c.pgPort = value.toInt();
        else if (opt == QLatin1String("--pg-db"))
            c.pgDatabase = value;
        else if (opt == QLatin1String("--pg-user"))
            c.pgUser = value;
        else if (opt == QLatin1String("--storage-root"))
            c.storageRoot = value;
        else if (opt == QLatin1String("--site-url"))
            c.siteUrl = value;
        else if (opt == QLatin1String("--parent-pid"))
            c.parentPid = value.toLongLong();
        else if (opt == QLatin1String("--db-pool-size"))
            c.dbPoolSize = value.toInt();
        else if (opt == QLatin1String("--max-connections"))
            c.maxConnections = value.toInt();
        else if (opt == QLatin1String("--max-connections-per-address"))
            c.maxConnectionsPerAddress = value.toInt();
        else if (opt == QLatin1String("--test-switches") &&
                 (value == QLatin1String("on") || value == QLatin1String("off")))
            c.testSwitches = value == QLatin1String("on");
        else if (opt == QLatin1String("--handshake-timeout-ms"))
            c.handshakeTimeoutMs = value.toInt();
        else if (opt == QLatin1String("--idle-timeout-ms"))
            c.idleTimeoutMs = value.toInt();
        else if (opt == QLatin1String("--max-body-bytes"))
            c.maxBodyBytes = value.toLongLong();
        else if (opt == QLatin1String("--file-size-limit"))
            c.fileSizeLimit = value.toLongLong();
        else if (opt == QLatin1String("--max-rows"))
            c.maxRows = value.toInt();
        else if (opt == QLatin1String("--max-websockets"))
            c.maxWebsockets = value.toInt();
        else if (opt == QLatin1String("--max-websockets-per-address"))
            c.maxWebsocketsPerAddress = value.toInt();
        else if (opt == QLatin1String("--realtime-idle-timeout-ms"))
            c.realtimeIdleTimeoutMs = value.toInt();
        else if (opt == QLatin1String("--max-websocket-message-bytes"))
            c.maxWebsocketMessageBytes = value.toLongLong();
        else if (opt == QLatin1String("--caller-header"))
            c.callerHeader = value.toLatin1();
        else if (opt == QLatin1String("--trusted-proxies"))
            c.trustedProxies = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else {
            *error = QStringLiteral("unknown option %1").arg(opt);
            return std::nullopt;
        }
    }
    // Runs only after both layers are merged, since neither has to be complete by itself.
    if (!validate(c, error))
        return std::nullopt;
    return c;
}

bool ServerConfig::isTrustedProxy(const QString& peer) const
{
    // The peer must be a literal address; text that does not parse counts as not trusted.
    const QHostAddress address(peer);
    if (address.isNull())
        return false;
    // One matching entry is enough, and an empty list trusts no peer.
    return std::any_of(trustedProxies.begin(), trustedProxies.end(), [&](const QString& proxy) {
        // isEqual() is tolerant by default, so an IPv4 entry also matches the same address in its
        // IPv4-mapped IPv6 form.
        if (!proxy.contains(QLatin1Char('/')))
            return address.isEqual(QHostAddress(proxy));
        const auto subnet = QHostAddress::parseSubnet(proxy);
        // An IPv4 peer may come as ::ffff:a.b.c.d on a dual-stack socket.
        bool v4 = false;
        const QHostAddress plain(address.toIPv4Address(&v4));
        return address.isInSubnet(subnet) || (v4 && plain.isInSubnet(subnet));
    });
}
