/*
 * Feeds changes straight into a watch and counts the reloads that follow, with time moved by hand.
 * A change starts or restarts a timer from the fixture's factory, and advancing that factory past
 * the delay runs the reload coroutine. Each watch is local to its test and points to the fixture's
 * timers, so it ends before they do. Disposal, start and channel names are checked without a
 * channel ever being opened.
 */
#include "core/saas/data/organization_realtime_watch.h"

#include "core/saas/saas_test_support.h"
#include "support/manual_timers.h"

#include <stdexcept>

using namespace std::chrono_literals;

// Drives the watch's change handler directly: the debounce and the reload rules do not depend
// on where the change came from (the end-to-end test covers the channel itself).
struct OrganizationRealtimeWatchTest : SaasFixture {
    ManualTimerFactory timers;
    int reloads = 0;

    // The returned function captures the fixture and counts when it is called; co_return is what
    // makes it a coroutine.
    OrganizationRealtimeWatch::Reload countingReload()
    {
        return [this]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
    }

    static void change(OrganizationRealtimeWatch& watch) { watch.scheduleRefresh(); }
};

TEST_F(OrganizationRealtimeWatchTest, ABurstOfChangesGivesOneReload250msAfterTheLast)
{
    OrganizationRealtimeWatch watch({QStringLiteral("inspections")}, countingReload(), &timers);
    // The changes fall at 0, 100, up to 900 ms. No gap reaches 250 ms, so each one restarts the
    // wait and the single reload is due at 1150 ms.
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            timers.advance(100ms);
        change(watch);
    }
    timers.advance(249ms);
    EXPECT_EQ(reloads, 0);
    timers.advance(1ms);
    EXPECT_EQ(reloads, 1);
    // Shows that the timer does not repeat once it has fired.
    timers.advance(10s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(OrganizationRealtimeWatchTest, ChangesFurtherApartThanTheDelayReloadEachTime)
{
    OrganizationRealtimeWatch watch({QStringLiteral("inspections")}, countingReload(), &timers);
    change(watch);
    // 300 ms is longer than the delay, so the first reload runs at 250 ms, before the second
    // change at 300 ms; that one reloads at 550 ms.
    timers.advance(300ms);
    change(watch);
    timers.advance(300ms);
    EXPECT_EQ(reloads, 2);
}

TEST_F(OrganizationRealtimeWatchTest, AFailingReloadIsSwallowedAndTheNextChangeReloadsAgain)
{
    int calls = 0;
    const std::vector<OrganizationRealtimeWatch::Reload> failures{
        [&]() -> QCoro::Task<void> { // fails at once, before giving a task
            ++calls;
            throw std::runtime_error("offline");
        },
        [&]() -> QCoro::Task<void> { // fails inside its task
            ++calls;
            throw std::runtime_error("offline");
            // Never reached, but it makes the lambda a coroutine, so the exception is kept in the
            // task. The lambda above has no such keyword and throws out of the call itself.
            co_return;
        },
    };
    for (const auto& reload : failures) {
        calls = 0;
        OrganizationRealtimeWatch watch({QStringLiteral("inspections")}, reload, &timers);
        change(watch);
        timers.advance(250ms);
        change(watch);
        timers.advance(250ms);
        // The second call proves that a failed reload leaves the watch able to react to the next
        // change.
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(OrganizationRealtimeWatchTest, DisposeCancelsThePendingReloadAndIgnoresLaterChanges)
{
    OrganizationRealtimeWatch watch({QStringLiteral("inspections")}, countingReload(), &timers);
    change(watch);
    runTask(watch.dispose());
    // Comes after the disposal and must not start a timer again.
    change(watch);
    timers.advance(1s);
    EXPECT_EQ(reloads, 0);
    // No reload alone could also mean a timer that fires without effect; this shows that none is
    // left.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(OrganizationRealtimeWatchTest, StartInLocalModeOpensNothing)
{
    // The result of start is only meaningful here if the cloud really is not ready.
    ASSERT_FALSE(SaasRuntime::cloudReady());
    OrganizationRealtimeWatch watch({QStringLiteral("inspections")}, countingReload(), &timers);
    runTask(watch.start());
    EXPECT_EQ(watch.channelName(), QString());
    runTask(watch.dispose()); // never opened: nothing to remove
    EXPECT_EQ(watch.channelName(), QString());
    EXPECT_EQ(reloads, 0);
}

TEST_F(OrganizationRealtimeWatchTest, ChannelNamesCarryOrganizationTablesAndTheWatchIdentity)
{
    const QStringList tables{QStringLiteral("buildings"), QStringLiteral("apartments"),
                             QStringLiteral("residents")};
    OrganizationRealtimeWatch first(tables, countingReload(), &timers);
    OrganizationRealtimeWatch second(tables, countingReload(), &timers);
    const QString name = first.channelNameFor(QStringLiteral("org1"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("org-data-org1-buildings-apartments-residents-")))
        << name.toStdString();
    bool numeric = false;
    // Takes the part after the last dash; numeric turns true only if all of it reads as an
    // unsigned number.
    name.section(QLatin1Char('-'), -1).toULongLong(&numeric);
    EXPECT_TRUE(numeric);
    // Organization and tables are equal, so only the identity at the end can make the names
    // differ.
    EXPECT_NE(name, second.channelNameFor(QStringLiteral("org1")));
}
