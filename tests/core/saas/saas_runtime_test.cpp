/*
 * Follows the cloud or local choice through its life: read from the preferences at start,
 * overridden by a build-time configuration, and changed from the set-up page. The runtime's state
 * is static, so restart() marks the border between two runs, and what survives it has to come from
 * the preferences or the build configuration. Many tests compare the exact order of writes to the
 * store as well as the final values. A log of writes is opened only after the preparation, so that
 * it holds just the step under test.
 */
#include "core/saas/saas_test_support.h"

#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "support/local_https_server.h"
#include "support/prefs_write_log.h"

namespace {

const QString AuthSettingsPath = QStringLiteral("/auth/v1/settings");
const QString TestPublishableKey = QStringLiteral("sb_publishable_test_key");

struct SaasRuntimeTest : SaasFixture {
    LocalHttpsServer server;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // The project accepts the key by default; tests about a refusal replace this reply.
        server.setReply(AuthSettingsPath, {200, R"({"external":{"email":true}})"});
    }

    QStringList storedConfiguration()
    {
        return {prefs().stringOr(SaasRuntime::ModeKey, QStringLiteral("<none>")),
                prefs().stringOr(SaasRuntime::UrlKey, QStringLiteral("<none>")),
                prefs().stringOr(SaasRuntime::PublishableKeyKey, QStringLiteral("<none>")),
                prefs().getBool(SaasRuntime::SetupCompleteKey).has_value()
                    ? QString::number(*prefs().getBool(SaasRuntime::SetupCompleteKey))
                    : QStringLiteral("<none>")};
    }

    // The four values that storedConfiguration() gives after a complete cloud set-up.
    QStringList cloudStored(const QString& url, const QString& key) const
    {
        return {QStringLiteral("cloud"), url, key, QStringLiteral("1")};
    }
};

// The set-up flag comes last, so a first save cut short has not yet marked the set-up as complete.
const QStringList CloudWrites = {QStringLiteral("set vtl.saas.mode"), QStringLiteral("set vtl.saas.url"),
                                 QStringLiteral("set vtl.saas.publishableKey"),
                                 QStringLiteral("set vtl.saas.setupComplete")};

// --- start: stored configuration -------------------------------------------------------------

TEST_F(SaasRuntimeTest, FirstStartWithNothingStoredHasNoModeAndNoClient)
{
    runTask(SaasRuntime::initialize());
    EXPECT_TRUE(SaasRuntime::loaded());
    // Being initialised does not imply a client: the start has run to its end, but there was no
    // project to connect to.
    EXPECT_TRUE(SaasRuntime::initialized());
    EXPECT_FALSE(SaasRuntime::setupComplete());
    EXPECT_EQ(SaasRuntime::mode(), QString());
    EXPECT_FALSE(SaasRuntime::cloudReady());
    EXPECT_EQ(SaasRuntime::client(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SaasRuntimeTest, StoredCloudSetUpInitialisesTheClientOncePerProcess)
{
    // The stored key is padded to show that loading trims it; the client must get the bare key.
    storeCloudSetup(server.origin(), QStringLiteral("  ") + TestPublishableKey + QStringLiteral(" "));
    runTask(SaasRuntime::initialize());
    ASSERT_TRUE(SaasRuntime::cloudReady());
    BackendClient* client = SaasRuntime::client();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->projectUrl(), QUrl(server.origin()));
    EXPECT_EQ(client->publishableKey(), TestPublishableKey);
    EXPECT_EQ(SaasRuntime::publishableKey(), TestPublishableKey);

    runTask(SaasRuntime::initialize());
    // Comparing the pointers shows that a second call keeps the existing client, so pointers that
    // callers already hold stay usable.
    EXPECT_EQ(SaasRuntime::client(), client);
}

TEST_F(SaasRuntimeTest, StoredCloudSetUpWithAnInvalidUrlStaysLocal)
{
    // Only the scheme is wrong. The stored choice stays readable as "cloud" with its set-up
    // complete, but no client is made, so the mode alone does not tell whether the cloud can be
    // used.
    storeCloudSetup(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), TestPublishableKey);
    runTask(SaasRuntime::initialize());
    EXPECT_TRUE(SaasRuntime::setupComplete());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("cloud"));
    EXPECT_FALSE(SaasRuntime::cloudReady());
    EXPECT_EQ(SaasRuntime::client(), nullptr);
}

TEST_F(SaasRuntimeTest, StoredLocalChoiceStartsWithoutClient)
{
    runTask(SaasRuntime::chooseLocalMode());
    // From here the choice can only come from the preferences.
    restart();
    runTask(SaasRuntime::initialize());
    EXPECT_TRUE(SaasRuntime::setupComplete());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("local"));
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

