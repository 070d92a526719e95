#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SingleInstance;

// Brings the e-mail links of the authentication service home. The program registers itself as
// the handler of "vantorel:" links, takes a link it was started with, and listens for links
// that later copies hand over. A link "vantorel://auth/callback?code=..." completes the sign-up
// or password reset this application started (code exchange with the verifier it keeps); any
// other link is ignored, so a forged link cannot sign this workstation into another account.
// Links are never logged: they carry the authorisation code.
class DeepLinkService {
public:
    static constexpr int MaxTries = 30;
    static constexpr std::chrono::milliseconds TryInterval{250};

    struct Options {
        QString serverName;                                // empty: SingleInstance::defaultServerName()
        std::optional<QStringList> arguments;              // default: the program's arguments
        std::function<QCoro::Task<void>()> registerScheme; // default: UrlScheme::registerHandler()
    };

    DeepLinkService() = delete;

    // Before start().
    static void configure(Options options);

    // Once per process: registers the scheme, then hands a start-up link to a running copy
    // (handedToRunningCopy() then tells this copy to exit) or listens for links itself.
    static QCoro::Task<void> start();
    static bool started();
    static bool handedToRunningCopy();

    // The latest callback link not yet handled successfully.
    static std::optional<QUrl> pendingUri();
    // Handles the pending link once more (the start-up gate, after the runtime's start).
    static QCoro::Task<void> processPendingIfAny();

    // The callback handling: waits up to MaxTries x TryInterval for the backend client.
    static QCoro::Task<void> handleUri(QUrl uri);

    // vantorel://auth/callback, in any case.
    static bool isCallbackLink(const QUrl& uri);
    // The code of a code-exchange link; empty for any other form (tokens, errors).
    static QString exchangeCodeOf(const QUrl& uri);
};

// The links' state of this process; held by the application's home (AppContext).
struct DeepLinkState {
    DeepLinkState();
    ~DeepLinkState();
    DeepLinkService::Options options;
    bool started = false;
    bool handedOver = false;
    std::optional<QUrl> pending;
    std::unique_ptr<SingleInstance> listener;
};
