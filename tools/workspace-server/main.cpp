// workspace-server: the hosted backend's protocols on one loopback HTTPS origin, over a
// PostgreSQL database loaded with schema.sql. Used by the end-to-end tests and for local
// development (tools/workspace-server/dev-start.sh).

#include "admin_service.h"
#include "auth_service.h"
#include "caller.h"
#include "database.h"
#include "fault_rules.h"
#include "functions_service.h"
#include "http_server.h"
#include "realtime_service.h"
#include "rest_service.h"
#include "schema_cache.h"
#include "server_config.h"
#include "storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Returns the process exit code, so that a startup step in main() can report and stop in one
// statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "workspace-server: %s\n", qPrintable(message));
    return 1;
}

bool loadTls(const ServerConfig& config, QSslConfiguration* tls, QString* error)
{
    QFile certFile(config.tlsCertPath);
    QFile keyFile(config.tlsKeyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TLS certificate or key");
        return false;
    }
    const QSslCertificate cert(certFile.readAll(), QSsl::Pem);
    const QByteArray keyPem = keyFile.readAll();
    // QSslKey has to be told the algorithm and is null when the PEM doesn't match it, so EC is
    // tried first and RSA second. The file is read into keyPem once because a second readAll()
    // would find it at its end.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
        *error = QStringLiteral("the TLS certificate or key is not valid PEM");
        return false;
    }
    *tls = QSslConfiguration::defaultConfiguration();
    tls->setLocalCertificate(cert);
    tls->setPrivateKey(key);
    // Clients aren't asked for a certificate of their own.
    tls->setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

bool writeState(const ServerConfig& config, const KeyRing& keys, const QString& origin, int port,
                QString* error)
{
    // Without a configured path there is nothing to write, and that counts as success.
    if (config.stateFile.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader sees
    // either the old state or the complete new one.
    QSaveFile file(config.stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(config.stateFile);
        return false;
    }
    // The state holds the service key, so access is narrowed to the owner before any content is
    // written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonObject state{{QStringLiteral("origin"), origin},
                            {QStringLiteral("port"), port},
                            {QStringLiteral("publishableKey"), keys.publishableKey()},
                            {QStringLiteral("anonKey"), keys.anonKey()},
                            {QStringLiteral("serviceKey"), keys.serviceKey()},
                            {QStringLiteral("caCert"), config.caCertPath},
                            {QStringLiteral("configFile"), QDir(config.configFile).absolutePath()},
                            {QStringLiteral("binary"), QCoreApplication::applicationFilePath()},
                            {QStringLiteral("pid"), QCoreApplication::applicationPid()}};
    file.write(QJsonDocument(state).toJson());
    return file.commit();
}

void watchParent(qint64 pid, QObject* context)
{
    // kill() takes 0 and negative numbers as process groups, so only a positive pid names a single
    // parent to watch.
    if (pid <= 0)
        return;
    auto* timer = new QTimer(context);
    // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH means it is
    // gone; another error, such as EPERM for a process of another user, must not end the server.
    QObject::connect(timer, &QTimer::timeout, context, [pid] {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QCoreApplication::exit(0);
    });
    // The server thus quits about half a second after its parent at the latest, as long as the
    // event loop is running.
    timer->start(500);
}

} // namespace

int main(int argc, char** argv)
{
    // Every request wakes a lane's event loop a few times: Qt's own dispatcher costs less per
    // wake-up than GLib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // Qt picks its event dispatcher while the application object is constructed, so the variable
    // has to be set before this line.
    QCoreApplication app(argc, argv);
    QString error;
    const auto parsed = ServerConfig::fromArguments(app.arguments().mid(1), &error);
    if (!parsed)
        return fail(error + QLatin1Char('\n') + ServerConfig::usage());
    // The HTTP server keeps a reference to this object, so it must live until main() returns.
    const ServerConfig config = *parsed;

    KeyRing keys(config);
    Database db(config, QStringLiteral("requests"));
    if (!db.open(&error))
        return fail(QStringLiteral("database: ") + error);
    SchemaCache schema;
    if (!schema.load(db, &error))
        return fail(QStringLiteral("schema: ") + error);
    QDir().mkpath(config.storageRoot);

    AuthService auth(db, keys, config);
    RestService rest(db, schema, keys);
    rest.setMaxRows(config.maxRows);
    StorageService storage(db, keys, config);
    FunctionsService functions(db, keys);
    RealtimeService realtime(db, schema, keys, config);
    FaultRules faults;
    AdminService admin(db, auth, realtime, schema, faults, keys);
    if (!realtime.start(&error))
        return fail(QStringLiteral("realtime: ") + error);

    QSslConfiguration tls;
    if (!loadTls(config, &tls, &error))
        return fail(error);
    // Services holds references only. Declared after the objects it refers to, the server is
    // destroyed before them, so keep it below them.
    WorkspaceHttpServer server(Services{auth, rest, storage, functions, realtime, admin, faults, keys},
                               config);
    // Each lane opens its database connection now, as a pool does, not in its first request's time.
    // One that fails is opened again by its first statement.
    server.onEachLane([&db] {
        // The message is local to each call, since the work runs on the lanes' threads and must
        // not share main()'s error string. A failure is only printed and startup goes on.
        QString laneError;
        if (!db.open(&laneError))
            std::fprintf(stderr, "lane database: %s\n", qPrintable(laneError));
    });
    // The configured port may be 0 for any free one, so from here on the returned port is the one
    // to use.
    const int port =
        server.listenTls(QHostAddress(config.listenAddress), static_cast<quint16>(config.port), tls);
    if (port == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(config.listenAddress).arg(config.port));
    // Built only now because it needs the real port: with a configured port of 0 and 40000
    // returned, the origin ends in ":40000".
    const QString origin = QStringLiteral("https://%1:%2").arg(config.listenAddress).arg(port);
    auth.setOrigin(origin);
    functions.setOrigin(origin);
    if (!writeState(config, keys, origin, port, &error))
        return fail(error);
    std::printf("workspace-server listening on %s\n", qPrintable(origin));
    // Stdout is usually buffered in blocks when it is a pipe, and a launcher waiting for this line
    // would not see it without the flush. The state file is already written by then.
    std::fflush(stdout);
    // The timer belongs to the application object and first fires once exec() runs the event loop.
    watchParent(config.parentPid, &app);
    return app.exec();
}
