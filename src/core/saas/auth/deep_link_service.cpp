/*
 * Takes an authentication link from the command line or from a later copy of the program and turns
 * its code into a session. start() either sends the start-up link to a running copy or listens for
 * links itself; both ways of receiving a link end in handleUri(), which filters it, waits for the
 * backend client and runs the exchange. The pending link, flags, options and listener sit in one
 * DeepLinkState per application home. configure() has to come before start(), which reads the
 * options.
 */
#include "core/saas/auth/deep_link_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"
#include "platform/links/single_instance.h"
#include "platform/links/url_scheme.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <memory>

Q_LOGGING_CATEGORY(lcLinks, "korvalinde.links")

namespace {

DeepLinkState& state()
{
    return AppContext::current().state<DeepLinkState>();
}

// Finds the first argument that parses strictly as a URL of the application's scheme, or returns
// an empty string.
QString firstLinkArgument(const QStringList& arguments)
{
    // Index 0 is the program's own path, so the search begins at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments[i], QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(UrlScheme::Scheme, Qt::CaseInsensitive) == 0)
            return arguments[i];
    }
    return {};
}

// start() does not await this task, so no caller would see an exception; a failure is logged here
// and links from later copies still work.
QCoro::Task<void> registerScheme()
{
    const auto& custom = state().options.registerScheme;
    try {
        if (custom)
            co_await custom();
        else
            co_await UrlScheme::registerHandler();
    } catch (const std::exception& error) {
#ifdef Q_OS_WIN
        qCDebug(lcLinks).noquote() << "Unable to register Windows auth protocol: " + errorText(error);
#else
        qCDebug(lcLinks).noquote() << "Unable to register the auth link handler: " + errorText(error);
#endif
    }
}

// Checks names only, so an item with an empty value, such as "error=", counts too.
bool holdsTokensOrError(const QUrlQuery& query)
{
    for (const char* key : {"access_token", "refresh_token", "error", "error_code", "error_description"}) {
        if (query.hasQueryItem(QLatin1String(key)))
            return true;
    }
    return false;
}

// A listener that cannot listen is logged and not fatal: start() goes on and still handles its own
// link.
void listenForLinks(DeepLinkState& s)
{
    if (!s.listener->listen()) {
        qCDebug(lcLinks).noquote() << "Deep link listener error: " + s.listener->errorString();
        return;
    }
    // The listener is also the context object, so the connection ends with it.
    QObject::connect(
        s.listener.get(), &SingleInstance::messageReceived, s.listener.get(),
        [](const QString& message) { DeepLinkService::handleUri(QUrl(message, QUrl::StrictMode)); });
}

// One code exchange; the link stays pending only when the exchange failed.
QCoro::Task<void> exchange(BackendClient& client, QUrl uri, QString code)
{
    try {
        co_await client.auth().exchangeCodeForSession(code);
        qCDebug(lcLinks) << "Supabase auth callback handled.";
        state().pending.reset();
    } catch (const BackendError& error) {
        if (error.code == QLatin1String("pkce_code_verifier_not_found")) {
            // No sign-up or reset of this application waits for a link.
            qCDebug(lcLinks) << "Supabase auth callback ignored: no sign-in is waiting for it.";
            // Dropped instead of kept, so processPendingIfAny() does not try it again.
            state().pending.reset();
            co_return;
        }
        qCDebug(lcLinks).noquote() << "Supabase auth callback failed: " + errorText(error);
        state().pending = uri;
    } catch (const std::exception& error) {
        qCDebug(lcLinks).noquote() << "Supabase auth callback failed: " + errorText(error);
        state().pending = uri;
    }
}

} // namespace

// Defined here, where SingleInstance is a complete type; the header only declares it, and the
// unique_ptr needs it to destroy the listener.
DeepLinkState::DeepLinkState() = default;
DeepLinkState::~DeepLinkState() = default;

void DeepLinkService::configure(Options options)
{
    state().options = std::move(options);
}

QCoro::Task<void> DeepLinkService::start()
{
    DeepLinkState& s = state();
    if (s.started)
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once.
    s.started = true;
    // Registration runs a program and only matters for links sent later: it goes on in the
    // background instead of holding back the first window.
    registerScheme();
    const QString name =
        s.options.serverName.isEmpty() ? SingleInstance::defaultServerName() : s.options.serverName;
    const QString link = firstLinkArgument(s.options.arguments.value_or(QCoreApplication::arguments()));
    s.listener = std::make_unique<SingleInstance>(name);
    // Without a link no running copy is contacted, and this copy goes straight to listening.
    if (!link.isEmpty() && co_await s.listener->sendToRunning(link)) {
        s.handedOver = true;
        co_return;
    }
    listenForLinks(s);
    if (!link.isEmpty())
        handleUri(QUrl(link, QUrl::StrictMode)); // waits for the client in the background
}

bool DeepLinkService::started()
{
    return state().started;
}
bool DeepLinkService::handedToRunningCopy()
{
    return state().handedOver;
}
std::optional<QUrl> DeepLinkService::pendingUri()
{
    return state().pending;
}

QCoro::Task<void> DeepLinkService::processPendingIfAny()
{
    // Works on a copy, because the exchange resets or replaces the stored link.
    if (const auto pending = state().pending)
        co_await handleUri(*pending);
}

QCoro::Task<void> DeepLinkService::handleUri(QUrl uri)
{
    if (!isCallbackLink(uri))
        co_return;
    const QString code = exchangeCodeOf(uri);
    if (code.isEmpty()) {
        qCDebug(lcLinks) << "Supabase auth callback ignored: not a code-exchange link.";
        co_return;
    }
    // 30 tries 250 ms apart give the client about 7.5 seconds to appear.
    for (int attempt = 0; attempt < MaxTries; ++attempt) {
        if (BackendClient* client = SaasRuntime::client()) {
            co_await exchange(*client, uri, code);
            co_return;
        }
        // Stored before each wait, so the link outlasts a timeout and processPendingIfAny() can
        // take it up later.
        state().pending = uri;
        co_await AuthWait::wait(TryInterval);
    }
    qCDebug(lcLinks) << "Supabase auth callback timed out while waiting for client.";
}

bool DeepLinkService::isCallbackLink(const QUrl& uri)
{
    return uri.isValid() && uri.scheme().toLower() == UrlScheme::Scheme &&
           uri.host().toLower() == QLatin1String("auth") &&
           uri.path().toLower() == QLatin1String("/callback");
}

QString DeepLinkService::exchangeCodeOf(const QUrl& uri)
{
    // Splitting the still encoded text keeps an escaped separator inside its value: "code=a%26b"
    // stays one item and is decoded to "a&b" only on return.
    const QUrlQuery query(uri.query(QUrl::FullyEncoded));
    const QUrlQuery fragment(uri.fragment(QUrl::FullyEncoded));
    // One token or error item in either part rejects the link, even when it also has a code.
    if (holdsTokensOrError(query) || holdsTokensOrError(fragment))
        return {};
    return query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}
