// The backend client's log against the workspace server: every call is there with its method,
// path, status and duration, and nothing secret is.
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/workspace_server.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A Qt message handler is a plain function with no object behind it, so the captured lines have to
// live in a global.
QStringList g_lines;

// Keeps only lines of the backend's logging category. The rest are dropped and not passed to the
// previous handler, so they don't show while a test runs. A null category becomes an empty
// QByteArray and simply doesn't match.
void capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QByteArray(context.category) == "korvalinde.backend")
        g_lines << text;
}

struct BackendLogE2E : ::testing::Test {
    TestEnv env;
    WorkspaceServer& ws = WorkspaceServer::shared();
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        // Lines of an earlier test would otherwise satisfy or break the checks of this one.
        g_lines.clear();
        previous = qInstallMessageHandler(capture);
    }
    // Without this, later tests in the same program would go on logging into g_lines.
    void TearDown() override { qInstallMessageHandler(previous); }

    std::unique_ptr<BackendClient> makeClient()
    {
        BackendClient::Options options;
        options.secretStore = std::make_shared<InMemorySecretStore>();
        return std::make_unique<BackendClient>(ws.origin(), ws.publishableKey(), options);
    }
    // One entry per line, which lets the multiline patterns below anchor at the start and end of a
    // single entry.
    QString log() const { return g_lines.join(QLatin1Char('\n')); }
};

TEST_F(BackendLogE2E, ASignInAndFailingCallsAreLoggedWithoutSecrets)
{
    const TestWorkspace w = ws.createWorkspace();
    auto client = makeClient();
    runTask(client->start());
    EXPECT_THROW(runTask(client->auth().signInWithPassword(w.manager.email, QStringLiteral("Wrong-pass-9"))),
                 BackendError);
    // The session is kept because its tokens are among the texts searched for below.
    const AuthSession session =
        runTask(client->auth().signInWithPassword(w.manager.email, w.manager.password));
    EXPECT_THROW(runTask(client->from(QStringLiteral("no_such_table"))
                             .select(QStringLiteral("id"))
                             .eq(QStringLiteral("organization_id"), w.organizationId)
                             .execute()),
                 BackendError);
    runTask(client->auth().signOut());

    const QString text = log();
    // There is no "$" here, so text may follow the duration of a failed call. The pattern for
    // status 200 has one and allows nothing after it.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^POST /auth/v1/token -> 400 \\(\\d+ ms\\)"),
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^POST /auth/v1/token -> 200 \\(\\d+ ms\\)$"),
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
    // Any 4xx status will do. The arrow has to follow the table name directly, so the select and
    // eq filters must not appear in the path.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("^GET /rest/v1/no_such_table -> 4\\d\\d \\(\\d+ ms\\)"),
                           QRegularExpression::MultilineOption)))
        << text.toStdString();
    // Matches any 2xx status, such as 204.
    EXPECT_TRUE(text.contains(QStringLiteral("POST /auth/v1/logout -> 2"))) << text.toStdString();

    // The organization id was sent as a filter value above, so it would turn up if query strings
    // were logged.
    const QStringList secrets{
        session.accessToken, session.refreshToken, w.manager.password, QStringLiteral("Wrong-pass-9"),
        ws.publishableKey(), w.manager.email,      w.organizationId};
    for (const QString& secret : secrets) {
        // Any text contains the empty string, so an empty value would make the next check fail
        // with a misleading message.
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(text.contains(secret)) << "the log holds " << secret.toStdString();
    }
    // Matched without regard to case, so "Password" in a logged error text fails too. The "?"
    // stands for any query string.
    for (const char* word : {"apikey", "Bearer", "?", "grant_type", "password"})
        EXPECT_FALSE(text.contains(QLatin1String(word), Qt::CaseInsensitive)) << "the log holds " << word;
}

TEST_F(BackendLogE2E, AnUnreachableServerIsLoggedAsANetworkFailure)
{
    BackendClient::Options options;
    options.secretStore = std::make_shared<InMemorySecretStore>();
    // Port 1 on loopback: nothing listens there.
    BackendClient client(QUrl(QStringLiteral("http://127.0.0.1:1")), ws.publishableKey(), options);
    // With no HTTP response there is no status to log, so the entry reads "failed:" and an error
    // name where others have an arrow and a number.
    EXPECT_THROW(runTask(client.from(QStringLiteral("packages")).select(QStringLiteral("id")).execute()),
                 BackendError);
    EXPECT_TRUE(log().contains(
        QRegularExpression(QStringLiteral("^GET /rest/v1/packages failed: \\w+ \\(\\d+ ms\\)$"),
                           QRegularExpression::MultilineOption)))
        << log().toStdString();
    // A path with escapes in it ("%2C" for a comma) is logged as it went, the time after it.
    EXPECT_THROW(
        runTask(
            client.storage().from(QStringLiteral("parking-private")).download(QStringLiteral("a,b/c d.pdf"))),
        BackendError);
    // "a,b/c d.pdf" has to appear as "a%2Cb/c%20d.pdf", with the slash kept. QString::arg could
    // read the "%2" in such a path as a placeholder and put a value inside it, which this pattern
    // would catch.
    EXPECT_TRUE(log().contains(QRegularExpression(
        QStringLiteral("^GET /storage/v1/object/authenticated/parking-private/a%2Cb/c%20d.pdf failed: \\w+ "
                       "\\(\\d+ ms\\)$"),
        QRegularExpression::MultilineOption)))
        << log().toStdString();
}

} // namespace
