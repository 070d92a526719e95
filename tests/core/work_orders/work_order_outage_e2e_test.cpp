#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/prefs/preferences_store.h"

namespace {

struct WorkOrderOutageE2eTest : PrivateServerE2eFixture {};

} // namespace

// The workspace server goes away a third of the way through 200 requests filed with their
// confirmation e-mail and comes back for the last third: every request reaches the cloud, the
// ones filed meanwhile with their e-mail marked "Pending", and each e-mail goes out once.
TEST_F(WorkOrderOutageE2eTest, RequestsFiledWhileTheServerIsAwayReachTheCloudAndAreConfirmedOnce)
{
    ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
    const QString org = workspace.organizationId;
    const QString email = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
    const qint64 base = WorkspaceServer::uniqueRecordNumber();

    WorkOrderService store;
    constexpr int Count = 200;
    int refused = 0;
    for (int i = 0; i < Count; ++i) {
        if (i == 70)
            own->stop();
        if (i == 140)
            own->start();
        WorkOrder w;
        w.id = QString::number(base + i);
        w.requestNumber = ServiceRequestNumberService::format(i + 1);
        w.title = QStringLiteral("Leak %1").arg(i);
        w.apartmentNumber = QStringLiteral("101");
        w.residentEmail = email;
        w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i);
        if (runTask(store.save(w))) {
            EXPECT_EQ(runTask(store.notifyResident(w)).status, QStringLiteral("Sent")) << i;
        } else {
            ++refused;
            EXPECT_FALSE(runTask(store.save(w.copyWith({.notificationStatus = WorkOrder::Pending}))));
        }
    }
    EXPECT_GE(refused, 70); // a kept connection may fail once more after the restart

    const QList<WorkOrder> listed = runTask(store.all());
    ASSERT_EQ(listed.size(), Count);
    for (const WorkOrder& w : listed)
        EXPECT_EQ(w.notificationStatus, QStringLiteral("Sent")) << w.id.toStdString();
    EXPECT_EQ(runTask(store.all()).size(), Count);

    const QString key = WorkOrderService::BaseKey + QStringLiteral(".org.") + org;
    EXPECT_TRUE(
        prefs().getStringList(key + WorkOrderService::PendingWritesSuffix).value_or(QStringList()).isEmpty());
    const QJsonArray rows =
        ws.serviceSelect(QStringLiteral("work_orders"),
                         QStringLiteral("select=client_record_id,request_number&organization_id=eq.") + org);
    EXPECT_EQ(rows.size(), Count);
    QMap<QString, int> emailsPerRequest;
    for (const RecordedEmail& e : ws.emailsTo(email)) {
        const qsizetype at = e.body.indexOf(QStringLiteral("Request id: "));
        emailsPerRequest[e.body.mid(at + 12).trimmed()] += 1;
    }
    EXPECT_EQ(emailsPerRequest.size(), Count);
    for (auto it = emailsPerRequest.begin(); it != emailsPerRequest.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}
