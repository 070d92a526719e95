/*
 * Drives CloudSetupPageState against a local HTTPS server and checks what the user would see: the
 * outcome of the connection test, the sentence, the signals and the stored mode. A test fills the
 * two fields, then either runs an action through runTask and asserts on the finished state, or
 * starts it with the plain call and pumps the event loop while it is in flight. The server's
 * request list tells a refusal made on this computer from one made after asking the project.
 * Choosing local mode and the wording of errors are covered at the end, the latter without a page
 * or a server.
 */
#include "core/saas/saas_test_support.h"

#include "features/auth/cloud_setup_page_state.h"
#include "platform/backend/backend_error.h"
#include "platform/environment.h"
#include "platform/files/clipboard.h"
#include "support/local_https_server.h"

#include "features/auth/signal_recorder.h"
#include <QCoreApplication>

namespace {

using TestResult = CloudSetupPageState::TestResult;
using Field = CloudSetupPageState::Field;

// The path the connection test asks for. The fixture prepares a reply for it, and the passing test
// compares it with the path the server received.
const QString AuthSettings = QStringLiteral("/auth/v1/settings");
// Has the publishable form, so it gets past the secret-key check and reaches the server in the
// apikey header.
const QString Key = QStringLiteral("sb_publishable_page_key");
// The page's sentences, as the user reads them.
const QString Unreachable = QStringLiteral(
    "The Supabase project could not be reached. Check the URL, publishable key, and internet connection.");
// Expected from both the connection test and connecting, so the two have to word this failure
// alike.
const QString Untrusted = QStringLiteral(
    "The server's certificate is not trusted by this computer, so no connection was made. For the "
    "development workspace, trust its certificate as the README explains under \"Trying cloud mode\".");

// Members are destroyed in reverse order, so the page goes before the server it may still be
// waiting for. The page is also constructed before SetUp runs, so it can't show settings that a
// test makes later.
struct CloudSetupPageStateTest : SaasFixture {
    LocalHttpsServer server;
    CloudSetupPageState page;

    // The default reply is a 200 with email sign-in enabled, which lets the connection test pass.
    // Tests about failures replace the reply or silence the server.
    void SetUp() override
    {
        SaasFixture::SetUp();
        server.setReply(AuthSettings, {200, R"({"external":{"email":true}})"});
    }

