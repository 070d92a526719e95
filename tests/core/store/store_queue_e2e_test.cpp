#include "core/work_orders/work_order_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/owed_effects.h"
#include "core/store/store_operation.h"
#include "platform/prefs/preferences_store.h"
#include "support/prefs_write_log.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

namespace {

// The engine keeps nothing of a queue in memory: an engine made after a restart, on the same
// preferences file, finds the writes the cloud refused and replays them.
struct StoreQueueE2eTest : DataE2eFixture {
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        prefs().setString(TenantSession::ActiveOrganizationKey, workspace.organizationId);
    }
    // A new request, filed `minute` minutes after eight on the first of March.
    static WorkOrder request(const QString& title, int minute)
    {
        WorkOrder w;
        w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
        w.title = title;
        w.createdAt = QDateTime(QDate(2026, 3, 1), QTime(8, minute));
        return w;
    }
    QStringList cloudIds()
    {
        QStringList found;
        const QJsonArray rows = ws.serviceSelect(
            QStringLiteral("work_orders"),
            QStringLiteral("select=client_record_id&organization_id=eq.") + workspace.organizationId);
        for (const QJsonValue& row : rows)
            found.append(row.toObject().value(QStringLiteral("client_record_id")).toString());
        found.sort();
        return found;
    }
};

} // namespace

TEST_F(StoreQueueE2eTest, ASecondEngineOnTheSamePreferencesFileFindsTheQueue)
{
    const QString down = faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/work_orders"),
                                             workspace.organizationId);
    QStringList saved;
    {
        WorkOrderService first;
        for (int i = 0; i < 3; ++i) {
            const WorkOrder w = request(QStringLiteral("Queued %1").arg(i), i);
            ASSERT_FALSE(runTask(first.save(w)));
            saved.append(w.id);
        }
    }
    faults.lift(down);

    const QString filePath = prefs().filePath();
    restart();
    ASSERT_EQ(prefs().filePath(), filePath);
    connectCloud();
    signIn(workspace.manager);
    prefs().setString(TenantSession::ActiveOrganizationKey, workspace.organizationId);

    WorkOrderService second;
    const QList<WorkOrder> listed = runTask(second.all());
    saved.sort();
    EXPECT_EQ(cloudIds(), saved);
    QStringList local = ids(listed);
    local.sort();
    EXPECT_EQ(local, saved);
    const QString queueKey = WorkOrderService::BaseKey + QStringLiteral(".org.") + workspace.organizationId +
                             WorkOrderService::PendingWritesSuffix;
    EXPECT_TRUE(prefs().getStringList(queueKey).value_or(QStringList()).isEmpty());
}

// A read over a list another computer changed one row of in the cloud writes that record's row
// alone here: the records the cloud left as they were keep their rows untouched.
TEST_F(StoreQueueE2eTest, AReadOverOneRowChangedInTheCloudWritesThatRowAlone)
{
    WorkOrderService store;
    QStringList saved;
    for (int i = 0; i < 6; ++i) {
        const WorkOrder w = request(QStringLiteral("Synced %1").arg(i), i);
        ASSERT_TRUE(runTask(store.save(w)));
        saved.append(w.id);
    }
    ASSERT_EQ(runTask(store.all()).size(), 6);
    ws.serviceUpdate(QStringLiteral("work_orders"),
                     QStringLiteral("organization_id=eq.") + workspace.organizationId +
                         QStringLiteral("&client_record_id=eq.") + saved[2],
                     QJsonObject{{QStringLiteral("title"), QStringLiteral("Changed elsewhere")}});

    PrefsWriteLog log(prefs().filePath());
    log.logRows();
    const QList<WorkOrder> listed = runTask(store.all());

    QStringList rows = log.entries().filter(QRegularExpression(QStringLiteral("^row ")));
    EXPECT_EQ(rows, QStringList{QStringLiteral("row ") + saved[2]});
    QStringList titles;
    for (const WorkOrder& w : listed)
        titles.append(w.title);
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{"Changed elsewhere", "Synced 0", "Synced 1", "Synced 3", "Synced 4", "Synced 5"}));
}

// While its upload is under way a save is already queued: were the program to close before the
// answer, the next read would still send it rather than drop it in its merge.
TEST_F(StoreQueueE2eTest, ASaveIsQueuedWhileItsUploadIsUnderWay)
{
    WorkOrder w;
    w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
    w.title = QStringLiteral("Slow upload");
    w.createdAt = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
    FaultRule slow;
    slow.method = QStringLiteral("POST");
    slow.pathPrefix = QStringLiteral("/rest/v1/work_orders");
    slow.match = w.id;
    slow.delayMs = 1500;
    ws.addFault(slow);
    const QString queueKey = WorkOrderService::BaseKey + QStringLiteral(".org.") + workspace.organizationId +
                             WorkOrderService::PendingWritesSuffix;

    WorkOrderService store;
    QCoro::Task<bool> saving = store.save(w);
    EXPECT_TRUE(waitUntil([&] {
        return WorkOrderService::decode(storedListText(WorkOrderService::BaseKey + QStringLiteral(".org.") +
                                                       workspace.organizationId))
                   .size() == 1;
    }));
    EXPECT_EQ(prefs().getStringList(queueKey).value_or(QStringList()), QStringList{w.id});

    EXPECT_TRUE(runTask(std::move(saving)));
    EXPECT_TRUE(prefs().getStringList(queueKey).value_or(QStringList()).isEmpty());
}

namespace {

// Signed in as a newcomer who belongs to no organization yet.
struct StoreBeforeJoiningE2eTest : DataE2eFixture {
    WorkspaceUser newcomer;
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        newcomer = ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("newcomer")));
        signIn(newcomer);
    }
    QString local() const { return WorkOrderService::BaseKey + QStringLiteral(".local"); }
    QString queueKey() const
    {
        return local() + QStringLiteral(".user.") + newcomer.id + WorkOrderService::PendingWritesSuffix;
    }
    QString owedKey() const { return local() + StoreKeys{}.owed; }
};

} // namespace

// A request filed before joining a workspace is one write with its owed e-mail and its place in
// its user's queue: when that queue cannot be written (a failing disk, or a kill at that write)
// the save fails and leaves none of them; otherwise all three are kept.
TEST_F(StoreBeforeJoiningE2eTest, ASaveBeforeJoiningIsOneWriteWithItsQueueEntry)
{
    WorkOrder w;
    w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
    w.title = QStringLiteral("Filed before joining");
    w.createdAt = QDateTime(QDate(2026, 3, 3), QTime(8, 0));
    w.notificationStatus = WorkOrder::Pending;
    {
        PrefsWriteLog disk(prefs().filePath());
        disk.refuseKeysEndingWith(queueKey());
        EXPECT_THROW(runTask(WorkOrderService().saveOwingConfirmation(w)), AppError);
        disk.allowWrites();
    }
    restart(); // read as the next process would
    connectCloud();
    signIn(newcomer);
    EXPECT_TRUE(runTask(WorkOrderService().all()).isEmpty());
    EXPECT_TRUE(OwedEffects(owedKey(), {}).all().isEmpty());

    EXPECT_FALSE(runTask(WorkOrderService().saveOwingConfirmation(w)));
    EXPECT_EQ(ids(runTask(WorkOrderService().all())), QStringList{w.id});
    EXPECT_EQ(OwedEffects(owedKey(), {}).all().keys(), QStringList{w.id});
    EXPECT_EQ(prefs().getStringList(queueKey()).value_or(QStringList()), QStringList{w.id});
}
