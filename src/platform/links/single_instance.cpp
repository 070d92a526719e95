#include "platform/links/single_instance.h"

#include "platform/environment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <qcoro/qcorolocalsocket.h>

using namespace std::chrono_literals;

namespace {

constexpr auto ConnectTimeout = 1000ms;
constexpr auto WriteTimeout = 2000ms;

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    const QByteArray folder = Environment::current().appDataDir().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("korvalinde-links-") + QString::fromLatin1(digest);
#ifdef Q_OS_WIN
    return name; // a named pipe whose access UserAccessOption limits to this user
#else
    // A bare name lands in the shared temporary folder, where another account could claim it
    // first. The runtime folder belongs to this user alone (Qt refuses one that does not).
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = Environment::current().appDataDir();
    return QDir(runtime).filePath(name);
#endif
}

QCoro::Task<bool> SingleInstance::sendToRunning(QString message)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::WriteOnly);
    if (socket.state() == QLocalSocket::UnconnectedState)
        co_return false; // nobody listens on the name
    if (socket.state() != QLocalSocket::ConnectedState &&
        !co_await qCoro(socket).waitForConnected(ConnectTimeout))
        co_return false;
    const QByteArray data = message.toUtf8() + '\n';
    if (socket.write(data) != data.size())
        co_return false;
    // Disconnecting sends what is still buffered first.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState &&
        !co_await qCoro(socket).waitForDisconnected(WriteTimeout))
        co_return false;
    co_return true;
}

bool SingleInstance::listen()
{
    // Listening would take the name over (a socket with access options replaces the file), so
    // a copy started earlier is asked first: it keeps taking the links.
    if (answersOnName()) {
        m_error = QStringLiteral("Another copy of the program receives the links.");
        return false;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    bool ok = server->listen(m_serverName);
    if (!ok && server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answers on the name: what remains is a socket file of a copy that crashed.
        QLocalServer::removeServer(m_serverName);
        ok = server->listen(m_serverName);
    }
    if (!ok) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
    return true;
}

// Connecting to a local socket completes or fails at once, so this does not wait.
bool SingleInstance::answersOnName() const
{
    QLocalSocket probe;
    probe.connectToServer(m_serverName, QIODevice::WriteOnly);
    const bool answers = probe.state() != QLocalSocket::UnconnectedState;
    probe.abort();
    return answers;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(MaxMessageBytes + 1).trimmed();
    socket->disconnectFromServer();
    if (!line.isEmpty() && line.size() <= MaxMessageBytes)
        emit messageReceived(QString::fromUtf8(line));
}