    // Goes through the same setters as typing, so the texts arrive untrimmed and the page has to
    // deal with blanks itself.
    void fill(const QString& url, const QString& key)
    {
        page.setUrlText(url);
        page.setKeyText(key);
    }
};

TEST_F(CloudSetupPageStateTest, StartsWithTheBuildConfigurationAndTheKeyHidden)
{
    // Has to come before the page is constructed, because the fields are expected to hold these
    // values from the start. The blanks around both values show that they are trimmed: " anon "
    // becomes "anon".
    SaasRuntime::setBuildConfig(
        SaasConfig{QStringLiteral(" https://acme.supabase.co "), QString(), QStringLiteral(" anon ")});
    // A page of its own is needed, as the fixture's page was built before this configuration was
    // set.
    CloudSetupPageState fresh;
    EXPECT_EQ(fresh.urlText(), QStringLiteral("https://acme.supabase.co"));
    EXPECT_EQ(fresh.keyText(), QStringLiteral("anon"));
    EXPECT_TRUE(fresh.keyHidden());
    EXPECT_FALSE(fresh.busy());
    EXPECT_EQ(fresh.testResult(), TestResult::NotTested);
    EXPECT_TRUE(fresh.error().isEmpty());
    EXPECT_EQ(fresh.keyHint(), QStringLiteral("sb_publishable_…"));
}

// --- paste and typing ------------------------------------------------------------------------

TEST_F(CloudSetupPageStateTest, PasteFillsTheFieldTrimmedAndForgetsTheLastOutcome)
{
    // A secret key is a quick way to a failed outcome with a sentence, which the paste below must
    // then clear.
    fill(server.origin(), QStringLiteral("sb_secret_x"));
    runTask(page.runTestConnection());
    ASSERT_FALSE(page.error().isEmpty());
    SignalRecorder pasted(&page, &CloudSetupPageState::fieldPasted);

    // Blanks, a tab and both kinds of line ending surround the key, as text copied from a web page
    // may have them; the field must end up with the bare key.
    Clipboard::setText(QStringLiteral(" \n\t") + Key + QStringLiteral(" \r\n "));
    page.pasteInto(Field::Key);
    EXPECT_EQ(page.keyText(), Key);
    EXPECT_EQ(page.testResult(), TestResult::NotTested);
    EXPECT_TRUE(page.error().isEmpty());
    ASSERT_EQ(pasted.size(), 1);
    // The first argument of the first emission names the field that was filled.
    EXPECT_EQ(pasted.at(0).at(0).value<Field>(), Field::Key);

    // Trimming takes off white space and nothing else: the slash at the end stays in the field.
    // The key pasted before must survive a paste into the other field.
    Clipboard::setText(QStringLiteral("\n https://acme.supabase.co/ \n"));
    page.pasteInto(Field::Url);
    EXPECT_EQ(page.urlText(), QStringLiteral("https://acme.supabase.co/"));
    EXPECT_EQ(page.keyText(), Key);
}

TEST_F(CloudSetupPageStateTest, BlankClipboardChangesNothing)
{
    // Leaves a failed test behind, so that an outcome wrongly cleared by the blank paste would be
    // noticed.
    fill(QStringLiteral("https://acme.supabase.co"), QStringLiteral("sb_secret_x"));
    runTask(page.runTestConnection());
    SignalRecorder pasted(&page, &CloudSetupPageState::fieldPasted);
    // Nothing is left of this text after trimming, so the paste must not empty the field, clear
    // the outcome or emit fieldPasted.
    Clipboard::setText(QStringLiteral("  \n "));
    page.pasteInto(Field::Url);
    EXPECT_EQ(page.urlText(), QStringLiteral("https://acme.supabase.co"));
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_FALSE(page.error().isEmpty());
    EXPECT_TRUE(pasted.isEmpty());
}

TEST_F(CloudSetupPageStateTest, TypingInEitherFieldForgetsTheLastOutcome)
{
    // Both kinds of outcome are tried: a passed test is forgotten by an edit of the key, a failed
    // one with its sentence by an edit of the URL.
    fill(server.origin(), Key);
    runTask(page.runTestConnection());
    ASSERT_EQ(page.testResult(), TestResult::Passed);
    page.setKeyText(Key + QStringLiteral("x"));
    EXPECT_EQ(page.testResult(), TestResult::NotTested);

    // An empty key makes the next test fail, which supplies the sentence that the URL edit must
    // clear.
    page.setKeyText(QString());
    runTask(page.runTestConnection());
    ASSERT_FALSE(page.error().isEmpty());
    // One added slash is enough to count as an edit, although the connection test ignores slashes
    // at the end of the URL.
    page.setUrlText(server.origin() + QStringLiteral("/"));
    EXPECT_EQ(page.testResult(), TestResult::NotTested);
    EXPECT_TRUE(page.error().isEmpty());
}

// --- connection test -------------------------------------------------------------------------

TEST_F(CloudSetupPageStateTest, SecretKeyIsRefusedWithItsSentenceAndNoRequest)
{
    // The two forms of a secret key: one known by its prefix, even behind blanks, and a JWT known
    // by the role it carries.
    for (const QString& secret :
         {QStringLiteral("  sb_secret_abc "), jwtWithRole(QStringLiteral("service_role"))}) {
        fill(server.origin(), secret);
        // Created anew in each round and after the fields are filled, so it hears just this run.
        // The refusal comes before the page turns busy.
        SignalRecorder busy(&page, &CloudSetupPageState::busyChanged);
        runTask(page.runTestConnection());
        EXPECT_EQ(page.testResult(), TestResult::Failed);
        EXPECT_EQ(page.error(),
                  QStringLiteral("That is a Supabase secret/service-role key. Use the publishable key "
                                 "from the API Keys page."));
        EXPECT_TRUE(busy.isEmpty());
    }
    // Checked after both rounds: neither key may have left this computer.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CloudSetupPageStateTest, EmptyKeyCannotBeReachedAndSendsNoRequest)
{
    // Three blanks trim to an empty key. The sentence is the one for an unreachable project, yet
    // no request may be made.
    fill(server.origin(), QStringLiteral("   "));
    runTask(page.runTestConnection());
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_EQ(page.error(), Unreachable);
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CloudSetupPageStateTest, PassingTestShowsSuccessAndNoError)
{
    // Blanks and two slashes surround the address. The request must still go to exactly
    // /auth/v1/settings, which the path check below would show if the slashes were kept.
    fill(QStringLiteral("  ") + server.origin() + QStringLiteral("//  "), QStringLiteral(" ") + Key);
    SignalRecorder focus(&page, &CloudSetupPageState::focusReleased);
    runTask(page.runTestConnection());
    EXPECT_EQ(page.testResult(), TestResult::Passed);
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(focus.size(), 1);
    // An ASSERT, because reading the first request from an empty list would crash the test instead
    // of failing it.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).path, AuthSettings);
    EXPECT_EQ(server.requests().at(0).header("apikey"), Key.toUtf8());
}

TEST_F(CloudSetupPageStateTest, RefusedKeyCannotBeReached)
{
    // The server answers here, but a 401 gets the same sentence as no connection at all.
    server.setReply(AuthSettings, {401, R"({"message":"Invalid API key"})"});
    fill(server.origin(), Key);
    runTask(page.runTestConnection());
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_EQ(page.error(), Unreachable);
}

// A server whose certificate this computer does not trust is named as such, not as an address or
// a connection fault, both by the test and by connecting.
TEST_F(CloudSetupPageStateTest, AnUntrustedCertificateIsNamedWhereTheReadmeHelps)
{
    // A second server with a certificate made for this test. Its reply has status 200, so the
    // failure can't be blamed on the status.
    LocalHttpsServer untrusted(TestCertificate::create());
    untrusted.setReply(AuthSettings, {200, "{}"});
    fill(untrusted.origin(), Key);
    runTask(page.runTestConnection());
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_EQ(page.error(), Untrusted);
    // The same project again by the other action, without touching the fields; it must neither get
    // past the certificate nor leave the cloud marked as ready.
    runTask(page.runConnect());
    EXPECT_EQ(page.error(), Untrusted);
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

TEST_F(CloudSetupPageStateTest, WhileBusyEveryActionDoesNothing)
{
    // Without an answer the test stays in flight, which keeps the page busy long enough to press
    // everything else.
    server.setNeverAnswer(true);
    fill(server.origin(), Key);
    SignalRecorder finished(&page, &CloudSetupPageState::finished);
    // Unlike runTestConnection under runTask, this returns while the work is pending, with busy
    // already set.
    page.testConnection();
    ASSERT_TRUE(page.busy());
    // The first request has to arrive before the other presses; otherwise the count of one below
    // could not tell it from a second request.
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return server.requests().size() == 1; }));

