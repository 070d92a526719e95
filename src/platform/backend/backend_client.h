#pragma once

#include "platform/backend/auth_client.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/functions_client.h"
#include "platform/backend/postgrest_query.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "platform/backend/storage_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

class BackendHttp;
class SecretStore;

// The one cloud backend client of the process: auth, REST tables, RPC, server functions,
// storage and realtime of the company workspace. Made once with the project URL and the
// publishable key; reached through SaasRuntime::client() while the cloud is ready.
// HTTP goes through Environment::current().network(). Every operation throws BackendError.
//
//   co_await client.auth().signInWithPassword(email, password);
//   auto rows = co_await client.from("packages").select("*").eq("organization_id", org)
//                   .order("created_at").execute();          // descending, nulls last
//   auto v = co_await client.rpc("accept_organization_invitation");
//   auto r = co_await client.functions().invoke("notify_package_arrival", body);
//   co_await client.storage().from("inspection-media").upload(path, bytes, "image/jpeg", "3600", true);
//   auto* ch = client.channel("org-data-...");
//   ch->onPostgresChanges(PostgresChangeEvent::All, "public", "packages", "organization_id=eq." + org, cb);
//   co_await ch->subscribe();  ...  co_await client.removeChannel(ch);
class BackendClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<SecretStore> secretStore; // default: the environment's store
        RealtimeClient::Options realtime;
    };

    BackendClient(QUrl projectUrl, QString publishableKey, QObject* parent = nullptr);
    BackendClient(QUrl projectUrl, QString publishableKey, Options options, QObject* parent = nullptr);
    ~BackendClient() override;

    QUrl projectUrl() const { return m_projectUrl; }
    QString publishableKey() const { return m_publishableKey; }

    // Restores a kept session and starts automatic refresh. Throws BackendError on failure.
    QCoro::Task<void> start();

    AuthClient& auth() { return *m_auth; }
    PostgrestQuery from(QString table);
    // POST /rest/v1/rpc/<name>: the function's result (null for a function without one).
    QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args = {});
    FunctionsClient& functions() { return *m_functions; }
    StorageClient& storage() { return *m_storage; }
    RealtimeClient& realtime() { return *m_realtime; }
    RealtimeChannel* channel(QString name) { return m_realtime->channel(std::move(name)); }
    QCoro::Task<void> removeChannel(RealtimeChannel* channel);

    // The realtime address for a project URL: ws(s)://host/realtime/v1/websocket?apikey=..&vsn=1.0.0
    static QUrl realtimeUrl(const QUrl& projectUrl, const QString& key);

private:
    void onAuthStateChanged(AuthChangeEvent event, const AuthSession& session);

    QUrl m_projectUrl;
    QString m_publishableKey;
    std::unique_ptr<BackendHttp> m_http;
    std::unique_ptr<AuthClient> m_auth;
    std::unique_ptr<FunctionsClient> m_functions;
    std::unique_ptr<StorageClient> m_storage;
    std::unique_ptr<RealtimeClient> m_realtime;
};
