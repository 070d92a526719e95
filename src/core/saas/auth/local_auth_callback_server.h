#pragma once

#include <QByteArray>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

class QTcpServer;

// The loopback web server that e-mail links of the authentication service lead to. Every
// request gets a page that sends the browser on to "vantorel://auth/callback" with the query
// and fragment unchanged, which the system hands to this application. Nothing of a request is
// logged: its query carries the authorisation code.
class LocalAuthCallbackServer {
public:
    static constexpr quint16 DefaultPort = 3000;

    LocalAuthCallbackServer() = delete;

    // Once per process: binds 127.0.0.1 at the configured port. A port in use is no error;
    // the server is then absent for this process, and the log says so once.
    static QCoro::Task<void> start();
    static bool serverStarted();
    // Bound and answering.
    static bool listening();
    // Started, but the port was in use (another program, or another copy of this application
    // that started first): links of account e-mails go there, not to this process.
    static bool portTaken();
    // True the first time it is asked after the port was found taken, false ever after: the
    // screen says it once.
    static bool takePortTakenNotice();

    // The address given to the authentication service: http://localhost at the configured
    // port, or at the bound port when any free port was asked for.
    static QUrl redirectUri();

    // Before start(): 0 asks for any free port.
    static void setPort(quint16 port);
    static quint16 port();

    // The reply body.
    static QByteArray page();
};

// The loopback server of this process; held by the application's home (AppContext).
struct LoopbackCallbackState {
    LoopbackCallbackState();
    ~LoopbackCallbackState();
    bool started = false;
    quint16 configuredPort = LocalAuthCallbackServer::DefaultPort;
    quint16 boundPort = 0;
    bool portTaken = false;
    bool portTakenNoticed = false;
    std::unique_ptr<QTcpServer> server;
};
