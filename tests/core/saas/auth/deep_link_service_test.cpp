/*
 * Checks how sign-in callback links are recognised, read and routed while no cloud client is
 * ready. Two table tests feed links straight to the checks. The fixture's tests run the service
 * with a replaced wait that records each pause and returns at once, so the give-up path takes no
 * real time. A link whose wait ran out stays pending, and the tests read that as the sign that
 * this process took it. The hand-over tests play several copies of the program inside one process,
 * joined only by a shared server name.
 */
#include "core/saas/saas_test_support.h"

#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/deep_link_service.h"
#include "platform/links/single_instance.h"
#include "support/log_capture.h"

#include "support/event_wait.h"
#include "support/log_capture.h"

#include <QUuid>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString CodeLink = QStringLiteral("vantorel://auth/callback?code=6c1f0a2e-code");

TEST(CallbackLink, OnlyTheCallbackOfTheSchemeInAnyCase)
{
    // Scheme, host and path must each match whole: "vantorelx" and "/callback/extra" merely begin
    // like the right ones. In the last entry the two slashes are absent, so the URL has no host
    // and "auth/callback" is all path.
    const std::pair<const char*, bool> cases[] = {
        {"vantorel://auth/callback?code=1", true},         {"VANTOREL://AUTH/CALLBACK?code=1", true},
        {"Vantorel://Auth/Callback#access_token=x", true}, {"https://auth/callback?code=1", false},
        {"vantorelx://auth/callback?code=1", false},       {"vantorel://login/callback?code=1", false},
        {"vantorel://auth/callback/extra?code=1", false},  {"vantorel://auth/?code=1", false},
        {"vantorel:auth/callback?code=1", false},
    };
    for (const auto& [link, handled] : cases)
        EXPECT_EQ(DeepLinkService::isCallbackLink(QUrl(QString::fromLatin1(link))), handled) << link;
}

TEST(CallbackLink, OnlyTheCodeExchangeFormCarriesACode)
{
    // The code comes back percent-decoded, so "abc%2Fdef" reads "abc/def". A token in the fragment
    // or an error parameter voids a code that is present, as in "code=abc#access_token=t". An
    // empty result means there is nothing to exchange.
    const std::pair<const char*, const char*> cases[] = {
        {"vantorel://auth/callback?code=abc%2Fdef", "abc/def"},
        {"vantorel://auth/callback?foo=1&code=xyz", "xyz"},
        {"vantorel://auth/callback#access_token=t&refresh_token=r&expires_in=3600&token_type=bearer", ""},
        {"vantorel://auth/callback?code=abc#access_token=t", ""},
        {"vantorel://auth/callback?error=access_denied&error_code=otp_expired", ""},
        {"vantorel://auth/callback?code=abc&error_description=expired", ""},
        {"vantorel://auth/callback", ""},
    };
    for (const auto& [link, code] : cases)
        EXPECT_EQ(DeepLinkService::exchangeCodeOf(QUrl(QString::fromLatin1(link))), QString::fromLatin1(code))
            << link;
}

// No ready cloud: a callback waits for the client, in recorded pauses that pass at once.
struct DeepLinkLocalTest : SaasFixture {
    // Pauses the service asked for, in order; an empty list proves that it never waited.
    std::vector<std::chrono::milliseconds> waits;
    int registrations = 0;
    // A fresh name for each test keeps copies from other tests or parallel runs from answering.
    QString serverName = QStringLiteral("korvalinde-test-") + QUuid::createUuid().toString(QUuid::Id128);

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.onEveryHome([this](AppContext&) {
            // The coroutine never suspends, so it is finished before its closure could go away.
            AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                waits.push_back(d);
                co_return;
            });
        });
    }
    // Call it before start(). The arguments are a whole command line with the program name first,
    // and registering the scheme is replaced by a counter.
    void configure(QStringList arguments)
    {
        DeepLinkService::configure({serverName, arguments, [this]() -> QCoro::Task<void> {
                                        ++registrations;
                                        co_return;
                                    }});
    }
};

TEST_F(DeepLinkLocalTest, ACallbackWaitsThirtyTimesAQuarterSecondThenGivesUpAndStaysPending)
{
    LogCapture log;
    runTask(DeepLinkService::handleUri(QUrl(QStringLiteral("VANTOREL://Auth/CALLBACK?code=abc"))));
    // Comparing the whole list fixes both the number and the length of the pauses: 30 times 250
    // ms, or 7.5 seconds in real use.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(30, 250ms));
    EXPECT_TRUE(log.contains(QStringLiteral("Supabase auth callback timed out while waiting for client.")))
        << log.text().toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("code=abc"))) << log.text().toStdString();
    // Giving up keeps the link, so that it can still be exchanged once a client exists.
    ASSERT_TRUE(DeepLinkService::pendingUri());
    EXPECT_EQ(DeepLinkService::exchangeCodeOf(*DeepLinkService::pendingUri()), QStringLiteral("abc"));
}