    page.testConnection();
    page.connectCloud();
    page.chooseLocalMode();
    // Gives work that was started by mistake a chance to show itself before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(finished.isEmpty());
    // No stored mode means that neither connecting nor choosing local mode got through.
    EXPECT_FALSE(prefs().contains(SaasRuntime::ModeKey));

    // The test gives up after its deadline and the page is usable again.
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return !page.busy(); }));
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_EQ(page.error(), Unreachable);
}

TEST_F(CloudSetupPageStateTest, ClosingThePageDuringTheTestIsHarmless)
{
    server.setNeverAnswer(true);
    // Allocated with new so that the test can destroy it at a chosen moment, while its request is
    // pending.
    auto* early = new CloudSetupPageState;
    early->setUrlText(server.origin());
    early->setKeyText(Key);
    early->testConnection();
    // Makes sure the request is really under way when the page is deleted.
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return server.requests().size() == 1; }));
    delete early;
    // The open page's test starts later and so ends on its deadline after the closed page's:
    // by then the closed page's test has ended, touching nothing, and this one says so as usual.
    fill(server.origin(), Key);
    page.testConnection();
    ASSERT_TRUE(page.busy());
    // The wait ends after 5000 ms by default, so the page's own deadline must be shorter for this
    // to hold.
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return !page.busy(); }));
    // One request from each page: deleting the first must not block or repeat the second.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(page.testResult(), TestResult::Failed);
    EXPECT_EQ(page.error(), Unreachable);
}

