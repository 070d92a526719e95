/*
 * Runs the watch against a signed-in client and real rows: an insert reaches the watch's realtime
 * channel, starts a debounce timer, and the page's reload runs when that timer is due. Tests that
 * insert rows first wait until the channel is joined. Network steps are waited for with waitUntil,
 * while the debounce moves only when a test advances the page's own timers.
 */
#include "core/app_context.h"
#include "core/saas/data/organization_realtime_watch.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "support/manual_timers.h"

using namespace std::chrono_literals;

namespace {

struct WatchE2eTest : DataE2eFixture {
    // The watch keeps a pointer to timers, so timers is declared first and outlives it. The reload
    // captures this, so a Page must stay where it was built.
    struct Page {
        ManualTimerFactory timers;
        int reloads = 0;
        OrganizationRealtimeWatch watch;

        explicit Page(QStringList tables)
            : watch(
                  std::move(tables),
                  [this]() -> QCoro::Task<void> {
                      ++reloads;
                      co_return;
                  },
                  &timers)
        {
        }
    };

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
    }

    // Gives null when no channel has the name, which serves both for "not there yet" and for
    // "removed".
    RealtimeChannel* channelNamed(const QString& name)
    {
        for (RealtimeChannel* channel : client().realtime().channels()) {
            if (channel->name() == name)
                return channel;
        }
        return nullptr;
    }

    // Looks the channel up again on each poll, so no pointer is held while the client's channels
    // may change.
    bool joined(const OrganizationRealtimeWatch& watch)
    {
        return waitUntil([&] {
            RealtimeChannel* channel = channelNamed(watch.channelName());
            return channel && channel->state() == RealtimeChannel::State::Joined;
        });
    }

    void addBuilding(const QString& organizationId, const QString& name)
    {
        ws.serviceInsert(
            QStringLiteral("buildings"),
            QJsonObject{{QStringLiteral("organization_id"), organizationId}, {QStringLiteral("name"), name}});
    }
};

} // namespace

TEST_F(WatchE2eTest, AChangeOfTheOrganizationReloadsOnceAndAnotherOrganizationsChangeNever)
{
    // The user belongs to both organizations, so the row rules let the other one's change
    // through: only the watch's organization filter keeps it out.
    const TestWorkspace other = alsoMemberOf(QStringLiteral("owner"));
    // With two memberships the active organization is set explicitly, before start looks it up.
    runTask(AppContext::current().tenantSession().setActiveOrganization(workspace.organizationId));
    Page page({QStringLiteral("buildings"), QStringLiteral("apartments")});
    runTask(page.watch.start());
    EXPECT_TRUE(page.watch.channelName().startsWith(QStringLiteral("org-data-") + workspace.organizationId +
                                                    QStringLiteral("-buildings-apartments-")));
    // An insert made before the join is complete might never be reported to this channel.
    ASSERT_TRUE(joined(page.watch));

    // Changes reach the socket in commit order: had the first one come through, it would have
    // started a debounce before ours.
    addBuilding(other.organizationId, QStringLiteral("Elsewhere"));
    addBuilding(workspace.organizationId, QStringLiteral("North Tower"));
    // A created timer is the sign that a change has arrived. Advancing earlier would let the time
    // pass before there was a timer to fire.
    ASSERT_TRUE(waitUntil([&] { return page.timers.createdCount() > 0; }));
    EXPECT_EQ(page.timers.createdCount(), 1);
    // 249 ms and then 1 ms pin the delay to exactly 250 ms.
    page.timers.advance(249ms);
    EXPECT_EQ(page.reloads, 0);
    page.timers.advance(1ms);
    EXPECT_EQ(page.reloads, 1);

    runTask(page.watch.dispose());
    // The name is worked out from the organization id again, so the lookup does not depend on what
    // channelName gives after disposal.
    EXPECT_EQ(channelNamed(page.watch.channelNameFor(workspace.organizationId)), nullptr);
}

TEST_F(WatchE2eTest, TwoPagesOnTheSameTablesHoldTwoChannelsAndBothReload)
{
    const QStringList tables{QStringLiteral("buildings"), QStringLiteral("apartments"),
                             QStringLiteral("residents")};
    // Each page has its own timers and counter, so one page's reload cannot be mistaken for the
    // other's.
    Page first(tables);
    Page second(tables);
    runTask(first.watch.start());
    runTask(second.watch.start());
    EXPECT_NE(first.watch.channelName(), second.watch.channelName());
    ASSERT_TRUE(joined(first.watch));
    ASSERT_TRUE(joined(second.watch));

    addBuilding(workspace.organizationId, QStringLiteral("North Tower"));
    // The two channels may deliver at different moments, so both timers must exist before either
    // is advanced.
    ASSERT_TRUE(
        waitUntil([&] { return first.timers.createdCount() > 0 && second.timers.createdCount() > 0; }));
    first.timers.advance(250ms);
    second.timers.advance(250ms);
    EXPECT_EQ(first.reloads, 1);
    EXPECT_EQ(second.reloads, 1);
    runTask(first.watch.dispose());
    runTask(second.watch.dispose());
}

TEST_F(WatchE2eTest, StartingAgainForTheSameOrganizationKeepsTheChannel)
{
    Page page({QStringLiteral("buildings")});
    runTask(page.watch.start());
    const QString name = page.watch.channelName();
    runTask(page.watch.start());
    EXPECT_EQ(page.watch.channelName(), name);
    // An equal name alone would not rule out a second channel opened beside the first.
    EXPECT_EQ(client().realtime().channels().size(), 1);
    runTask(page.watch.dispose());
}

TEST_F(WatchE2eTest, AWatchDisposedWhileStartLooksUpTheOrganizationOpensNoChannel)
{
    Page page({QStringLiteral("buildings")});
    // A QCoro task runs at once up to its first suspension, so start is already under way when
    // dispose is called.
    QCoro::Task<void> starting = page.watch.start(); // waiting for the membership query
    runTask(page.watch.dispose());
    // Lets the lookup finish after the disposal; start must notice this and open nothing. The task
    // also has to end before the page it uses goes away.
    runTask(std::move(starting));
    EXPECT_EQ(page.watch.channelName(), QString());
    EXPECT_TRUE(client().realtime().channels().isEmpty());
}

TEST_F(WatchE2eTest, WithoutAnOrganizationNothingIsOpened)
{
    // Created without being added to an organization, so the lookup finds none.
    const WorkspaceUser loner = ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain));
    signIn(loner);
    Page page({QStringLiteral("buildings")});
    runTask(page.watch.start());
    EXPECT_EQ(page.watch.channelName(), QString());
    EXPECT_TRUE(client().realtime().channels().isEmpty());
    runTask(page.watch.dispose());
}
