#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

// The one cloud backend client of the process: auth, REST tables, RPC, server functions,
// storage and realtime of the company workspace. Made once with the project URL and the
// publishable key; reached through SaasRuntime::client() while the cloud is ready.
class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(QUrl projectUrl, QString publishableKey, QObject* parent = nullptr);
    ~BackendClient() override;

    QUrl projectUrl() const { return m_projectUrl; }
    QString publishableKey() const { return m_publishableKey; }

    // Restores a kept session and starts automatic refresh. Throws BackendError on failure.
    QCoro::Task<void> start();

private:
    QUrl m_projectUrl;
    QString m_publishableKey;
};