// --- connect and local mode ------------------------------------------------------------------

TEST_F(CloudSetupPageStateTest, ConnectWithInvalidInputShowsTheRuntimeSentenceAndKeepsTheFields)
{
    // The http scheme alone makes this input invalid, as the key is a good one.
    fill(QStringLiteral("http://acme.supabase.co"), Key);
    SignalRecorder connected(&page, &CloudSetupPageState::cloudConnected);
    runTask(page.runConnect());
    EXPECT_EQ(page.error(), QStringLiteral("Enter a valid Supabase Project URL and publishable key."));
    // The text stays as typed, so the user can correct it instead of entering it again.
    EXPECT_EQ(page.urlText(), QStringLiteral("http://acme.supabase.co"));
    EXPECT_EQ(page.keyText(), Key);
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_FALSE(prefs().contains(SaasRuntime::ModeKey));
}

TEST_F(CloudSetupPageStateTest, ConnectToAnUnverifiedProjectShowsTheSentenceWithoutAKindPrefix)
{
    // The project is reachable but answers 500, so it can't be verified. Comparing the whole
    // sentence also rules out any prefix before it.
    server.setReply(AuthSettings, {500, "{}"});
    fill(server.origin(), Key);
    runTask(page.runConnect());
    EXPECT_EQ(page.error(),
              QStringLiteral("Unable to verify the Supabase project. Check the URL, publishable "
                             "key, and internet connection."));
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

TEST_F(CloudSetupPageStateTest, LocalModeIsStoredAndLeavesThePage)
{
    fill(server.origin(), Key);
    runTask(page.runTestConnection());
    // Attached after the connection test, so the single emission can come from nothing but the
    // choice of local mode.
    SignalRecorder finished(&page, &CloudSetupPageState::finished);
    runTask(page.runLocalMode());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(page.error().isEmpty());
    // Both the mode and the completed flag must be stored, and the runtime must report the setup
    // as complete straight away.
    EXPECT_EQ(prefs().stringOr(SaasRuntime::ModeKey), QStringLiteral("local"));
    EXPECT_TRUE(prefs().boolOr(SaasRuntime::SetupCompleteKey, false));
    EXPECT_TRUE(SaasRuntime::setupComplete());
}

TEST_F(CloudSetupPageStateTest, FailuresAreWordedForTheUser)
{
    const QString general = QStringLiteral(
        "Cloud setup could not be completed. Check your Supabase project details and try again.");
    const QString secret =
        QStringLiteral("Use a Supabase publishable key or legacy anon key. Secret and service-role "
                       "keys bypass row-level security and must not be used in Korvalinde.");
    // Format and network errors keep their own message, while state and generic errors give way to
    // the general sentence.
    const struct {
        AppError error;
        QString shown;
    } cases[] = {
        {AppError::format(QStringLiteral("Enter a valid Supabase Project URL and publishable key.")),
         QStringLiteral("Enter a valid Supabase Project URL and publishable key.")},
        {AppError::format(secret), secret},
        {AppError::network(QStringLiteral("Unable to reach the project.")),
         QStringLiteral("Unable to reach the project.")},
        {AppError::state(
             QStringLiteral("Cloud configuration has already been initialized. Restart the application "
                            "to change it.")),
         general},
        {AppError::generic(QStringLiteral("The cloud configuration could not be saved on this computer.")),
         general},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudSetupPageState::friendlyError(c.error), c.shown) << c.error.text().toStdString();
    // A BackendError about the network is not treated like AppError::network above: its technical
    // message is replaced by the general sentence.
    EXPECT_EQ(CloudSetupPageState::friendlyError(BackendError(0, QStringLiteral("network"),
                                                              QStringLiteral("ConnectionRefusedError"),
                                                              QStringLiteral("Connection refused"))),
              general);
}

} // namespace
