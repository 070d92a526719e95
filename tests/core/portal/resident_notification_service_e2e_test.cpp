/*
 * Runs the notification service against a real test server: listing, the realtime channel, marking
 * read, and what is left without an active company. Each test writes rows that belong to the
 * resident next to rows of a neighbour or of another company, then checks that only the right ones
 * are listed, delivered or changed. The outcome of a write is read back through the fixture's
 * stored(), not through the service under test.
 */
#include "core/portal/resident_notification_service.h"

#include "core/portal/resident_notification_e2e_fixture.h"
#include "core/portal/resident_push_notification_service.h"
#include "platform/backend/realtime_channel.h"

namespace {

struct ResidentNotificationServiceE2eTest : ResidentNotificationE2eFixture {
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    static QStringList ids(const QList<ResidentNotification>& list)
    {
        QStringList result;
        for (const ResidentNotification& n : list)
            result.append(n.id);
        return result;
    }
};

} // namespace

// The list holds the user's rows of the active company only, newest first.
TEST_F(ResidentNotificationServiceE2eTest, TheListHoldsOnlyTheUsersRowsOfTheCompanyNewestFirst)
{
    // The fixture dates these 10:00 and 10:01, so the second row is the newer one and must come
    // first.
    const QString older = mine().value("id").toString();
    const QString newer = mine().value("id").toString();
    const WorkspaceUser neighbour = ws.addMember(workspace, QStringLiteral("resident_portal"));
    notify(neighbour.id, workspace.organizationId);
    notify(resident.id, secondCompany());

    ResidentNotificationService service;
    const QList<ResidentNotification> list = runTask(service.all());
    EXPECT_EQ(ids(list), (QStringList{newer, older}));
    EXPECT_EQ(list.first().bodyEs, QStringLiteral("Un paquete de UPS le espera en la recepción."));
}

// The channel is filtered by the server on the user: another user's row is not even sent; a row
// of the user in another company is sent but dropped here.
TEST_F(ResidentNotificationServiceE2eTest, OnlyTheUsersRowsOfTheCompanyReachTheCallback)
{
    const QString otherCompany = secondCompany();
    const WorkspaceUser neighbour = ws.addMember(workspace, QStringLiteral("resident_portal"));
    ResidentNotificationService service;
    QList<ResidentNotification> received;
    ResidentNotificationService::Callback onRow = [&](const ResidentNotification& n) { received.append(n); };
    // The subscription is awaited before the first row is written; otherwise a row could pass
    // before the channel listens and the counts below would vary.
    ASSERT_TRUE(runTask(service.subscribe(onRow)));
    EXPECT_EQ(service.channelName(), QStringLiteral("resident-notifications-") + resident.id);

    notify(neighbour.id, workspace.organizationId);
    notify(resident.id, otherCompany);
    const QString wanted = mine().value("id").toString();
    // Rows arrive in the order written: once ours is here, the two before it have had their turn.
    ASSERT_TRUE(waitUntil([&] { return ids(received).contains(wanted); }));
    EXPECT_EQ(ids(received), QStringList{wanted});
    // The count is taken before the company filter and the callback after it: three rows are
    // written, two are sent to this user, one is handed on.
    EXPECT_EQ(service.receivedCount(), 2); // the other company's row, then ours

    // Disposing must clear the service's own name for the channel and also take the channel off
    // the client's list; a channel left there would show up in the loop.
    runTask(service.disposeRealtime());
    EXPECT_EQ(service.channelName(), QString());
    for (RealtimeChannel* channel : client().realtime().channels())
        EXPECT_NE(channel->name(), QStringLiteral("resident-notifications-") + resident.id);
}

// Five rows cover the cases: two unread ones of the user, one read earlier, one of a neighbour and
// one of the user in another company. markRead() may change only the first, and markAllRead() only
// the second.
TEST_F(ResidentNotificationServiceE2eTest, MarkingReadChangesOnlyTheUsersUnreadRowsOfTheCompany)
{
    // A fixed clock lets the `read_at` written by markAllRead() be compared exactly with the
    // present time.
    env.clock().set(QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC));
    const QString one = mine().value("id").toString();
    const QString two = mine().value("id").toString();
    // Already read on 1 March. If markAllRead() did not leave read rows out, this time would be
    // overwritten with 5 March.
    const QString earlier =
        mine({{"is_read", true}, {"read_at", "2026-03-01T08:00:00Z"}}).value("id").toString();
    const WorkspaceUser neighbour = ws.addMember(workspace, QStringLiteral("resident_portal"));
    const QString theirs = notify(neighbour.id, workspace.organizationId).value("id").toString();
    const QString elsewhere = notify(resident.id, secondCompany()).value("id").toString();
    ResidentNotificationService service;

    // An empty id must end before any request; the rows inserted above do not count as writes.
    runTask(service.markRead(QString()));
    EXPECT_EQ(network->writes, 0);

    runTask(service.markRead(one));
    EXPECT_TRUE(stored(one).value("is_read").toBool());
    EXPECT_TRUE(QDateTime::fromString(stored(one).value("read_at").toString(), Qt::ISODateWithMs).isValid());
    EXPECT_FALSE(stored(two).value("is_read").toBool());

    runTask(service.markAllRead());
    EXPECT_TRUE(stored(two).value("is_read").toBool());
    EXPECT_EQ(QDateTime::fromString(stored(two).value("read_at").toString(), Qt::ISODateWithMs),
              env.clock().nowUtc());
    EXPECT_EQ(QDateTime::fromString(stored(earlier).value("read_at").toString(), Qt::ISODateWithMs),
              QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_FALSE(stored(theirs).value("is_read").toBool());
    EXPECT_FALSE(stored(elsewhere).value("is_read").toBool());
}

// Without an active company: no list, no channel, no mark-all; a single row is still marked.
TEST_F(ResidentNotificationServiceE2eTest, WithoutACompanyOnlyMarkReadWorks)
{
    // The new account is given no membership, and the remembered organization is removed before it
    // signs in, so no company can be found for it. The row still names the test's organization,
    // which shows that it is the missing active company, not a missing row, that leaves the list
    // empty.
    const WorkspaceUser loner =
        ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("loner")));
    prefs().remove(TenantSession::ActiveOrganizationKey);
    signIn(loner);
    const QString row = notify(loner.id, workspace.organizationId).value("id").toString();
    ResidentNotificationService service;

    EXPECT_TRUE(runTask(service.all()).isEmpty());
    ResidentNotificationService::Callback ignore = [](const ResidentNotification&) {};
    EXPECT_FALSE(runTask(service.subscribe(ignore)));
    EXPECT_EQ(service.channelName(), QString());
    runTask(service.markAllRead());
    // markAllRead() sends nothing at all here, rather than an update that matches no row.
    EXPECT_EQ(network->writes, 0);
    EXPECT_FALSE(stored(row).value("is_read").toBool());

    runTask(service.markRead(row));
    // markRead() needs only the row's id, so it goes through: one write, the first of this test.
    EXPECT_EQ(network->writes, 1);
    EXPECT_TRUE(stored(row).value("is_read").toBool());

    EXPECT_FALSE(runTask(ResidentPushNotificationService::registerCurrentResidentDevice()));
}
