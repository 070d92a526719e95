#pragma once

// Cloud sign-in against the workspace server: a fresh process state per test, a keychain that
// survives restart(), the sign-in pauses recorded (they pass at once) and the loopback
// callback on a free port. E-mail links are followed as a browser would.

#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/deep_link_service.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "platform/backend/secret_store.h"
#include "support/event_wait.h"
#include "support/test_paths.h"
#include "support/workspace_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcoronetworkreply.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A workspace server process of one test, on the shared database with the shared keys, whose
// redirect allow list also holds the given address: the shared server allows the loopback
// callback at port 3000 only, and tests run it on a free port.
class LoopbackRedirectServer {
public:
    explicit LoopbackRedirectServer(const QUrl& redirect)
    {
        QFile shared(WorkspaceServer::shared().configPath());
        if (!shared.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the workspace server configuration");
        QJsonObject config = QJsonDocument::fromJson(shared.readAll()).object();
        QJsonArray allowed = config.value(QStringLiteral("redirectAllowList")).toArray();
        if (allowed.isEmpty())
            allowed = {QStringLiteral("http://localhost:3000"), QStringLiteral("http://127.0.0.1:3000"),
                       QStringLiteral("vantorel://")};
        allowed.append(redirect.toString());
        config.insert(QStringLiteral("redirectAllowList"), allowed);
        QFile own(m_dir.filePath(QStringLiteral("server.json")));
        if (!own.open(QIODevice::WriteOnly) || own.write(QJsonDocument(config).toJson()) < 0)
            throw std::runtime_error("cannot write the test server configuration");
        own.close();
        launch(own.fileName());
    }
    ~LoopbackRedirectServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl origin() const { return m_origin; }

private:
    void launch(const QString& configFile)
    {
        const QString stateFile = m_dir.filePath(QStringLiteral("state.json"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(buildPath(QStringLiteral("/tools/workspace-server/workspace-server")),
                        {QStringLiteral("--config"), configFile, QStringLiteral("--port"),
                         QStringLiteral("0"), QStringLiteral("--state-file"), stateFile,
                         QStringLiteral("--parent-pid"),
                         QString::number(QCoreApplication::applicationPid())});
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(stateFile)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                throw std::runtime_error("the test workspace server did not start");
            m_process.waitForReadyRead(20);
        }
        QFile state(stateFile);
        state.open(QIODevice::ReadOnly);
        m_origin = QUrl(
            QJsonDocument::fromJson(state.readAll()).object().value(QStringLiteral("origin")).toString());
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_origin;
};

struct CloudSignInFixture : SaasFixture {
    WorkspaceServer& ws = WorkspaceServer::shared();
    std::shared_ptr<InMemorySecretStore> keychain = std::make_shared<InMemorySecretStore>();
    std::vector<std::chrono::milliseconds> waits;
    QString linkServerName = QStringLiteral("korvalinde-test-") + QUuid::createUuid().toString(QUuid::Id128);

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.onEveryHome([this](AppContext& home) {
            // The fixture's keychain at the time of the (re)start: a test may swap it.
            home.environment().setSecretStore(keychain);
            LocalAuthCallbackServer::setPort(0);
            AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                waits.push_back(d);
                co_return;
            });
        });
    }

    QUrl workspaceOrigin = ws.origin();

