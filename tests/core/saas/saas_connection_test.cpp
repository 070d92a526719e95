/*
 * Checks how a Supabase project and key are judged before they are used: the live connection test,
 * the recognition of server secret keys, and the build-time configuration. The connection tests
 * run against a local HTTPS server that can answer, stall or fail at each stage, and a stage that
 * goes wrong has to come out as plain false. Input that is refused outright must not cause a
 * request at all, which is checked both at the network layer and at the server.
 */
#include "core/saas/saas_test_support.h"

#include "platform/environment.h"
#include "support/counting_network.h"
#include "support/event_wait.h"
#include "support/local_https_server.h"
#include "support/log_capture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

namespace {

const QString SettingsPath = QStringLiteral("/auth/v1/settings");
const QString PublishableKey = QStringLiteral("sb_publishable_test_key");

struct ConnectionTest : SaasFixture {
    LocalHttpsServer server;
    // Runs the coroutine to its end, so when it returns the requests the server has recorded can
    // be checked.
    bool test(const QString& url, const QString& key = PublishableKey)
    {
        return runTask(SaasRuntime::testConnection(url, key));
    }
};

TEST_F(ConnectionTest, AsksTheAuthSettingsWithTheKeyAndStripsTrailingSlashes)
{
    server.setReply(SettingsPath, {200, R"({"external":{}})"});
    EXPECT_TRUE(test(QStringLiteral(" ") + server.origin() + QStringLiteral("//"),
                     QStringLiteral(" ") + PublishableKey));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, SettingsPath);
    EXPECT_EQ(request.header("apikey"), PublishableKey.toUtf8());
    EXPECT_EQ(request.header("accept"), "application/json");
}

// Each parameter pairs the status the server replies with and the result expected from the test.
class StatusTest : public ConnectionTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(StatusTest, OnlyA2xxStatusPasses)
{
    // The body is the same for every status, so the status alone decides. 204 passes like 200.
    server.setReply(SettingsPath, {GetParam().first, R"({"message":"reply"})"});
    EXPECT_EQ(test(server.origin()), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         ::testing::Values(std::pair{200, true}, std::pair{204, true}, std::pair{401, false},
                                           std::pair{404, false}, std::pair{500, false}));

TEST_F(ConnectionTest, AServerThatNeverAnswersGivesFalse)
{
    server.setNeverAnswer(true);
    EXPECT_FALSE(test(server.origin()));
    EXPECT_EQ(server.requests().size(), 1) << "the request was sent; only the answer is missing";
}

// Headers arrive in time, then the body stalls: the whole exchange still ends within the two
// deadlines together.
TEST_F(ConnectionTest, ABodyThatNeverCompletesGivesFalseWithinBothDeadlines)
{
    // One byte is sent while 100 are declared, so the client keeps waiting for the other 99.
    LocalHttpsServer::Reply stalled{200, "{"};
    stalled.declaredLength = 100;
    server.setReply(SettingsPath, stalled);
    // Together the deadlines give 600 + 400 = 1000 ms, well inside the 4000 ms that the wait below
    // allows.
    SaasRuntime::setConnectionTimeouts({std::chrono::milliseconds(600), std::chrono::milliseconds(400)});
    // Empty means that the call has not returned yet, which keeps a hang apart from a returned
    // false.
    std::optional<bool> result;
    // The lambda needs a name: its captures live in the closure object, and the coroutine still
    // uses them after it suspends. A temporary closure would be gone by then.
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await SaasRuntime::testConnection(server.origin(), PublishableKey);
    };
    // The task is held while waitUntil lets the pending work go on; the result arrives through the
    // captured optional.
    auto task = run();
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 4000)) << "still waiting for the body";
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ConnectionTest, AHandshakeThatNeverCompletesGivesFalse)
{
    server.setSilentBeforeHandshake(true);
    // Without a handshake no headers can arrive, so the first deadline of 300 ms has to end the
    // call. The second is set long so that it cannot be what ends it.
    SaasRuntime::setConnectionTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(10000)});
    EXPECT_FALSE(test(server.origin()));
    // Connections are counted here because no HTTP request can be read before the handshake is
    // done.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(ConnectionTest, AnUntrustedCertificateGivesFalse)
{
    LocalHttpsServer untrusted(TestCertificate::create());
    untrusted.setReply(SettingsPath, {200, "{}"});
    EXPECT_FALSE(test(untrusted.origin()));
    // The connection ends during the handshake, before the request and its key are sent.
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

// A refused certificate leaves one line that names its fault; the link's code and the token
// of the request never reach the log.
TEST_F(ConnectionTest, ARefusedCertificateIsLoggedWithoutTheQueryOrTheToken)
{
    LocalHttpsServer untrusted(TestCertificate::create());
    LogCapture log;
    // This request goes straight through the shared network and not through testConnection, so the
    // log line has to come from the network layer. The code in the query and the token in the
    // header are distinctive texts to search the log for.
    QNetworkRequest request(
        QUrl(untrusted.origin() + QStringLiteral("/auth/v1/token?grant_type=pkce&code=c0de-77")));
    request.setRawHeader("Authorization", "Bearer t0ken-42");
    // The caller owns the reply that get() returns. Declared last, it is destroyed before the log
    // and the server.
    std::unique_ptr<QNetworkReply> reply(Environment::current().network().get(request));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError);
    const QStringList lines = log.lines().filter(QStringLiteral("TLS failure"));
    // Stops the test here if the count is wrong, because the checks below index the first line.
    ASSERT_EQ(lines.size(), 1) << log.text().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("127.0.0.1:%1").arg(untrusted.port())))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << lines[0].toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("c0de-77")));
    EXPECT_FALSE(log.contains(QStringLiteral("t0ken-42")));
}

