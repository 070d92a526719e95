/*
 * Reads the stored cloud choice, lets a usable build configuration replace it, and starts a
 * backend client when the result is a complete cloud set-up. initialize() runs load() first.
 * saveCloudConfiguration() is the other way in: it checks the input, probes the project over the
 * network, starts a client if none is ready and only then records and stores the values. The
 * methods are static and share one SaasRuntimeState held by the current AppContext, where
 * cloudReady decides whether client() hands anything out.
 */
#include "core/saas/saas_runtime.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcSaas, "korvalinde.saas")

namespace {

// The fixed prefix the backend puts in front of its secret API keys.
const QString SecretKeyPrefix = QStringLiteral("sb_secret_");
// Hosts that set-up examples use; such a URL is never tested nor taken from the build.
const QStringList PlaceholderHosts = {QStringLiteral("your-project.supabase.co"),
                                      QStringLiteral("your-project-ref.supabase.co"),
                                      QStringLiteral("example.supabase.co")};

const QString SecretKeyMessage =
    QStringLiteral("Use a Supabase publishable key or legacy anon key. Secret and service-role keys bypass "
                   "row-level security and must not be used in Korvalinde.");
const QString InvalidInputMessage = QStringLiteral("Enter a valid Supabase Project URL and publishable key.");
const QString AlreadyInitializedMessage =
    QStringLiteral("Cloud configuration has already been initialized. Restart the application to change it.");
const QString UnverifiedMessage = QStringLiteral(
    "Unable to verify the Supabase project. Check the URL, publishable key, and internet connection.");
const QString NotStoredMessage =
    QStringLiteral("The cloud configuration could not be saved on this computer.");

SaasRuntimeState& runtimeState()
{
    return AppContext::current().state<SaasRuntimeState>();
}

// The JSON object in the middle part of a three-part token, if it decodes at every step.
std::optional<QJsonObject> tokenPayload(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('.'));
    // A token has the form header.payload.signature. A key without dots splits into one part and
    // is simply not a token.
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray encoded = parts[1].toLatin1();
    // Tokens are written without base64 padding; this restores it, so a part of 10 characters gets
    // two "=" and becomes 12 long.
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding runs while the result is converted to QString, so hasError() has a meaning only
    // after this line.
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Closes the exchange forcibly on every path.
struct ClosingReply {
    // Becomes null by itself when the reply is deleted elsewhere; the destructor then has nothing
    // to close.
    QPointer<QNetworkReply> reply;
    ~ClosingReply()
    {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

} // namespace

bool SaasRuntime::loaded()
{
    return runtimeState().loaded;
}
bool SaasRuntime::initialized()
{
    return runtimeState().initialized;
}
bool SaasRuntime::cloudReady()
{
    return runtimeState().cloudReady;
}
bool SaasRuntime::setupComplete()
{
    return runtimeState().setupComplete;
}
QString SaasRuntime::mode()
{
    return runtimeState().mode;
}
QString SaasRuntime::url()
{
    return runtimeState().url;
}
QString SaasRuntime::publishableKey()
{
    return runtimeState().publishableKey;
}

BackendClient* SaasRuntime::client()
{
    return runtimeState().cloudReady ? runtimeState().client.get() : nullptr;
}

// Constructor and destructor are defined here because the header only forward-declares
// BackendClient, and destroying the unique_ptr needs the complete type.
SaasRuntimeState::SaasRuntimeState() : buildConfig(SaasConfig::compiledIn()) {}
SaasRuntimeState::~SaasRuntimeState() = default;

SaasConfig SaasRuntime::buildConfig()
{
    return runtimeState().buildConfig;
}
// Has an effect on the set-up only before load(), which applies the build configuration once; a
// later call changes just what buildConfig() returns.
void SaasRuntime::setBuildConfig(SaasConfig config)
{
    runtimeState().buildConfig = std::move(config);
}
HttpDeadlines SaasRuntime::connectionTimeouts()
{
    return runtimeState().connectionTimeouts;
}
void SaasRuntime::setConnectionTimeouts(HttpDeadlines deadlines)
{
    runtimeState().connectionTimeouts = deadlines;
}

bool SaasRuntime::isServerSecretKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.startsWith(SecretKeyPrefix))
        return true;
    const auto payload = tokenPayload(trimmed);
    // Legacy keys are tokens that name their role in the payload, and the anonymous key has the
    // same shape, so only this claim tells them apart. The signature is not checked.
    return payload && payload->value(QLatin1String("role")) == QJsonValue(QStringLiteral("service_role"));
}

