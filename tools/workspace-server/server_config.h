#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Everything the server needs to start. Secrets come from a JSON file (--config) so that they
// never appear in a process list; the other values may also be given as options.
struct ServerConfig {
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 0;
    QString tlsCertPath;
    QString tlsKeyPath;
    QString caCertPath; // written to the state file for clients to trust
    QString pgHost;     // socket folder or host name
    int pgPort = 5432;
    QString pgDatabase = QStringLiteral("workspace");
    QString pgUser = QStringLiteral("postgres");
    QString storageRoot;
    QByteArray jwtSecret;
    QString publishableKey;
    QString serviceKey;
    QString siteUrl = QStringLiteral("http://localhost:3000");
    QStringList redirectAllowList{QStringLiteral("http://localhost:3000"),
                                  QStringLiteral("http://127.0.0.1:3000"), QStringLiteral("vantorel://")};
    QString stateFile;
    QString configFile;
    qint64 parentPid = 0; // exit when this process is gone (private test servers)

    // Serving: lanes (threads that each read, serve and answer their connections' requests on a
    // database connection of their own) and connection limits. A lane spends most of a request
    // waiting for the database, so there are more lanes than cores: ten clients with a request
    // each in flight never share one.
    int dbPoolSize = 16;
    int maxConnections = 512;                  // open client connections; the oldest idle one makes room
    int maxConnectionsPerAddress = 0;          // one client address's share (0: half of maxConnections)
    int handshakeTimeoutMs = 30000;            // a TLS handshake not finished by then is dropped
    int idleTimeoutMs = 30000;                 // a kept-alive connection without a request is closed
    qint64 maxBodyBytes = 6LL * 1024 * 1024;   // REST, auth and functions bodies
    qint64 fileSizeLimit = 50LL * 1024 * 1024; // one storage object
    // Realtime websockets: at most this many open (0: three quarters of maxConnections, so that
    // HTTP always keeps room), this many from one address, closed after this long without a
    // message (clients send a heartbeat every 25 to 30 s), and one message at most this large.
    int maxWebsockets = 0;
    int maxWebsocketsPerAddress = 256;
    int realtimeIdleTimeoutMs = 60000;
    qint64 maxWebsocketMessageBytes = 1024 * 1024;
    // The header a trusted proxy in front names the client's address with, and the proxies
    // trusted to name it: addresses or subnets ("10.0.0.0/8"). The header counts only on a
    // connection whose peer is one of them, and then its last entry that is no trusted proxy
    // (proxies append to what the client sent); otherwise, and by default, the client is the
    // connection's peer, so that nobody picks a new address for each request. Sign-in limits
    // count per client.
    QByteArray callerHeader;
    QStringList trustedProxies;
    // Rows one table read returns at most, whatever limit it asks for (the hosted service's
    // default); 0: no cap.
    int maxRows = 1000;
    // The test switches (/__test/...: users, recorded e-mails with their sign-in links, fault
    // rules answered before authentication, schema reloads): routed only when the server is
    // started for tests or development (--test-switches on; the test fixture and dev-start.sh
    // pass it), never by the config file. Off, the paths are unknown.
    bool testSwitches = false;

    // Parses the command line (argv without the program name). On error returns nothing
    // and sets `error`.
    static std::optional<ServerConfig> fromArguments(const QStringList& args, QString* error);
    static QString usage();

    // Whether a connection from `peer` may name the client's address (callerHeader).
    bool isTrustedProxy(const QString& peer) const;

    int connectionsPerAddressCap() const
    {
        return maxConnectionsPerAddress > 0 ? maxConnectionsPerAddress : qMax(1, maxConnections / 2);
    }
    int websocketCap() const
    {
        return maxWebsockets > 0 ? maxWebsockets : maxConnections - maxConnections / 4;
    }
};
