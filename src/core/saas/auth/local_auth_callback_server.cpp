#include "core/saas/auth/local_auth_callback_server.h"

#include "core/app_context.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QTcpServer>

#include <memory>

Q_LOGGING_CATEGORY(lcAuthCallback, "korvalinde.auth.callback")

namespace {

class CallbackHttpServer final : public QAbstractHttpServer {
protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        auto responder = makeResponder(request, socket);
        responder.write(LocalAuthCallbackServer::page(),
                        {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}},
                        QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}
};

LoopbackCallbackState& callbackState()
{
    return AppContext::current().loopbackCallback();
}

} // namespace

LoopbackCallbackState::LoopbackCallbackState() = default;
LoopbackCallbackState::~LoopbackCallbackState() = default;

QCoro::Task<void> LocalAuthCallbackServer::start()
{
    LoopbackCallbackState& s = callbackState();
    if (s.started)
        co_return;
    s.started = true;
    auto server = std::make_unique<CallbackHttpServer>();
    const quint16 bound = server->listen(QHostAddress::LocalHost, s.configuredPort);
    if (bound == 0) {
        // Taken: the links of account e-mails reach whoever holds it, not this process.
        s.portTaken = true;
        qCWarning(lcAuthCallback).noquote()
            << QStringLiteral("Port %1 on 127.0.0.1 is in use (another program, or another copy of the "
                              "application): links in account e-mails (confirmation, password reset) will "
                              "not reach this copy.")
                   .arg(s.configuredPort);
        co_return;
    }
    s.boundPort = bound;
    s.server = std::move(server);
}

bool LocalAuthCallbackServer::serverStarted()
{
    return callbackState().started;
}
bool LocalAuthCallbackServer::listening()
{
    return callbackState().server != nullptr;
}

bool LocalAuthCallbackServer::portTaken()
{
    return callbackState().portTaken;
}

bool LocalAuthCallbackServer::takePortTakenNotice()
{
    LoopbackCallbackState& s = callbackState();
    if (!s.portTaken || s.portTakenNoticed)
        return false;
    s.portTakenNoticed = true;
    return true;
}

QUrl LocalAuthCallbackServer::redirectUri()
{
    const LoopbackCallbackState& s = callbackState();
    const quint16 port = s.configuredPort == 0 ? s.boundPort : s.configuredPort;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(port);
    return url;
}

void LocalAuthCallbackServer::setPort(quint16 port)
{
    callbackState().configuredPort = port;
}
quint16 LocalAuthCallbackServer::port()
{
    return callbackState().configuredPort;
}

QByteArray LocalAuthCallbackServer::page()
{
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html lang=\"en\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<title>Vantorel</title>\n"
               "<style>body{font-family:\"Segoe UI\",Arial,sans-serif;text-align:center;color:#0B1F3A;"
               "padding:60px;}</style>\n"
               "</head>\n"
               "<body>\n"
               "<h2>Returning to Vantorel\u2026</h2>\n"
               "<p>You can close this tab if the application opens automatically.</p>\n"
               "<script>window.location.replace(\"vantorel://auth/callback\" + window.location.search + "
               "window.location.hash);</script>\n"
               "</body>\n"
               "</html>\n")
        .toUtf8();
}
