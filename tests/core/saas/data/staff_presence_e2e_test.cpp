/*
 * Follows a staff member's presence from the heartbeat to the server's row and on to the list of
 * online staff. The service sends when it starts, on a 30-second timer in the foreground, and on
 * return to the foreground; a heartbeat refused because the membership is gone calls the
 * revocation callback. The fixture's clock supplies the expected times and its manual timers
 * decide when a tick happens, so tests move both together through tick and then wait for the
 * server or the service.
 */
#include "core/saas/data/staff_presence_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/supabase_staff_repository.h"
#include "support/fake_app_lifecycle.h"
#include "support/manual_timers.h"

#include <functional>

using namespace std::chrono_literals;

namespace {

struct PresenceE2eTest : DataE2eFixture {
    FakeAppLifecycle lifecycle;
    ManualTimerFactory timers;
    int revocations = 0;
    // Counts calls instead of setting a flag, so that a second sign-out would be noticed.
    std::function<void()> onRevoked = [this] { ++revocations; };

    // The user's presence time as the server keeps it, or none.
    std::optional<QDateTime> lastSeen(const QString& userId)
    {
        // Filters by organization and user, so a row of the same user elsewhere does not count.
        const QJsonArray rows =
            ws.serviceSelect(QStringLiteral("staff_presence"),
                             QStringLiteral("organization_id=eq.%1&user_id=eq.%2&select=last_seen_at")
                                 .arg(workspace.organizationId, userId));
        if (rows.isEmpty())
            return std::nullopt;
        return QDateTime::fromString(rows.first()[QStringLiteral("last_seen_at")].toString(),
                                     Qt::ISODateWithMs);
    }
    bool seenNow(const QString& userId)
    {
        // Exact equality works because the clock stands still while waiting; a row left by an
        // earlier heartbeat carries an older time and cannot match.
        return waitUntil([&] { return lastSeen(userId) == env.clock().nowUtc(); });
    }
    // Thirty seconds pass on the clock and on the heartbeat timer.
    void tick()
    {
        // The clock moves first because firing the timer starts the heartbeat. The other way round
        // it would record the time before the tick, and seenNow would not match.
        env.clock().advanceMs(30000);
        timers.advance(30s);
    }
    bool heartbeatDone(const StaffPresenceService& presence)
    {
        return waitUntil([&] { return !presence.isSending(); });
    }
};

} // namespace

TEST_F(PresenceE2eTest, HeartbeatsAtStartEvery30SecondsInTheForegroundAndOnReturn)
{
    signIn(workspace.manager);
    const QString me = workspace.manager.id;
    StaffPresenceService presence(&lifecycle, &timers);
    runTask(presence.start(onRevoked));
    EXPECT_EQ(lastSeen(me), env.clock().nowUtc()); // the first heartbeat is done when start completes

    tick();
    EXPECT_TRUE(seenNow(me));
    // The server has the row before the reply is back: let this heartbeat finish first.
    EXPECT_TRUE(heartbeatDone(presence));

    // The time of the last foreground heartbeat, which must survive the two background ticks
    // although the clock moves on by 60 seconds.
    const QDateTime before = env.clock().nowUtc();
    lifecycle.setForeground(false);
    tick();
    tick();
    // Rules out a heartbeat still on its way, so the row can be read at once without waiting.
    EXPECT_FALSE(presence.isSending());
    EXPECT_EQ(lastSeen(me), before);

    // Only the clock moves, not the timers, so the new time in the row can come only from the
    // return to the foreground.
    env.clock().advanceMs(5000);
    lifecycle.setForeground(true);
    EXPECT_TRUE(seenNow(me));

    presence.dispose();
    // The clock has not moved since the return, so this is also the time in the row; the tick
    // after disposal must leave it there.
    const QDateTime last = env.clock().nowUtc();
    tick();
    EXPECT_EQ(timers.activeCount(), 0);
    EXPECT_EQ(lastSeen(me), last);
    EXPECT_EQ(revocations, 0);
}

