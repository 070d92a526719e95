/*
 * Checks the small loopback web server that a browser reaches from an e-mail link, and the page
 * that forwards it to the application's own scheme. The server gives the same page to each request
 * tried here, and the page's script carries the query and fragment on. The script is therefore
 * tested both as text and by running it. A port is set before start(), and redirectUri() then
 * tells the address to call.
 */
#include "core/saas/auth/local_auth_callback_server.h"

#include "support/cloud_sign_in_fixture.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>

#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

namespace {

// Holds copies of the parts under test, since the network objects are gone once send() returns.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray cacheControl;
    QByteArray body;
};

// The parameters are taken by value because the coroutine suspends, and a reference could outlive
// what it points to.
QCoro::Task<Reply> send(QByteArray method, QUrl url)
{
    QNetworkAccessManager network;
    // Declared after the manager so that it is destroyed first; the manager owns its replies and
    // would otherwise delete this one before the pointer did.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(QNetworkRequest(url), method));
    co_await reply.get();
    // The status stays 0 when no HTTP answer came, since the attribute is then empty.
    co_return Reply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->rawHeader("Content-Type"), reply->rawHeader("Cache-Control"), reply->readAll()};
}

// Each test is a new process: its own home, the server on any free port.
struct CallbackServerTest : ::testing::Test {
    TestEnv env;
    // Port 0 lets the system pick a free port, so a program already on 3000 does not disturb the
    // tests.
    void SetUp() override { LocalAuthCallbackServer::setPort(0); }
};

TEST_F(CallbackServerTest, RedirectAddressIsTheLoopbackHostAtPort3000)
{
    // The address follows from the port alone; the server is not started here, so 3000 need not be
    // free.
    LocalAuthCallbackServer::setPort(LocalAuthCallbackServer::DefaultPort);
    EXPECT_EQ(LocalAuthCallbackServer::redirectUri().toString(), QStringLiteral("http://localhost:3000"));
}

TEST_F(CallbackServerTest, EveryRequestGetsTheForwardingPage)
{
    runTask(LocalAuthCallbackServer::start());
    ASSERT_TRUE(LocalAuthCallbackServer::listening());
    const QUrl base = LocalAuthCallbackServer::redirectUri();
    // After start() the address must show the port really bound, not the 0 that was asked for.
    EXPECT_NE(base.port(), 0);
    for (const auto& [method, path] :
         {std::pair{"GET", "/"}, std::pair{"GET", "/some/where?code=abc-123&x=%2B1"},
          std::pair{"POST", "/callback"}}) {
        const Reply r = runTask(send(method, base.resolved(QUrl(QString::fromLatin1(path)))));
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
        // The requested address can hold a one-time code, so the browser is told to keep no copy
        // of the answer.
        EXPECT_EQ(r.cacheControl, "no-store");
        EXPECT_EQ(r.body, LocalAuthCallbackServer::page());
    }
}

TEST_F(CallbackServerTest, PageSendsTheBrowserOnWithQueryAndFragmentUnchanged)
{
    const QString page = QString::fromUtf8(LocalAuthCallbackServer::page());
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Vantorel</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Returning to Vantorel\u2026</h2>")));
    EXPECT_TRUE(page.contains(
        QStringLiteral("<p>You can close this tab if the application opens automatically.</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("font-family:\"Segoe UI\",Arial,sans-serif")));
    EXPECT_TRUE(page.contains(QStringLiteral("color:#0B1F3A")));
    EXPECT_TRUE(page.contains(QStringLiteral("padding:60px")));
    // The search part brings its own "?" and the hash its own "#", and both are empty when absent,
    // so plain joining is enough. Using replace() leaves no history entry for the loopback
    // address.
    EXPECT_TRUE(page.contains(QStringLiteral("window.location.replace(\"vantorel://auth/callback\" + "
                                             "window.location.search + window.location.hash)")));
}

// The page's own script, run against a stand-in location, sends the browser on with the
// query and fragment exactly as they came.
TEST(CallbackPageScript, SendsTheBrowserOnWithQueryAndFragmentUnchanged)
{
    // The path is dropped ("/any/path" vanishes), "%2F" stays encoded, and an address with neither
    // query nor fragment gives the bare link.
    const std::pair<const char*, const char*> cases[] = {
        {"http://localhost:3000/?code=6c1f%2F0a", "vantorel://auth/callback?code=6c1f%2F0a"},
        {"http://localhost:3000/any/path?code=x&type=signup", "vantorel://auth/callback?code=x&type=signup"},
        {"http://localhost:3000/#access_token=t&type=recovery",
         "vantorel://auth/callback#access_token=t&type=recovery"},
        {"http://localhost:3000/?error=access_denied#error_code=otp_expired",
         "vantorel://auth/callback?error=access_denied#error_code=otp_expired"},
        {"http://localhost:3000/", "vantorel://auth/callback"},
    };
    for (const auto& [address, link] : cases)
        EXPECT_EQ(CloudSignInFixture::runPageScript(LocalAuthCallbackServer::page(),
                                                    QUrl(QString::fromLatin1(address))),
                  QString::fromLatin1(link))
            << address;
}

TEST_F(CallbackServerTest, APortInUseLeavesTheApplicationWithoutTheServer)
{
    // The occupant takes a free port first, and the server is then pointed at that same port.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    LocalAuthCallbackServer::setPort(occupant.serverPort());
    EXPECT_NO_THROW(runTask(LocalAuthCallbackServer::start()));
    // serverStarted() records the attempt and listening() its success, so here they differ.
    EXPECT_TRUE(LocalAuthCallbackServer::serverStarted());
    EXPECT_FALSE(LocalAuthCallbackServer::listening());
    // No second try in this process.
    occupant.close();
    // The port is free by now, so a server that still does not listen shows that start() tries
    // only once.
    runTask(LocalAuthCallbackServer::start());
    EXPECT_FALSE(LocalAuthCallbackServer::listening());
}

} // namespace