TEST_F(ConnectionTest, NothingListeningGivesFalse)
{
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the socket again leaves a port number on
    // which nothing listens.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_FALSE(test(QStringLiteral("https://127.0.0.1:%1").arg(port)));
}

TEST_F(ConnectionTest, InvalidInputPlaceholdersAndSecretKeysAreNeverSent)
{
    // Requests are counted at the network layer as well, since one to a placeholder host would not
    // show up at the local server.
    CountingNetwork* counting = CountingNetwork::install();
    const QString valid = server.origin();
    // The first five entries pair a bad URL with a good key, the last three a good URL with a bad
    // key, so each is refused for one reason. The scheme must be lower-case "https", while
    // placeholder hosts are recognised in any case.
    const std::vector<std::pair<QString, QString>> refused = {
        {QStringLiteral("http://127.0.0.1:%1").arg(server.port()), PublishableKey},
        {QStringLiteral("HTTPS://127.0.0.1:%1").arg(server.port()), PublishableKey},
        {QStringLiteral("https://your-project.supabase.co"), PublishableKey},
        {QStringLiteral("https://your-project-ref.supabase.co/"), PublishableKey},
        {QStringLiteral("https://Example.Supabase.co"), PublishableKey},
        {valid, QString()},
        {valid, QStringLiteral("sb_secret_abc")},
        {valid, jwtWithRole(QStringLiteral("service_role"))},
    };
    for (const auto& [url, key] : refused)
        EXPECT_FALSE(test(url, key)) << url.toStdString() << " " << key.toStdString();
    EXPECT_EQ(counting->requests.size(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// --- kinds of key ----------------------------------------------------------------------------

struct KeyCase {
    // Becomes part of the test's name, so it must be unique in the list and consist of letters,
    // digits or underscores.
    const char* name;
    QString key;
    bool secret;
};

// GoogleTest finds this overload by argument type and shows the case's name in place of the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecretKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SecretKeyTest, Classifies)
{
    EXPECT_EQ(SaasRuntime::isServerSecretKey(GetParam().key), GetParam().secret);
}

// A key is secret by its prefix, after trimming, or as a token of exactly three parts whose
// payload is a JSON object with the string role "service_role". Whatever cannot be read that way
// gives false and no error: a fourth part, a payload that is an array, or one with the byte 0xff,
// which is not valid UTF-8, even though the role is spelled out in it.
INSTANTIATE_TEST_SUITE_P(
    Keys, SecretKeyTest,
    ::testing::Values(
        KeyCase{"secretPrefix", QStringLiteral("sb_secret_0123456789"), true},
        KeyCase{"secretPrefixPadded", QStringLiteral("  sb_secret_0123456789\n"), true},
        KeyCase{"publishable", QStringLiteral("sb_publishable_0123456789"), false},
        KeyCase{"prefixNotAtStart", QStringLiteral("x_sb_secret_0123"), false},
        KeyCase{"serviceRoleToken", jwtWithRole(QStringLiteral("service_role")), true},
        KeyCase{"anonToken", jwtWithRole(QStringLiteral("anon")), false},
        KeyCase{"tokenWithoutRole", jwtWith({{QStringLiteral("iss"), QStringLiteral("supabase")}}), false},
        KeyCase{"roleNotAString", jwtWith({{QStringLiteral("role"), 1}}), false},
        KeyCase{"undecodableParts", QStringLiteral("not.a.token"), false},
        KeyCase{"fourParts", jwtWithRole(QStringLiteral("service_role")) + QStringLiteral(".x"), false},
        KeyCase{"payloadNotAnObject",
                QStringLiteral("a.") +
                    QString::fromLatin1(QByteArray(R"(["service_role"])")
                                            .toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals)) +
                    QStringLiteral(".c"),
                false},
        KeyCase{"payloadNotUtf8",
                QStringLiteral("a.") +
                    QString::fromLatin1(QByteArray("{\"role\":\"service_role\",\"x\":\"\xff\"}")
                                            .toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals)) +
                    QStringLiteral(".c"),
                false},
        KeyCase{"empty", QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- build-time configuration ----------------------------------------------------------------

TEST(SaasConfigTest, EffectiveKeyAndConfigured)
{
    // The members are the URL, the publishable key and the anon key, in that order. The
    // publishable key wins when both are given, and it is returned trimmed.
    EXPECT_EQ((SaasConfig{{}, QStringLiteral(" pk "), QStringLiteral("anon")}).effectiveKey(),
              QStringLiteral("pk"));
    // A key of blanks only counts as missing, so the anon key is used.
    EXPECT_EQ((SaasConfig{{}, QStringLiteral(" "), QStringLiteral(" anon ")}).effectiveKey(),
              QStringLiteral("anon"));
    // The URL is trimmed before its scheme is checked; without that the leading blank would make
    // it fail.
    EXPECT_TRUE(
        (SaasConfig{QStringLiteral(" https://a.supabase.co"), QStringLiteral("pk"), {}}).isConfigured());
    EXPECT_FALSE(
        (SaasConfig{QStringLiteral("http://a.supabase.co"), QStringLiteral("pk"), {}}).isConfigured());
    // With both keys blank or empty there is no effective key, and a good URL alone is not enough.
    EXPECT_FALSE(
        (SaasConfig{QStringLiteral("https://a.supabase.co"), {}, QStringLiteral(" ")}).isConfigured());
    EXPECT_FALSE(SaasConfig{}.isConfigured());
}

} // namespace