TEST_F(SaasRuntimeTest, StoredSecretKeyIsErasedAtLoadInOrder)
{
    storeCloudSetup(server.origin(), QStringLiteral("sb_secret_leaked"));
    // Opened after the secret key was stored, so it records only what initialize() writes.
    PrefsWriteLog log(prefs().filePath());
    runTask(SaasRuntime::initialize());

    // The whole set-up is removed, not just the key, because a cloud mode without its key could
    // not be used.
    EXPECT_EQ(log.entries(),
              QStringList({QStringLiteral("remove vtl.saas.mode"), QStringLiteral("remove vtl.saas.url"),
                           QStringLiteral("remove vtl.saas.publishableKey"),
                           QStringLiteral("remove vtl.saas.setupComplete")}));
    // The values in memory are cleared along with the stored ones, so the secret key is not
    // available in this run either.
    EXPECT_FALSE(SaasRuntime::setupComplete());
    EXPECT_EQ(SaasRuntime::mode(), QString());
    EXPECT_EQ(SaasRuntime::url(), QString());
    EXPECT_EQ(SaasRuntime::publishableKey(), QString());
    EXPECT_FALSE(SaasRuntime::cloudReady());
    // After a restart the store is read afresh, which shows that the removal was lasting.
    restart();
    EXPECT_TRUE(prefs().keys().filter(QStringLiteral("vtl.saas.")).isEmpty());
}

TEST_F(SaasRuntimeTest, AStoredSecretKeyOutsideACloudSetUpIsDroppedAndTheChoiceStays)
{
    runTask(SaasRuntime::chooseLocalMode());
    // The mode is local, so the key is a leftover that the choice does not depend on. The leading
    // blank checks that it is recognised after trimming.
    prefs().setString(SaasRuntime::PublishableKeyKey, QStringLiteral(" sb_secret_leaked"));
    restart();
    runTask(SaasRuntime::initialize());

    // Only the key is removed. Local mode works without it, so the mode and the set-up flag stay.
    EXPECT_EQ(storedConfiguration(), QStringList({QStringLiteral("local"), QStringLiteral("<none>"),
                                                  QStringLiteral("<none>"), QStringLiteral("1")}));
    EXPECT_EQ(SaasRuntime::publishableKey(), QString());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("local"));
    EXPECT_TRUE(SaasRuntime::setupComplete());
}

TEST_F(SaasRuntimeTest, StoredServiceRoleTokenIsErasedAndTheBuildConfigurationTakesOver)
{
    storeCloudSetup(QStringLiteral("https://other.example.net"), jwtWithRole(QStringLiteral("service_role")));
    // The members are the URL, the publishable key and the anon key. The URL differs from the
    // stored one, so the result shows which configuration was used.
    SaasRuntime::setBuildConfig({server.origin(), TestPublishableKey, {}});
    PrefsWriteLog log(prefs().filePath());
    runTask(SaasRuntime::initialize());

    // Eight entries are expected: the four removals of the stored set-up, then the four writes of
    // the build configuration. The other order would erase the new values.
    EXPECT_EQ(log.entries(),
              QStringList({QStringLiteral("remove vtl.saas.mode"), QStringLiteral("remove vtl.saas.url"),
                           QStringLiteral("remove vtl.saas.publishableKey"),
                           QStringLiteral("remove vtl.saas.setupComplete")}) +
                  CloudWrites);
    EXPECT_EQ(storedConfiguration(), cloudStored(server.origin(), TestPublishableKey));
    EXPECT_TRUE(SaasRuntime::cloudReady());
}

// --- start: build-time configuration ---------------------------------------------------------

TEST_F(SaasRuntimeTest, BuildConfigurationWinsAtEveryStart)
{
    // The blanks around the origin must be gone from both the runtime's URL and the stored one.
    SaasRuntime::setBuildConfig(
        {QStringLiteral(" ") + server.origin() + QStringLiteral(" "), TestPublishableKey, {}});
    runTask(SaasRuntime::initialize());
    ASSERT_TRUE(SaasRuntime::cloudReady());

    // Choosing local is allowed and stored, but with a usable build configuration it holds only
    // until the next start.
    runTask(SaasRuntime::chooseLocalMode());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("local"));
    EXPECT_EQ(prefs().getString(SaasRuntime::ModeKey), QStringLiteral("local"));

    // The build configuration is not set again: it outlasts the restart, as values built into a
    // program would, and replaces the stored local choice.
    restart();
    runTask(SaasRuntime::initialize());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("cloud"));
    EXPECT_EQ(SaasRuntime::url(), server.origin());
    EXPECT_EQ(SaasRuntime::publishableKey(), TestPublishableKey);
    EXPECT_TRUE(SaasRuntime::setupComplete());
    EXPECT_TRUE(SaasRuntime::cloudReady());
    EXPECT_EQ(storedConfiguration(), cloudStored(server.origin(), TestPublishableKey));
    EXPECT_TRUE(server.requests().isEmpty()) << "the build-time project is not tested at start";
}

