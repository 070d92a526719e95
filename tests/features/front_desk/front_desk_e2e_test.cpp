#include "features/front_desk/front_desk_page_state.h"

#include "core/front_desk/package_service.h"
#include "core/front_desk/package_test_support.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "platform/prefs/preferences_store.h"
#include "support/counting_network.h"

#include <QRandomGenerator>

namespace {

QString uniqueParcelId()
{
    return QStringLiteral("PKG-") + QString::number(WorkspaceServer::uniqueRecordNumber());
}

struct FrontDeskE2eTest : DataE2eFixture {
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
    }
};

} // namespace

// A receive in cloud mode: saved, notified by e-mail and text, reloaded, and told in one message.
TEST_F(FrontDeskE2eTest, AReceiveNotifiedByTwoChannelsNamesBoth)
{
    FrontDeskPageState page;
    QStringList notices;
    QObject::connect(&page, &FrontDeskPageState::notice, [&](const QString& t) { notices.append(t); });
    runTask(page.load());
    env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    PackageRecord p = parcel(uniqueParcelId(), env.clock().now());
    p.residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
    p.residentPhone = QStringLiteral("+1555%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999));
    p.notificationPreference = QStringLiteral("Both");
    runTask(page.receiveParcel(p));
    EXPECT_EQ(notices, QStringList{"Parcel logged. Resident notification sent via email + text."});
    ASSERT_EQ(page.allParcels().size(), 1);
    EXPECT_EQ(page.allParcels().first().notificationStatus, QStringLiteral("Sent"));
    EXPECT_EQ(page.receivedToday(), 1);
    EXPECT_EQ(page.notificationIssues(), 0);
}

// A parcel logged on another workstation reloads the page once, 250 ms after the burst.
TEST_F(FrontDeskE2eTest, AChangeFromAnotherWorkstationReloadsOnce)
{
    FrontDeskPageState page;
    page.start();
    ASSERT_TRUE(waitUntil([&] { return page.loadsCompleted() == 1; }));
    const QString prefix =
        QStringLiteral("org-data-") + workspace.organizationId + QStringLiteral("-packages");
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name.startsWith(prefix); }));
    QJsonArray rows;
    for (int i = 0; i < 3; ++i)
        rows.append(QJsonObject{{"id", uniqueParcelId()},
                                {"organization_id", workspace.organizationId},
                                {"carrier", "USPS"},
                                {"status", "Received"},
                                {"received_at", "2026-03-04T15:00:00Z"}});
    ws.serviceInsert(QStringLiteral("packages"), rows);
    ASSERT_TRUE(waitUntil([&] { return page.loadsCompleted() == 2; }));
    EXPECT_EQ(page.awaitingPickup(), 3);

    // One more parcel after the burst: its reload is the next, so the burst's were one.
    QJsonObject later = rows.first().toObject();
    later.insert(QStringLiteral("id"), uniqueParcelId());
    ws.serviceInsert(QStringLiteral("packages"), QJsonArray{later});
    ASSERT_TRUE(waitUntil([&] { return page.awaitingPickup() == 4; }));
    EXPECT_EQ(page.loadsCompleted(), 3);
}

// Receiving a parcel reads no parcel list back: its save writes its row once, the notice's
// outcome is the one other write, and the page shows what is stored here (the cloud's other
// changes come by realtime).
TEST_F(FrontDeskE2eTest, AReceiveWritesOnceAndReadsNoListBack)
{
    CountingNetwork* network = CountingNetwork::install();
    signIn(workspace.manager);
    FrontDeskPageState page;
    runTask(page.load());
    env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    PackageRecord earlier = parcel(uniqueParcelId(), env.clock().now().addSecs(-60));
    earlier.notificationPreference = QStringLiteral("None");
    runTask(page.receiveParcel(earlier));
    network->requests.clear();

    PackageRecord p = parcel(uniqueParcelId(), env.clock().now());
    p.notificationPreference = QStringLiteral("None");
    runTask(page.receiveParcel(p));
    EXPECT_EQ(network->count("GET", QStringLiteral("/rest/v1/packages")), 0)
        << network->requests.join('\n').toStdString();
    EXPECT_EQ(network->count("POST", QStringLiteral("/rest/v1/packages")), 2)
        << network->requests.join('\n').toStdString();
    EXPECT_EQ(network->functionCalls(QStringLiteral("notify_package_arrival")), 1);
    EXPECT_EQ(idsOf(page.allParcels()), (QStringList{p.id, earlier.id}));
    const QJsonArray rows =
        ws.serviceSelect(QStringLiteral("packages"),
                         QStringLiteral("select=id&organization_id=eq.") + workspace.organizationId);
    EXPECT_EQ(rows.size(), 2);
}

// A parcel the cloud refuses for good leaves the queue with its reason: the parcel received after
// it still reaches the cloud, the refused one stays on this computer, and the page names it in
// one sentence.
TEST_F(FrontDeskE2eTest, ARefusedParcelIsNamedAndTheNextOneStillReachesTheCloud)
{
    FrontDeskPageState page;
    runTask(page.load());
    env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    PackageRecord refused = parcel(uniqueParcelId(), env.clock().now());
    refused.notificationPreference = QStringLiteral("None");
    faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/packages"), refused.id, 400,
                        R"({"message":"Barcode too long"})");
    runTask(page.receiveParcel(refused));
    PackageRecord next = parcel(uniqueParcelId(), env.clock().now().addSecs(60));
    next.notificationPreference = QStringLiteral("None");
    runTask(page.receiveParcel(next));

    EXPECT_EQ(page.sharingProblem(),
              QStringLiteral("Parcel \"1Z%1\" (Apt 101, Ana Ruiz) could not be shared with "
                             "the cloud: Barcode too long.")
                  .arg(refused.id));
    EXPECT_EQ(idsOf(page.allParcels()), (QStringList{next.id, refused.id}));
    // The handover signs for a parcel in the cloud: the refused one is not offered for pick-up.
    const auto canPickUp = [&page](const QString& id) {
        ParcelListModel* rows = page.parcels();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex at = rows->index(i);
            if (rows->data(at, ParcelListModel::IdRole).toString() == id)
                return rows->data(at, ParcelListModel::CanPickUpRole).toBool();
        }
        return false;
    };
    EXPECT_TRUE(canPickUp(next.id));
    EXPECT_FALSE(canPickUp(refused.id));
    const QString key = PackageService::BaseKey + QStringLiteral(".org.") + workspace.organizationId;
    EXPECT_TRUE(
        prefs().getStringList(key + PackageService::PendingWritesSuffix).value_or(QStringList()).isEmpty());
    const QJsonArray rows =
        ws.serviceSelect(QStringLiteral("packages"),
                         QStringLiteral("select=id&organization_id=eq.") + workspace.organizationId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("id")).toString(), next.id);
}

// A parcel whose arrival notice the server refuses for good (no channel it knows) is named on
// the page with the reason.
TEST_F(FrontDeskE2eTest, ANoticeRefusedForGoodIsNamedWithItsReason)
{
    FrontDeskPageState page;
    runTask(page.load());
    env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    PackageRecord p = parcel(uniqueParcelId(), env.clock().now());
    p.residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
    p.notificationPreference = QStringLiteral("Pigeon");
    runTask(page.receiveParcel(p));
    runTask(page.load());

    EXPECT_EQ(page.sharingProblem(),
              QStringLiteral("The arrival notice of parcel \"1Z%1\" (Apt 101, Ana Ruiz) "
                             "could not be sent: Unknown notification channel \"pigeon\".")
                  .arg(p.id));
}