TEST_F(PresenceE2eTest, ARefusedHeartbeatOfASuspendedOrRemovedMemberSignsOutOnce)
{
    struct Case {
        const char* name;
        std::function<void(const WorkspaceUser&)> revoke;
    };
    // Both ways of revoking use this filter: one keeps the membership row and changes its status,
    // the other deletes the row.
    const QString member = QStringLiteral("organization_id=eq.%1&user_id=eq.%2");
    const std::vector<Case> cases{
        {"suspended",
         [&](const WorkspaceUser& u) {
             ws.serviceUpdate(QStringLiteral("organization_members"),
                              member.arg(workspace.organizationId, u.id),
                              {{QStringLiteral("status"), QStringLiteral("suspended")}});
         }},
        {"removed",
         [&](const WorkspaceUser& u) {
             const auto reply = serviceRequest("DELETE", QStringLiteral("/rest/v1/organization_members?") +
                                                             member.arg(workspace.organizationId, u.id));
             // A failed ASSERT leaves only this lambda, not the test around it.
             ASSERT_LT(reply.status, 300) << reply.body.toStdString();
         }},
    };
    // Each round has its own member and service but shares the timers, the lifecycle and the
    // counter. That is why the counter is reset at the top and the service disposed at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        revocations = 0;
        const WorkspaceUser staff = ws.addMember(workspace, QStringLiteral("front_desk"));
        signIn(staff);
        StaffPresenceService presence(&lifecycle, &timers);
        runTask(presence.start(onRevoked));
        // The first heartbeat got through while the membership was active, so the later refusal is
        // due to the revocation.
        ASSERT_TRUE(lastSeen(staff.id));

        c.revoke(staff);
        tick();
        ASSERT_TRUE(waitUntil([&] { return revocations > 0; }));
        EXPECT_TRUE(presence.isRevoked());
        EXPECT_EQ(timers.activeCount(), 0); // no more ticks

        // A return to the foreground still tries, and fails again, without a second sign-out.
        lifecycle.setForeground(false);
        lifecycle.setForeground(true);
        // Checked without waiting: the return has already begun a send. Once it is over, the
        // counter must still be 1.
        EXPECT_TRUE(presence.isSending());
        EXPECT_TRUE(heartbeatDone(presence));
        EXPECT_EQ(revocations, 1);
        presence.dispose();
    }
}

TEST_F(PresenceE2eTest, AFailedHeartbeatOfAnActiveMemberIsIgnored)
{
    signIn(workspace.manager);
    StaffPresenceService presence(&lifecycle, &timers);
    runTask(presence.start(onRevoked));
    // The time of the first heartbeat. After the failed one the clock is 30 seconds further, but
    // the row must still show this time.
    const QDateTime started = env.clock().nowUtc();
    // The rule refuses one upsert and is then used up.
    ws.addFault(
        {QStringLiteral("POST"), QStringLiteral("/rest/v1/staff_presence"), workspace.manager.id, 503});
    tick();
    EXPECT_TRUE(heartbeatDone(presence));
    EXPECT_EQ(lastSeen(workspace.manager.id), started);
    EXPECT_EQ(revocations, 0);
    // The timer keeps running after an ordinary failure, unlike after a revocation, so the next
    // tick can bring the row up to date.
    EXPECT_EQ(timers.activeCount(), 1);
    tick();
    EXPECT_TRUE(seenNow(workspace.manager.id));
}

TEST_F(PresenceE2eTest, AMemberCountsAsOnlineFor90SecondsAfterTheLastHeartbeat)
{
    const WorkspaceUser recent = ws.addMember(workspace, QStringLiteral("front_desk"));
    const WorkspaceUser gone = ws.addMember(workspace, QStringLiteral("technician"));
    const QDateTime now = env.clock().nowUtc();
    // Builds a presence row whose age is measured back from the fixture's clock, not from real
    // time.
    const auto row = [&](const WorkspaceUser& u, int ageSeconds) {
        return QJsonObject{
            {QStringLiteral("organization_id"), workspace.organizationId},
            {QStringLiteral("user_id"), u.id},
            {QStringLiteral("last_seen_at"), now.addSecs(-ageSeconds).toString(Qt::ISODateWithMs)}};
    };
    // 89 and 91 seconds lie one second on either side of the limit, so only the first member may
    // be listed.
    ws.serviceInsert(QStringLiteral("staff_presence"), QJsonArray{row(recent, 89), row(gone, 91)});
    signIn(workspace.manager);

    // The temporary repository lives until the end of this full expression, and so until runTask
    // has finished its task.
    const auto online =
        runTask(SupabaseStaffRepository(client()).listCurrentlyOnlineStaff(workspace.organizationId));
    // The signed-in manager has no presence row and is not listed. The test must stop on an empty
    // list, because first() needs an element.
    ASSERT_EQ(online.size(), 1);
    EXPECT_EQ(online.first().value(QStringLiteral("user_id")).toString(), recent.id);
    EXPECT_EQ(online.first().keys(),
              (QStringList{QStringLiteral("last_seen_at"), QStringLiteral("user_id")}));
}