TEST_F(SaasRuntimeTest, BuildConfigurationFallsBackToTheAlternativeKey)
{
    // The publishable key is only blanks, so the third member is used, trimmed to "legacy-anon".
    SaasRuntime::setBuildConfig({server.origin(), QStringLiteral("   "), QStringLiteral(" legacy-anon ")});
    // load() is enough to settle the mode and the key; initialize() is not needed for that.
    runTask(SaasRuntime::load());
    EXPECT_EQ(SaasRuntime::publishableKey(), QStringLiteral("legacy-anon"));
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("cloud"));
}

// A build configuration that must be treated as if there were none.
struct IgnoredBuildConfig {
    const char* name;
    SaasConfig config;
};

void PrintTo(const IgnoredBuildConfig& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the plain fixture, since these cases do not need a local server.
class IgnoredBuildConfigTest : public SaasFixture,
                               public ::testing::WithParamInterface<IgnoredBuildConfig> {};

TEST_P(IgnoredBuildConfigTest, LeavesTheStoredLocalChoice)
{
    runTask(SaasRuntime::chooseLocalMode());
    restart();
    // Set after the restart, so a local choice is already stored when this configuration is first
    // looked at.
    SaasRuntime::setBuildConfig(GetParam().config);
    runTask(SaasRuntime::initialize());
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("local"));
    EXPECT_EQ(prefs().getString(SaasRuntime::ModeKey), QStringLiteral("local"));
    // An ignored configuration must not leave a trace in the store, not even its URL.
    EXPECT_FALSE(prefs().contains(SaasRuntime::UrlKey));
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

// Apart from the empty one, each case breaks a single rule: a placeholder host in either case,
// plain HTTP, no key, or a secret key. The last one leaves the publishable key empty, so the
// fallback key becomes the effective one and has to be checked for a secret too.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredBuildConfigTest,
    ::testing::Values(
        IgnoredBuildConfig{"empty", {}},
        IgnoredBuildConfig{"placeholder",
                           {QStringLiteral("https://your-project.supabase.co"), TestPublishableKey, {}}},
        IgnoredBuildConfig{"placeholderCapitals",
                           {QStringLiteral("https://EXAMPLE.supabase.co"), TestPublishableKey, {}}},
        IgnoredBuildConfig{"plainHttp", {QStringLiteral("http://abc.supabase.co"), TestPublishableKey, {}}},
        IgnoredBuildConfig{"noKey", {QStringLiteral("https://abc.supabase.co"), {}, {}}},
        IgnoredBuildConfig{"secretKey",
                           {QStringLiteral("https://abc.supabase.co"), QStringLiteral("sb_secret_x"), {}}},
        IgnoredBuildConfig{
            "serviceRoleAnonKey",
            {QStringLiteral("https://abc.supabase.co"), {}, jwtWithRole(QStringLiteral("service_role"))}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- set-up page: save -----------------------------------------------------------------------

TEST_F(SaasRuntimeTest, SaveTestsNormalisesInitialisesAndStoresInOrder)
{
    // Starting before the log is opened keeps any writes of the start out of it.
    runTask(SaasRuntime::initialize());
    PrefsWriteLog log(prefs().filePath());
    runTask(
        SaasRuntime::saveCloudConfiguration(QStringLiteral("  ") + server.origin() + QStringLiteral("///  "),
                                            QStringLiteral(" ") + TestPublishableKey + QStringLiteral("\t")));

    // One request in all: the save tests the project once, and making the client adds none.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, AuthSettingsPath);
    EXPECT_EQ(server.requests()[0].header("apikey"), TestPublishableKey.toUtf8());
    EXPECT_EQ(log.entries(), CloudWrites);
    EXPECT_EQ(storedConfiguration(), cloudStored(server.origin(), TestPublishableKey));
    EXPECT_EQ(SaasRuntime::url(), server.origin());
    EXPECT_TRUE(SaasRuntime::cloudReady());
    EXPECT_TRUE(SaasRuntime::initialized());
    ASSERT_NE(SaasRuntime::client(), nullptr);
    EXPECT_EQ(SaasRuntime::client()->projectUrl(), QUrl(server.origin()));
}

TEST_F(SaasRuntimeTest, SaveAcceptsLegacyAnonTokensAndUndecodableThreePartKeys)
{
    const QString anon = jwtWithRole(QStringLiteral("anon"));
    runTask(SaasRuntime::saveCloudConfiguration(server.origin(), anon));
    EXPECT_EQ(prefs().getString(SaasRuntime::PublishableKeyKey), anon);

    // Needed because another key counts as another project, and a ready runtime refuses that until
    // it is restarted.
    restart();
    // The key has the three parts of a token but they do not decode, so it is taken as an ordinary
    // key and left to the project to judge.
    runTask(SaasRuntime::saveCloudConfiguration(server.origin(), QStringLiteral("not.a.token")));
    EXPECT_EQ(prefs().getString(SaasRuntime::PublishableKeyKey), QStringLiteral("not.a.token"));
}

struct RefusedInput {
    const char* name;
    // Keeps the placeholder because the port is known only once the fixture's server runs.
    QString url; // "%1" is the local server's port
    QString key;
    AppError::Kind kind;
    // The bare message; text() puts "FormatException: " in front of it.
    QString message;
};

void PrintTo(const RefusedInput& c, std::ostream* os)
{
    *os << c.name;
}

const QString InvalidMessage = QStringLiteral("Enter a valid Supabase Project URL and publishable key.");
// A message of its own, so that someone who pasted the wrong kind of key learns which kind to use.
const QString SecretMessage =
    QStringLiteral("Use a Supabase publishable key or legacy anon key. Secret and service-role keys bypass "
                   "row-level security and must not be used in Korvalinde.");

// Builds on SaasRuntimeTest, whose server would accept the key, so a check that lets bad input
// through shows up as a recorded request.
class RefusedInputTest : public SaasRuntimeTest, public ::testing::WithParamInterface<RefusedInput> {};

TEST_P(RefusedInputTest, FailsBeforeAnyRequestAndStoresNothing)
{
    const auto& c = GetParam();
    // arg() fills in the port. For a URL without "%1" it returns the text unchanged, with a
    // warning at run time.
    const auto error = errorOf(SaasRuntime::saveCloudConfiguration(c.url.arg(server.port()), c.key));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_EQ(error->message(), c.message);
    EXPECT_EQ(error->text(), QStringLiteral("FormatException: ") + c.message);
    EXPECT_TRUE(server.requests().isEmpty());
    // The whole store is checked and not just the four entries, so nothing at all may have been
    // written.
    EXPECT_TRUE(prefs().keys().isEmpty());
    EXPECT_FALSE(SaasRuntime::cloudReady());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInputTest,
    ::testing::Values(RefusedInput{"plainHttp", QStringLiteral("http://127.0.0.1:%1"), TestPublishableKey,
                                   AppError::Kind::Format, InvalidMessage},
                      RefusedInput{"httpsInCapitals", QStringLiteral("HTTPS://127.0.0.1:%1"),
                                   TestPublishableKey, AppError::Kind::Format, InvalidMessage},
                      RefusedInput{"noHost", QStringLiteral("https://"), TestPublishableKey,
                                   AppError::Kind::Format, InvalidMessage},
                      RefusedInput{"emptyKey", QStringLiteral("https://127.0.0.1:%1"), QStringLiteral("  "),
                                   AppError::Kind::Format, InvalidMessage},
                      RefusedInput{"secretPrefix", QStringLiteral("https://127.0.0.1:%1"),
                                   QStringLiteral(" sb_secret_abc"), AppError::Kind::Format, SecretMessage},
                      RefusedInput{"serviceRoleToken", QStringLiteral("https://127.0.0.1:%1"),
                                   jwtWithRole(QStringLiteral("service_role")), AppError::Kind::Format,
                                   SecretMessage},
                      // The secret key is named even when the URL is wrong too.
                      RefusedInput{"secretWithBadUrl", QStringLiteral("http://x"),
                                   QStringLiteral("sb_secret_abc"), AppError::Kind::Format, SecretMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaasRuntimeTest, SaveOfAProjectThatRefusesTheKeyIsANetworkErrorAndStoresNothing)
{
    // Replaces the accepting reply from SetUp, so the input passes the checks made beforehand and
    // fails only at the project.
    server.setReply(AuthSettingsPath, {401, R"({"message":"Invalid API key"})"});
    const auto error = errorOf(SaasRuntime::saveCloudConfiguration(server.origin(), TestPublishableKey));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AppError::Kind::Network);
    EXPECT_EQ(error->text(),
              QStringLiteral("Exception: Unable to verify the Supabase project. Check the URL, "
                             "publishable key, and internet connection."));
    EXPECT_EQ(server.requests().size(), 1);
    // The project is tested before anything is stored, so a refused key leaves neither entries nor
    // a client behind.
    EXPECT_TRUE(prefs().keys().isEmpty());
    EXPECT_FALSE(SaasRuntime::cloudReady());
    EXPECT_EQ(SaasRuntime::client(), nullptr);
}

TEST_F(SaasRuntimeTest, SameProjectAgainWhileReadyRetestsAndRewritesWithoutReinitialising)
{
    runTask(SaasRuntime::saveCloudConfiguration(server.origin(), TestPublishableKey));
    BackendClient* client = SaasRuntime::client();
    ASSERT_NE(client, nullptr);
    // Opened after the first save, so it holds only the writes of the second.
    PrefsWriteLog log(prefs().filePath());

    // The added slash is stripped before the comparison, so this is the same project and not
    // another one.
    runTask(SaasRuntime::saveCloudConfiguration(server.origin() + QLatin1Char('/'), TestPublishableKey));
    // One request for each save: the project is asked again even though the client is ready.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(SaasRuntime::client(), client);
    EXPECT_EQ(log.entries(), CloudWrites);
}

TEST_F(SaasRuntimeTest, AnotherProjectWhileReadyIsAStateErrorWithoutRequest)
{
    runTask(SaasRuntime::saveCloudConfiguration(server.origin(), TestPublishableKey));
    LocalHttpsServer other;
    other.setReply(AuthSettingsPath, {200, "{}"});
    // The first pair changes only the URL and the second only the key; either difference makes it
    // another project.
    for (const auto& [url, key] : {std::pair{other.origin(), TestPublishableKey},
                                   std::pair{server.origin(), QStringLiteral("other")}}) {
        const auto error = errorOf(SaasRuntime::saveCloudConfiguration(url, key));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(),
                  QStringLiteral("Bad state: Cloud configuration has already been initialized. "
                                 "Restart the application to change it."));
    }
    EXPECT_TRUE(other.requests().isEmpty());
    // The one request is from the first save. The refusal comes before the connection test, so
    // neither server is asked.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(storedConfiguration(), cloudStored(server.origin(), TestPublishableKey));
}

// --- set-up page: local mode -----------------------------------------------------------------

TEST_F(SaasRuntimeTest, LocalModeForgetsTheProjectInOrderAndKeepsAReadyClient)
{
    runTask(SaasRuntime::saveCloudConfiguration(server.origin(), TestPublishableKey));
    PrefsWriteLog log(prefs().filePath());
    runTask(SaasRuntime::chooseLocalMode());

    // The mode is switched first, so a run cut short after that step already reads as local. The
    // flag is written again although the earlier save had set it.
    EXPECT_EQ(log.entries(),
              QStringList({QStringLiteral("set vtl.saas.mode"), QStringLiteral("remove vtl.saas.url"),
                           QStringLiteral("remove vtl.saas.publishableKey"),
                           QStringLiteral("set vtl.saas.setupComplete")}));
    EXPECT_EQ(storedConfiguration(), QStringList({QStringLiteral("local"), QStringLiteral("<none>"),
                                                  QStringLiteral("<none>"), QStringLiteral("1")}));
    EXPECT_EQ(SaasRuntime::mode(), QStringLiteral("local"));
    EXPECT_EQ(SaasRuntime::url(), QString());
    EXPECT_TRUE(SaasRuntime::setupComplete());
    // The client made earlier stays for the rest of this run. Code that asks only cloudReady()
    // therefore still gets true in local mode and has to look at mode() to learn the choice.
    EXPECT_TRUE(SaasRuntime::cloudReady());
    EXPECT_NE(SaasRuntime::client(), nullptr);
}

TEST_F(SaasRuntimeTest, AChoiceTheStoreCannotKeepIsReportedAsAFailure)
{
    // From here the preferences cannot be written, so both ways of choosing a mode have to fail at
    // the store.
    env.installUnwritable();

    const auto error = errorOf(SaasRuntime::chooseLocalMode());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AppError::Kind::Generic);
    const auto saveError = errorOf(SaasRuntime::saveCloudConfiguration(server.origin(), TestPublishableKey));
    ASSERT_TRUE(saveError);
    // The server accepts the key, and the kind is Generic and not Network, so a caller can tell a
    // failed store from a project that could not be verified.
    EXPECT_EQ(saveError->kind(), AppError::Kind::Generic);
}

} // namespace