    void storeWorkspace() { storeCloudSetup(workspaceOrigin.toString(), ws.publishableKey()); }
    // Stored cloud set-up and the runtime started, as the start-up gate does.
    void connectCloud()
    {
        storeWorkspace();
        runTask(SaasRuntime::initialize());
        ASSERT_TRUE(SaasRuntime::cloudReady());
    }
    // A new process on this computer: the keychain and the preferences stay.
    void restartProcess() { restart(); }
    BackendClient& client() { return *SaasRuntime::client(); }
    // Waits until a realtime channel whose name passes the test has joined.
    bool channelJoined(const std::function<bool(const QString& name)>& named)
    {
        return waitUntil([&] {
            for (RealtimeChannel* channel : client().realtime().channels()) {
                if (named(channel->name()) && channel->state() == RealtimeChannel::State::Joined)
                    return true;
            }
            return false;
        });
    }
    RootApp* root() { return RootApp::current(); }
    bool signedInAs(const QString& email)
    {
        BackendClient* c = SaasRuntime::client();
        const auto user = c ? c->auth().currentUser() : std::nullopt;
        return user && user->email.compare(email, Qt::CaseInsensitive) == 0;
    }
    // The listener as the running application has it; links then arrive as from a second copy.
    void startLinkListener()
    {
        DeepLinkService::configure({linkServerName, QStringList{QStringLiteral("korvalinde")},
                                    []() -> QCoro::Task<void> { co_return; }});
        runTask(DeepLinkService::start());
    }

    // The latest recorded e-mail of that kind to the address.
    RecordedEmail emailTo(const QString& address, const QString& kind)
    {
        RecordedEmail found;
        waitUntil([&] {
            for (const auto& e : ws.emailsTo(address)) {
                if (e.kind == kind && e.createdAt >= found.createdAt)
                    found = e;
            }
            return !found.link.isEmpty();
        });
        EXPECT_FALSE(found.link.isEmpty())
            << "no " << kind.toStdString() << " e-mail to " << address.toStdString();
        return found;
    }

    // A GET as a browser sends it, without following redirects.
    static QCoro::Task<std::pair<int, QByteArray>> browserGet(QUrl url, QByteArray* location = nullptr)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        co_await reply.get();
        if (location)
            *location = reply->rawHeader("Location");
        co_return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->readAll()};
    }

    // Follows the e-mail's link to where the server redirects (the loopback callback address).
    QUrl followEmailLink(const RecordedEmail& email)
    {
        QByteArray location;
        const auto [status, body] = runTask(browserGet(QUrl(email.link), &location));
        EXPECT_EQ(status, 303) << body.toStdString();
        return QUrl(QString::fromUtf8(location));
    }

    // The loopback page at that address, then the link its script sends the browser on to.
    QUrl openLoopbackPage(const QUrl& address)
    {
        const auto [status, body] = runTask(browserGet(address));
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, LocalAuthCallbackServer::page());
        return QUrl(runPageScript(body, address));
    }

    // Runs the page's own script as a browser at that address would, with a stand-in location
    // that records where the page sends the browser; empty when it sends it nowhere.
    static QString runPageScript(const QByteArray& page, const QUrl& address)
    {
        const QString html = QString::fromUtf8(page);
        const qsizetype open = html.indexOf(QStringLiteral("<script>"));
        const qsizetype close = html.indexOf(QStringLiteral("</script>"));
        if (open < 0 || close < open)
            return {};
        QJSEngine js;
        QJSValue location = js.newObject();
        location.setProperty(QStringLiteral("search"),
                             address.hasQuery() ? QLatin1Char('?') + address.query(QUrl::FullyEncoded)
                                                : QString());
        location.setProperty(QStringLiteral("hash"),
                             address.hasFragment() ? QLatin1Char('#') + address.fragment(QUrl::FullyEncoded)
                                                   : QString());
        QJSValue window = js.newObject();
        window.setProperty(QStringLiteral("location"), location);
        js.globalObject().setProperty(QStringLiteral("window"), window);
        js.globalObject().setProperty(QStringLiteral("location"), location);
        js.evaluate(QStringLiteral(
            "var sentTo = ''; window.location.replace = function (u) { sentTo = String(u); };"));
        const QJSValue result = js.evaluate(html.mid(open + 8, close - open - 8));
        EXPECT_FALSE(result.isError()) << result.toString().toStdString();
        return js.globalObject().property(QStringLiteral("sentTo")).toString();
    }
};
