#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QLocalServer;
class QLocalSocket;

// One running copy per user: a later copy hands its message (a link it was started with) to
// the running one over a local socket that only this user can open, then exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message taken from another copy; longer ones are dropped.
    static constexpr qsizetype MaxMessageBytes = 16 * 1024;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // A per-user name derived from the application data folder; on Unix a socket path in the
    // user's runtime folder.
    static QString defaultServerName();

    // Hands the message to the running copy; false when none answers.
    QCoro::Task<bool> sendToRunning(QString message);
    // Starts taking messages from later copies; false when the name cannot be claimed, also
    // when an earlier copy still listens on it.
    bool listen();
    QString errorString() const { return m_error; }

signals:
    void messageReceived(const QString& message);

private:
    bool answersOnName() const;
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_serverName;
    QPointer<QLocalServer> m_server;
    QString m_error;
};
