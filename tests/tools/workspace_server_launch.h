/*
 * Launches another server from the binary and config file named in the shared fixture's state
 * file, then learns its address from a state file of its own. The constructor blocks until that
 * file appears, so the origin is usable as soon as the object exists, and the destructor ends the
 * process. Separately, free functions send raw bytes over TLS and pick the status and body out of
 * the reply, for requests that must go out exactly as written.
 */
#pragma once

// A workspace-server process of one test, on the fixture's PostgreSQL with the fixture's keys,
// started with extra options (tighter limits than the shared server's). Header-only: included
// by the e2e tests that need it.

#include "support/test_paths.h"
#include "support/workspace_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TunedWorkspaceServer {
public:
    explicit TunedWorkspaceServer(const QStringList& options)
    {
        const QString fixtureState = qEnvironmentVariableIsSet("KORVALINDE_WORKSPACE_STATE")
                                         ? qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE")
                                         : buildPath(QStringLiteral("/workspace-tmp/state.json"));
        const QJsonObject shared = readJson(fixtureState);
        const QString stateFile = m_dir.filePath(QStringLiteral("state.json"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick a free port, so this server can run beside the shared one;
        // the real address comes back through the state file.
        m_process.start(shared.value(QStringLiteral("binary")).toString(),
                        QStringList{QStringLiteral("--config"),
                                    shared.value(QStringLiteral("configFile")).toString(),
                                    QStringLiteral("--port"), QStringLiteral("0"),
                                    QStringLiteral("--state-file"), stateFile, QStringLiteral("--parent-pid"),
                                    QString::number(QCoreApplication::applicationPid())} +
                            options);
        QElapsedTimer timer;
        timer.start();
        // Ends when the file exists, after 20 seconds, or as soon as the process has exited, so a
        // bad option fails quickly.
        while (!QFile::exists(stateFile) && timer.elapsed() < 20000 &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(20);
        if (!QFile::exists(stateFile)) {
            // gtest's fatal ASSERT macros cannot be used in a constructor. The test therefore runs
            // on with an empty origin unless it checks running() itself.
            ADD_FAILURE() << "server did not start: " << m_process.readAll().constData();
            return;
        }
        const QJsonObject state = readJson(stateFile);
        m_origin = QUrl(state.value(QStringLiteral("origin")).toString());
    }
    ~TunedWorkspaceServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QUrl origin() const { return m_origin; }
    QString host() const { return m_origin.host(); }
    quint16 port() const { return static_cast<quint16>(m_origin.port()); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

private:
    static QJsonObject readJson(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // Declared before m_process and so destroyed after it: the directory holding the state file
    // outlives the process.
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_origin;
};

// Reads one response (head and a body of its Content-Length) from a blocking socket.
inline QByteArray readResponse(QSslSocket& socket, int timeoutMs)
{
    QByteArray response;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        response += socket.readAll();
        const qsizetype split = response.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QByteArray head = response.left(split).toLower();
            const qsizetype at = head.indexOf("content-length: ");
            // "content-length: " is 16 characters, so "content-length: 12" yields 12. Without the
            // header the length counts as 0 and the response is complete at the blank line.
            const qint64 length =
                at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).trimmed().toLongLong();
            if (response.size() >= split + 4 + length)
                return response;
        }
        // The wait is at least 1 ms because a negative timeout would mean waiting forever. If the
        // wait fails while bytes are still buffered, the loop goes round once more to collect
        // them.
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed()))) &&
            socket.bytesAvailable() == 0)
            break;
    }
    return response;
}

// Writes `request` as is over a new TLS connection (the test CA is trusted by
// WorkspaceServer::shared()) and returns the response: status line, headers and a body of its
// Content-Length. Empty when nothing came back within `timeoutMs`.
inline QByteArray tlsExchange(const QString& host, quint16 port, const QByteArray& request,
                              int timeoutMs = 10000)
{
    QSslSocket socket;
    socket.connectToHostEncrypted(host, port);
    if (!socket.waitForEncrypted(timeoutMs))
        return {};
    socket.write(request);
    return readResponse(socket, timeoutMs);
}

inline int statusOf(const QByteArray& response)
{
    // "HTTP/1.1 " takes nine characters, so the three digits start at index 9. An empty response
    // gives 0, which matches no expected status.
    return response.mid(9, 3).toInt();
}
inline QByteArray bodyOf(const QByteArray& response)
{
    const qsizetype split = response.indexOf("\r\n\r\n");
    return split < 0 ? QByteArray() : response.mid(split + 4);
}
