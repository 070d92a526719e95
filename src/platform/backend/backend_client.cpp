/*
 * Builds one shared HTTP sender and hangs the auth, functions, storage and realtime services on
 * it, then ties them together. REST queries and procedure calls go out through that sender, which
 * asks the auth service for the user's token. Session changes travel the other way, by signal, to
 * the realtime connection. The signal is connected in the constructor, so a session restored later
 * by start() already reaches realtime.
 */
#include "platform/backend/backend_client.h"

#include "platform/backend/backend_http.h"
#include "platform/backend/secret_store.h"
#include "platform/environment.h"

#include <QUrlQuery>

BackendClient::BackendClient(QUrl projectUrl, QString publishableKey, QObject* parent)
    : BackendClient(std::move(projectUrl), std::move(publishableKey), Options{}, parent)
{
}

BackendClient::BackendClient(QUrl projectUrl, QString publishableKey, Options options, QObject* parent)
    : QObject(parent), m_projectUrl(std::move(projectUrl)), m_publishableKey(std::move(publishableKey))
{
    auto secrets = options.secretStore ? options.secretStore : Environment::current().secretStore();
    m_http = std::make_unique<BackendHttp>(m_projectUrl, m_publishableKey);
    // One keychain entry per project, so that two projects never share a session.
    const QString storageKey =
        QStringLiteral("backend.") + m_projectUrl.host() +
        (m_projectUrl.port() > 0 ? QStringLiteral(":%1").arg(m_projectUrl.port()) : QString());
    // The sender and the auth service need each other, so auth is built on the sender first and
    // handed back by setAuth. The storage key is "backend.host", or "backend.host:8443" with an
    // explicit port; changing its form would orphan sessions already kept.
    m_auth = std::make_unique<AuthClient>(*m_http, std::move(secrets), storageKey);
    m_http->setAuth(m_auth.get());
    m_functions = std::make_unique<FunctionsClient>(*m_http);
    m_storage = std::make_unique<StorageClient>(*m_http);
    m_realtime =
        std::make_unique<RealtimeClient>(realtimeUrl(m_projectUrl, m_publishableKey), options.realtime);
    connect(m_auth.get(), &AuthClient::authStateChanged, this, &BackendClient::onAuthStateChanged);
}

BackendClient::~BackendClient()
{
    // Channels first: their callbacks may reach the other services.
    m_realtime.reset();
    // m_http is left to the member destruction that follows, because auth, functions and storage
    // hold references to it.
    m_auth.reset();
}

QCoro::Task<void> BackendClient::start()
{
    co_await m_auth->restoreSession();
}

PostgrestQuery BackendClient::from(QString table)
{
    return PostgrestQuery(m_http.get(), std::move(table));
}

QCoro::Task<QJsonValue> BackendClient::rpc(QString name, QJsonObject args)
{
    // The name is percent-encoded so that a slash or question mark in it stays inside one path
    // segment.
    const BackendRequest req = BackendRequest::postJson(
        QStringLiteral("rest"), "/rest/v1/rpc/" + QUrl::toPercentEncoding(name), args);
    const BackendResponse r = co_await m_http->send(req);
    co_return r.json();
}

QCoro::Task<void> BackendClient::removeChannel(RealtimeChannel* channel)
{
    co_await m_realtime->removeChannel(channel);
}

QUrl BackendClient::realtimeUrl(const QUrl& projectUrl, const QString& key)
{
    QUrl url = projectUrl;
    url.setScheme(projectUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                : QStringLiteral("ws"));
    // Trailing slashes are cut so that a project path of "/" does not give
    // "//realtime/v1/websocket".
    QString base = projectUrl.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/realtime/v1/websocket"));
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery takes its items as already encoded; a raw "&" or "%" in
    // the key would change the query.
    query.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    return url;
}

// An InitialSession without a session matches neither branch and leaves the realtime token as it
// was.
void BackendClient::onAuthStateChanged(AuthChangeEvent event, const AuthSession& session)
{
    if (event == AuthChangeEvent::SignedOut)
        m_realtime->setAccessToken(QString());
    else if (session.isValid())
        m_realtime->setAccessToken(session.accessToken);
}