QString SaasRuntime::normalizeUrl(const QString& url)
{
    QString out = url.trimmed();
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

bool SaasRuntime::validCloudInput(const QString& url, const QString& key)
{
    if (!url.startsWith(QLatin1String("https://")))
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    return !key.isEmpty() && !isServerSecretKey(key);
}

bool SaasRuntime::looksLikePlaceholder(const QString& url)
{
    const QString lower = url.toLower();
    // Looks for the host anywhere in the lower-cased text, so a path, a port or capitals around it
    // make no difference.
    return std::any_of(PlaceholderHosts.begin(), PlaceholderHosts.end(),
                       [&lower](const QString& host) { return lower.contains(host); });
}

QCoro::Task<void> SaasRuntime::load()
{
    auto& s = runtimeState();
    if (s.loaded)
        co_return;
    // Set before anything is read, so a later call returns at once. The body never suspends, and
    // no caller can see half-read values.
    s.loaded = true;
    auto& store = Environment::current().prefs();
    s.mode = store.getString(ModeKey).value_or(QString());
    s.url = store.getString(UrlKey).value_or(QString()).trimmed();
    s.publishableKey = store.getString(PublishableKeyKey).value_or(QString()).trimmed();
    s.setupComplete = store.getBool(SetupCompleteKey).value_or(false);

    // Comes before the build configuration, so that a set-up wiped here can still end in cloud
    // mode when the build supplies a usable project.
    if (isServerSecretKey(s.publishableKey))
        dropStoredSecretKey();
    applyBuildConfig();
}

void SaasRuntime::dropStoredSecretKey()
{
    auto& s = runtimeState();
    auto& store = Environment::current().prefs();
    if (s.setupComplete && s.mode == QLatin1String("cloud")) {
        // The whole cloud set-up goes: the set-up page asks for a project again.
        s.mode.clear();
        s.url.clear();
        s.publishableKey.clear();
        s.setupComplete = false;
        for (const auto& key : {ModeKey, UrlKey, PublishableKeyKey, SetupCompleteKey})
            store.remove(key);
        return;
    }
    // A secret key is never kept, even where it would not be used; the mode choice stays.
    s.publishableKey.clear();
    store.remove(PublishableKeyKey);
}

// Replaces whatever load() has read, a stored "local" choice included. An unusable configuration
// leaves the stored values as they are.
void SaasRuntime::applyBuildConfig()
{
    const SaasConfig config = runtimeState().buildConfig;
    if (!config.isConfigured() || looksLikePlaceholder(config.url) ||
        isServerSecretKey(config.effectiveKey()))
        return;
    auto& s = runtimeState();
    s.mode = QStringLiteral("cloud");
    s.url = config.url.trimmed();
    s.publishableKey = config.effectiveKey();
    s.setupComplete = true;
    // The choice holds for this run even when the store cannot keep it; the build-time
    // configuration is applied again at the next start anyway.
    if (!storeCloudChoice())
        qCWarning(lcSaas) << "The build-time cloud configuration could not be stored";
}

bool SaasRuntime::storeCloudChoice()
{
    auto& s = runtimeState();
    auto& store = Environment::current().prefs();
    // The writes stop at the first failure and the completion flag comes last, so a first set-up
    // that is cut short is not read back as complete.
    return store.setString(ModeKey, QStringLiteral("cloud")) && store.setString(UrlKey, s.url) &&
           store.setString(PublishableKeyKey, s.publishableKey) && store.setBool(SetupCompleteKey, true);
}

QCoro::Task<void> SaasRuntime::initialize()
{
    co_await load();
    auto& s = runtimeState();
    if (s.initialized)
        co_return;
    // Set before the client starts: a second call during the start returns at once, possibly with
    // cloudReady still false. A failed start is not tried again here; saveCloudConfiguration() can
    // still start a client.
    s.initialized = true;
    if (!s.setupComplete || s.mode != QLatin1String("cloud"))
        co_return;
    if (!validCloudInput(s.url, s.publishableKey)) {
        s.cloudReady = false;
        co_return;
    }
    QString failure;
    try {
        co_await startClient(s.url, s.publishableKey);
        s.cloudReady = true;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = currentErrorText();
    }
    // Null means that nothing was caught; an error whose text is empty but not null still counts
    // as a failure.
    if (!failure.isNull()) {
        s.cloudReady = false;
        // C++ exceptions carry no stack trace; the text is all there is to write.
        qCWarning(lcSaas).noquote() << QStringLiteral("SaaS backend initialization failed: ") + failure;
    }
}

// The client stays local until start() has succeeded. If it throws, the new client is destroyed
// and the shared state is untouched. The strings are taken by value because the coroutine may
// outlive the caller's own.
QCoro::Task<void> SaasRuntime::startClient(QString url, QString key)
{
    auto client = std::make_unique<BackendClient>(QUrl(url), key);
    co_await client->start();
    runtimeState().client = std::move(client);
}

QCoro::Task<bool> SaasRuntime::testConnection(QString url, QString key)
{
    const Reach reach = co_await checkConnection(std::move(url), std::move(key));
    co_return reach == Reach::Reached;
}

QCoro::Task<SaasRuntime::Reach> SaasRuntime::checkConnection(QString url, QString key)
{
    url = normalizeUrl(url);
    key = key.trimmed();
    // Refused input ends here without a request, so a server secret key is never sent by the test.
    if (!validCloudInput(url, key) || looksLikePlaceholder(url))
        co_return Reach::Unreached;

    QNetworkRequest request(QUrl(url + QStringLiteral("/auth/v1/settings")));
    request.setRawHeader("apikey", key.toUtf8());
    request.setRawHeader("accept", "application/json");
    // HTTP/1.1 keeps "request sent" observable for the connect deadline.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const ClosingReply exchange{Environment::current().network().get(request)};
    // Shared: the reply may report after this frame is gone.
    const auto untrusted = std::make_shared<bool>(false);
    // Only records the reason. Since ignoreSslErrors() is not called, Qt still fails the
    // handshake.
    QObject::connect(exchange.reply, &QNetworkReply::sslErrors, exchange.reply,
                     [untrusted](const QList<QSslError>&) { *untrusted = true; });
    // Looks at the reply when called, not when defined. The shared flag keeps the verdict even if
    // the reply is gone by then.
    const auto failed = [&] {
        return *untrusted ||
                       (exchange.reply && exchange.reply->error() == QNetworkReply::SslHandshakeFailedError)
                   ? Reach::UntrustedCertificate
                   : Reach::Unreached;
    };
    // A body that stalls after the headers must not hold the test for ever: the whole exchange
    // gets both deadlines together.
    const HttpDeadlines deadlines = runtimeState().connectionTimeouts;
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, exchange.reply, &QNetworkReply::abort);
    // With 8 s to connect and 10 s to the response, the exchange is aborted after 18 s. An aborted
    // reply finishes with an error, which ends the wait below.
    overall.start(deadlines.connect + deadlines.responseStart);
    const bool started = co_await awaitResponseStart(exchange.reply, deadlines);
    if (!started || !exchange.reply)
        co_return failed();
    co_await qCoro(exchange.reply.data()).waitForFinished();
    // The reply may have been deleted while this coroutine was suspended, so the pointer is
    // checked again after the wait.
    if (!exchange.reply)
        co_return Reach::Unreached;
    exchange.reply->readAll();
    // Gives 0 when no status arrived, which lies outside 200 to 299. A 401 for a wrong key counts
    // as Unreached too, like no answer at all.
    const int status = exchange.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return exchange.reply->error() == QNetworkReply::NoError&& status >= 200 && status < 300
        ? Reach::Reached
        : Reach::Unreached;
}

