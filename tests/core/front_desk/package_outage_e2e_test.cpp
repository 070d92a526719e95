#include "core/front_desk/package_service.h"

#include "core/front_desk/package_e2e_fixture.h"
#include "core/front_desk/package_test_support.h"
#include "platform/prefs/preferences_store.h"

namespace {

struct PackageOutageE2eTest : PackageCloudFixture {
    void TearDown() override
    {
        own.reset();
        PackageCloudFixture::TearDown();
    }
    std::unique_ptr<PrivateWorkspaceServer> own;
};

} // namespace

// The workspace server goes away during 200 receives (save, notify) and comes back: no parcel is
// lost here or in the cloud, the queue empties, and every parcel ends with its notification.
TEST_F(PackageOutageE2eTest, ParcelsReceivedWhileTheServerIsAwayAreAllKept)
{
    own = std::make_unique<PrivateWorkspaceServer>();
    restart();
    connectTo(own->origin());
    signIn(workspace.manager);
    const QString org = workspace.organizationId;
    const qint64 base = WorkspaceServer::uniqueRecordNumber();

    PackageService store;
    constexpr int Count = 200;
    int queued = 0;
    for (int i = 0; i < Count; ++i) {
        if (i == 70)
            own->stop();
        if (i == 140)
            own->start();
        PackageRecord p = parcel(QStringLiteral("PKG-%1").arg(base + i),
                                 QDateTime(QDate(2026, 3, 4), QTime(8, 0)).addSecs(i));
        p.notificationPreference = QStringLiteral("None");
        p.notificationStatus = PackageRecord::NotSent;
        if (!runTask(store.save(p)))
            ++queued;
        runTask(store.notifyResident(p));
    }
    EXPECT_GE(queued, 70);

    const QList<PackageRecord> listed = runTask(store.all());
    ASSERT_EQ(listed.size(), Count);
    const QString key = PackageService::BaseKey + QStringLiteral(".org.") + org;
    EXPECT_TRUE(
        prefs().getStringList(key + PackageService::PendingWritesSuffix).value_or(QStringList()).isEmpty());
    const QJsonArray rows =
        ws.serviceSelect(QStringLiteral("packages"), QStringLiteral("select=id&organization_id=eq.") + org);
    EXPECT_EQ(rows.size(), Count);
    // Those received during the outage were announced when their rows reached the cloud: none
    // is left waiting for its notification.
    int pendingNotes = 0;
    for (const PackageRecord& p : listed)
        pendingNotes += p.notificationStatus == PackageRecord::Pending;
    EXPECT_EQ(pendingNotes, 0);
}