TEST_F(DeepLinkLocalTest, OtherLinksAreIgnoredWithoutWaiting)
{
    // The first two are not callbacks; the last two are, but yield no code. The list of pauses is
    // not cleared between links, so one pause would fail the rest of the loop too.
    for (const char* link :
         {"https://example.test/auth/callback?code=1", "vantorel://auth/other?code=1",
          "vantorel://auth/callback#access_token=t&refresh_token=r&expires_in=1&token_type=bearer",
          "vantorel://auth/callback?error=access_denied"}) {
        runTask(DeepLinkService::handleUri(QUrl(QString::fromLatin1(link))));
        EXPECT_TRUE(waits.empty()) << link;
        EXPECT_FALSE(DeepLinkService::pendingUri()) << link;
    }
    runTask(DeepLinkService::processPendingIfAny());
    EXPECT_TRUE(waits.empty());
}

TEST_F(DeepLinkLocalTest, StartRegistersTheSchemeOnceAndTakesLinksFromLaterCopies)
{
    configure({QStringLiteral("korvalinde")});
    runTask(DeepLinkService::start());
    // The second call must not register the scheme again.
    runTask(DeepLinkService::start());
    EXPECT_EQ(registrations, 1);
    EXPECT_FALSE(DeepLinkService::handedToRunningCopy());

    SingleInstance laterCopy(serverName);
    EXPECT_TRUE(runTask(laterCopy.sendToRunning(CodeLink)));
    ASSERT_TRUE(waitUntil([] { return DeepLinkService::pendingUri().has_value(); }, 5000));
    EXPECT_EQ(*DeepLinkService::pendingUri(), QUrl(CodeLink));
}

TEST_F(DeepLinkLocalTest, ALinkTheProgramStartsWithIsHandled)
{
    // The link stands behind an option, so it has to be found among the arguments and not at a
    // fixed place.
    configure({QStringLiteral("korvalinde"), QStringLiteral("--verbose"), CodeLink});
    runTask(DeepLinkService::start());
    EXPECT_FALSE(DeepLinkService::handedToRunningCopy());
    // Handling may still be running when start() returns; the thirtieth pause shows that it
    // reached the end of its wait.
    ASSERT_TRUE(waitUntil([this] { return waits.size() == 30; }, 5000));
    EXPECT_EQ(DeepLinkService::pendingUri(), QUrl(CodeLink));
}

TEST_F(DeepLinkLocalTest, ASecondCopyStartedWithALinkHandsItToTheRunningOne)
{
    // This listener must be up before start(), or the service would find no running copy and keep
    // the link. It is not tied to DeepLinkService, so pendingUri() speaks for the second copy
    // alone.
    SingleInstance running(serverName);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived,
                     [&received](const QString& m) { received << m; });

    configure({QStringLiteral("korvalinde"), CodeLink});
    runTask(DeepLinkService::start());
    EXPECT_TRUE(DeepLinkService::handedToRunningCopy());
    ASSERT_TRUE(waitUntil([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{CodeLink});
    EXPECT_FALSE(DeepLinkService::pendingUri()); // this copy does not handle it
}

TEST_F(DeepLinkLocalTest, ASecondCopyWithoutALinkStartsNormallyAndLeavesTheLinksToTheRunningOne)
{
    SingleInstance running(serverName);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived,
                     [&received](const QString& m) { received << m; });
    configure({QStringLiteral("korvalinde")});
    runTask(DeepLinkService::start());
    // With no link to pass on, this copy is not marked as handed over, although another one owns
    // the name.
    EXPECT_FALSE(DeepLinkService::handedToRunningCopy());

    SingleInstance laterCopy(serverName);
    EXPECT_TRUE(runTask(laterCopy.sendToRunning(CodeLink)));
    ASSERT_TRUE(waitUntil([&received] { return !received.isEmpty(); }));
    // The link reaches the first listener, so start() did not take the name over from it.
    EXPECT_EQ(received, QStringList{CodeLink});
    EXPECT_FALSE(DeepLinkService::pendingUri());
}

} // namespace