QCoro::Task<void> SaasRuntime::saveCloudConfiguration(QString url, QString key)
{
    url = normalizeUrl(url);
    key = key.trimmed();
    // validCloudInput() would refuse such a key as well; testing it first gives the user the
    // specific message.
    if (isServerSecretKey(key))
        throw AppError::format(SecretKeyMessage);
    if (!validCloudInput(url, key))
        throw AppError::format(InvalidInputMessage);
    auto& s = runtimeState();
    // Saving the running project again is allowed: it is tested and stored once more and keeps its
    // client. Another URL or key is refused, because the client in use was built with the old
    // ones.
    if (s.initialized && s.cloudReady && (url != s.url || key != s.publishableKey))
        throw AppError::state(AlreadyInitializedMessage);
    const Reach reach = co_await checkConnection(url, key);
    if (reach == Reach::UntrustedCertificate)
        throw AppError::network(UntrustedCertificateMessage);
    if (reach != Reach::Reached)
        throw AppError::network(UnverifiedMessage);
    if (!s.cloudReady) {
        co_await startClient(url, key); // its error reaches the caller; nothing is stored
        s.cloudReady = true;
        // Keeps a later initialize() from starting a second client.
        s.initialized = true;
    }
    // The state changes before the write, so when storing fails the caller gets the error although
    // this run already uses the project.
    s.mode = QStringLiteral("cloud");
    s.url = url;
    s.publishableKey = key;
    s.setupComplete = true;
    if (!storeCloudChoice())
        throw AppError::generic(NotStoredMessage);
}

QCoro::Task<void> SaasRuntime::chooseLocalMode()
{
    auto& s = runtimeState();
    s.mode = QStringLiteral("local");
    s.url.clear();
    s.publishableKey.clear();
    s.setupComplete = true;
    auto& store = Environment::current().prefs();
    // As in storeCloudChoice(), the first failure skips the remaining steps, while the choice
    // already holds in memory.
    if (!store.setString(ModeKey, s.mode) || !store.remove(UrlKey) || !store.remove(PublishableKeyKey) ||
        !store.setBool(SetupCompleteKey, true))
        throw AppError::generic(NotStoredMessage);
    co_return;
}
