/*
 * Starts the presence service while no cloud is configured and checks that it stays idle: no timer
 * is created, a lifecycle change goes unnoticed, and the revoked callback does not run when five
 * minutes of manual time pass.
 */
#include "core/saas/data/staff_presence_service.h"

#include "core/saas/saas_test_support.h"
#include "support/fake_app_lifecycle.h"
#include "support/manual_timers.h"

using namespace std::chrono_literals;

struct StaffPresenceServiceTest : SaasFixture {
    FakeAppLifecycle lifecycle;
    ManualTimerFactory timers;
};

TEST_F(StaffPresenceServiceTest, LocalModeStartsNothing)
{
    ASSERT_FALSE(SaasRuntime::cloudReady());
    int revoked = 0;
    StaffPresenceService presence(&lifecycle, &timers);
    runTask(presence.start([&] { ++revoked; }));
    EXPECT_FALSE(presence.isRunning());
    EXPECT_EQ(timers.createdCount(), 0);
    lifecycle.setForeground(false);
    EXPECT_TRUE(presence.isForeground()); // not following the lifecycle
    timers.advance(5min);
    EXPECT_EQ(revoked, 0);
}
