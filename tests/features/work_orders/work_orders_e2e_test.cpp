/*
 * Runs the service request page and its editor against a test backend, with real sign-in, storage
 * and realtime channels. The fixture prepares an organization and counts network calls; the tests
 * then put rows on the server directly, make chosen requests fail, or open a page and look at what
 * it shows. Work finishes asynchronously, so the tests wait for a condition before they check a
 * result. A change made from outside also needs the realtime channel to be joined first, or
 * nothing would announce it to the page.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/work_orders/work_order_service.h"
#include "features/buildings/buildings_test_support.h"
#include "features/work_orders/work_order_dialog_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/counting_network.h"
#include "support/event_wait.h"

#include <QNetworkRequest>

namespace {

// A signed-in owner of a fresh organization, with the organization active.
struct WorkOrdersE2eTest : DataE2eFixture {
    QString org;
    QString building;
    // Set by SetUp before the sign-in; TearDown and notifyCalls() both read it, so a test must not
    // replace it.
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        network = CountingNetwork::install();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }
    // The page's later loads show no busy state and are not waited for by the page's owner: what
    // a test leaves running finishes before the application it runs in is taken down.
    void TearDown() override
    {
        // EXPECT and not ASSERT: after a timeout the base class must still take its part down.
        EXPECT_TRUE(waitUntil([this] { return network->allAnswered(); }, 15000));
        DataE2eFixture::TearDown();
    }
    // Reloads the page and waits for the list read: a later load shows no busy state.
    static bool reloaded(WorkOrdersPageState& page)
    {
        int loads = 0;
        // Connected before reload() so that even a load that ends at once is counted. The lambda
        // holds a reference to a local variable, so the connection has to be cut before this
        // function returns, because the page lives on.
        const auto counting = QObject::connect(&page, &WorkOrdersPageState::loaded, [&loads] { ++loads; });
        page.reload();
        const bool done = waitUntil([&loads] { return loads > 0; }, 15000);
        QObject::disconnect(counting);
        return done;
    }
    // Calls of the function that mails the resident about the request.
    int notifyCalls() const { return network->functionCalls(QStringLiteral("notify_service_request")); }

    // Writes the row straight to the server, past the application's own services, and returns the
    // id the server gave it. To the page such a row looks like the work of another client.
    QString insert(const QString& table, const QJsonObject& row)
    {
        return ws.serviceInsert(table, row).at(0).toObject().value(QStringLiteral("id")).toString();
    }
    // Call this before addApartment() or addResident(): both put the id kept here into their rows.
    void addBuilding()
    {
        building = insert("buildings", {{"organization_id", org}, {"name", "North Tower"}});
    }
    QString addApartment(const QString& number)
    {
        return insert("apartments",
                      {{"organization_id", org}, {"building_id", building}, {"apartment_number", number}});
    }
    // The record id is made from the name ("c-Ana" for Ana), so two residents of one test need
    // different names to have different record ids.
    void addResident(const QString& apartmentId, const QString& name)
    {
        insert("residents", {{"organization_id", org},
                             {"building_id", building},
                             {"apartment_id", apartmentId},
                             {"client_record_id", "c-" + name},
                             {"name", name},
                             {"status", "Occupied"}});
    }
    // The apartment and the mode are set before start(), so the first load already uses them. The
    // page is returned even when the wait times out: the failure is recorded and the test goes on.
    std::unique_ptr<WorkOrdersPageState> openPage(const QString& apartment = {}, bool residentMode = false)
    {
        auto page = std::make_unique<WorkOrdersPageState>();
        page->setApartmentNumber(apartment);
        page->setResidentMode(residentMode);
        page->start();
        EXPECT_TRUE(waitUntil([&] { return !page->busy(); }, 15000));
        return page;
    }
    // True once a channel with the watch's name exists and has joined. The list of channels is
    // read again on each try, so a channel that is created only during the wait is found too.
    bool joined(OrganizationRealtimeWatch* watch)
    {
        return waitUntil([&] {
            for (RealtimeChannel* channel : client().realtime().channels()) {
                if (channel->name() == watch->channelName())
                    return channel->state() == RealtimeChannel::State::Joined;
            }
            return false;
        });
    }
    WorkOrder request(const QString& email = {})
    {
        WorkOrder w;
        // Milliseconds times 1000 make a 16-digit number. Two requests built within the same
        // millisecond would share an id, so a test that builds many has to set its own.
        w.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        w.apartmentNumber = QStringLiteral("101");
        w.title = QStringLiteral("Plumbing · Sink Clogged");
        w.requestCategory = QStringLiteral("Plumbing");
        w.requestType = QStringLiteral("Sink Clogged");
        w.residentEmail = email;
        w.assignedTo = QStringLiteral("Contractor");
        w.vendor = QStringLiteral("Pipes Inc");
        w.createdAt = QDateTime::currentDateTime();
        return w;
    }
};

} // namespace

// The refused save is told once in the page's sentence; the request stays listed, its e-mail
// pending and not asked for.
TEST_F(WorkOrdersE2eTest, ARefusedCloudSaveWarnsAndLeavesTheEmailPending)
{
    auto page = openPage();
    QStringList notices;
    QObject::connect(page.get(), &WorkOrdersPageState::notice,
                     [&](const QString& text, int) { notices.append(text); });
    // The fault is in place before the request is created, so the very first attempt to save it
    // meets the refusal.
    faults.failRequests("POST", "/rest/v1/work_orders", org);
    const WorkOrder w = request(WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident")));
    runTask(page->createRequest(w));

    // Comparing the whole list also catches the same notice given twice.
    EXPECT_EQ(notices, QStringList{"Service request saved on this computer. Cloud sync will retry when the "
                                   "connection is available."});
    // Fatal, because the next line dereferences the selected order.
    ASSERT_TRUE(page->detailOpen());
    EXPECT_EQ(page->selectedOrder()->notificationStatus, QStringLiteral("Pending"));
    ASSERT_EQ(page->totalCount(), 1);
    const QVariantList meta = page->orders()->index(0).data(WorkOrderListModel::MetaRole).toList();
    QStringList texts;
    for (const QVariant& item : meta)
        texts.append(item.toMap().value("text").toString());
    EXPECT_TRUE(texts.contains(QStringLiteral("Email pending"))) << texts.join(" | ").toStdString();
    EXPECT_EQ(notifyCalls(), 0);
}

TEST_F(WorkOrdersE2eTest, AChangeFromAnotherClientReloadsThePageOnce)
{
    auto page = openPage();
    // Without this wait the row could be inserted before the page is listening, and no change
    // would reach it.
    ASSERT_TRUE(joined(page->watch()));
    int loadCount = 0;
    // Connected after the opening load has ended, so the count starts at the first reload caused
    // by a change.
    QObject::connect(page.get(), &WorkOrdersPageState::loaded, [&] { ++loadCount; });
    insert("work_orders", {{"organization_id", org},
                           {"client_record_id", "1767000000000001"},
                           {"title", "From another desk"},
                           {"created_at", "2026-01-01T08:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return page->totalCount() == 1; }, 15000));
    EXPECT_EQ(loadCount, 1);
    // A second change after it: its reload is the next, so the first change's were one.
    insert("work_orders", {{"organization_id", org},
                           {"client_record_id", "1767000000000002"},
                           {"title", "Also from another desk"},
                           {"created_at", "2026-01-01T09:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return page->totalCount() == 2; }, 15000));
    // Had the first insert caused two reloads, with the second one arriving late, the count here
    // would be 3.
    EXPECT_EQ(loadCount, 2);
}

TEST_F(WorkOrdersE2eTest, AMemberChangeUpdatesTheOpenEditor)
{
    WorkOrderDialogState form;
    form.open(std::nullopt, {}, {}, {});
    form.afterFirstFrame();
    // Waits for a loaded, non-empty staff list, so that the size taken next is a sound base for
    // the "one more" check below.
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && !form.staff().isEmpty(); }, 15000));
    const int before = int(form.staff().size());
    ASSERT_TRUE(joined(form.watch()));
    ws.addMember(workspace, QStringLiteral("maintenance_staff"), QStringLiteral("active"),
                 QStringLiteral("Nora Tech"));
    ASSERT_TRUE(waitUntil([&] { return form.staff().size() == before + 1; }, 15000));
    QStringList labels;
    for (const QVariant& option : form.assignmentOptions())
        labels.append(option.toMap().value("label").toString());
    // The label joins the member's name and the role in words: "maintenance_staff" is shown as
    // "Maintenance Staff".
    EXPECT_TRUE(labels.contains(QStringLiteral("Nora Tech · Maintenance Staff")))
        << labels.join(" | ").toStdString();
    // The new member goes in before the contractor entry, which keeps its place at the end of the
    // list.
    EXPECT_EQ(labels.last(), QStringLiteral("Contractor"));
}

TEST_F(WorkOrdersE2eTest, ACompanyWithoutABuildingGivesTheEditorNothing)
{
    // The organization has no building here because addBuilding() is not called. The resident
    // saved on this computer must not fill the gap, neither in the page's lists nor in the editor
    // that prepareNew() fills from them.
    runTask(ResidentDirectoryService().save({residentIn("101", "Local")}));
    auto page = openPage();
    EXPECT_TRUE(page->editorApartments().isEmpty());
    EXPECT_TRUE(page->editorResidents().isEmpty());
    WorkOrderDialogState form;
    page->prepareNew(&form);
    EXPECT_TRUE(form.apartments().isEmpty());
    EXPECT_TRUE(form.residentOptions().isEmpty());
}

// Staff keep the pulled building as this computer's directory; a resident's pull (what that
// account may read) is used for the editor only.
TEST_F(WorkOrdersE2eTest, ThePulledDirectoryFeedsTheEditorAndOnlyStaffKeepIt)
{
    addBuilding();
    const QString a101 = addApartment(QStringLiteral("101"));
    const QString a102 = addApartment(QStringLiteral("102"));
    addResident(a101, QStringLiteral("Ana"));
    addResident(a102, QStringLiteral("Ben"));
    runTask(ResidentDirectoryService().save({residentIn("900", "Local")}));

    // The resident's page has to come first: the staff page opened further down replaces the local
    // directory, and the check that "Local" is still there could then no longer pass.
    auto resident = openPage(QStringLiteral("101"), true);
    EXPECT_EQ(resident->editorApartments(), QStringList{"101"});
    ASSERT_EQ(resident->editorResidents().size(), 1);
    EXPECT_EQ(resident->editorResidents()[0].name, QStringLiteral("Ana"));
    QList<Resident> local = runTask(ResidentDirectoryService().loadSaved());
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].name, QStringLiteral("Local"));

    auto staff = openPage(QStringLiteral("101"));
    EXPECT_EQ(staff->editorApartments(), (QStringList{"101", "102"}));
    EXPECT_EQ(staff->editorResidents().size(), 2);
    local = runTask(ResidentDirectoryService().loadSaved());
    // Ana and Ben have replaced the local resident of apartment 900; a merge would have left
    // three.
    EXPECT_EQ(local.size(), 2);
}

// A request the cloud refuses for good among 50 queued: the 49 others reach the cloud, the
// refused one leaves the queue but stays here, and the page names it with the reason.
TEST_F(WorkOrdersE2eTest, ARequestRefusedForGoodIsParkedWhileTheOthersReachTheCloud)
{
    WorkOrderService store;
    // Matches the organization, so all 50 saves below fail to reach the cloud and are queued.
    const QString down = faults.failRequests("POST", "/rest/v1/work_orders", org);
    QList<WorkOrder> saved;
    for (int i = 0; i < 50; ++i) {
        WorkOrder w = request();
        // The loop is fast enough to build several requests in one millisecond, so the clock-based
        // id from request() is replaced by a unique number.
        w.id = QString::number(WorkspaceServer::uniqueRecordNumber());
        w.title = QStringLiteral("Request %1").arg(i);
        // save() answers false when the request is kept here but did not reach the cloud; the
        // retry at the end of this test expects true.
        ASSERT_FALSE(runTask(store.save(w)));
        saved.append(w);
    }
    faults.lift(down);
    const WorkOrder refused = saved[17];
    // Only the request with this id is refused now, and with status 400 and a reason, where the
    // earlier fault stood for a connection that was down. It is set before the page opens, because
    // opening the page sends the queue.
    faults.failRequests(
        "POST", "/rest/v1/work_orders", refused.id, 400,
        R"({"code":"23514","message":"new row for relation \"work_orders\" violates check constraint \"work_orders_cost_check\""})");

    auto page = openPage();

    // The server is asked right after the page stops being busy, so the first load must have
    // finished sending the queue by then.
    const QJsonArray rows = ws.serviceSelect(
        QStringLiteral("work_orders"), QStringLiteral("select=client_record_id&organization_id=eq.") + org);
    QStringList inCloud;
    for (const QJsonValue& row : rows)
        inCloud.append(row.toObject().value(QStringLiteral("client_record_id")).toString());
    EXPECT_EQ(inCloud.size(), 49);
    EXPECT_FALSE(inCloud.contains(refused.id));
    EXPECT_EQ(page->totalCount(), 50);
    EXPECT_EQ(page->sharingProblem(),
              QStringLiteral(
                  "Service request \"Request 17\" could not be shared with the cloud: new row for relation "
                  "\"work_orders\" violates check constraint \"work_orders_cost_check\". Save it again "
                  "to retry."));
    const QString key = WorkOrderService::BaseKey + QStringLiteral(".org.") + org;
    // The queue is kept per organization under its own key. A missing key counts as an empty
    // queue, hence value_or().
    EXPECT_TRUE(
        prefs().getStringList(key + WorkOrderService::PendingWritesSuffix).value_or(QStringList()).isEmpty());

    // Saved again once the cloud takes it, it is shared and the sentence goes.
    faults.liftAll();
    // The save goes through the store and not through the page, so a reload follows to bring the
    // page up to date.
    ASSERT_TRUE(runTask(store.save(refused)));
    page->reload();
    EXPECT_TRUE(waitUntil([&] { return page->sharingProblem().isEmpty(); }));
}

// A confirmation e-mail the server refuses for good is named on the page with the reason, and
// the page's reloads do not ask for it again.
TEST_F(WorkOrdersE2eTest, AConfirmationRefusedForGoodIsNamedWithItsReason)
{
    auto page = openPage();
    const WorkOrder w = request(WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident")));
    // Only the mail call for this request in this organization is refused; saving the request
    // itself still works.
    faults.failRequests("POST", "/functions/v1/notify_service_request", {w.id, org}, 400,
                        R"({"message":"Mailbox rejected"})");
    runTask(page->createRequest(w));
    page->reload();
    EXPECT_TRUE(waitUntil([&] { return !page->sharingProblem().isEmpty(); }));
    // The request was built without a number; SR-000001 is the first one given out in this fresh
    // organization.
    EXPECT_EQ(
        page->sharingProblem(),
        QStringLiteral("The confirmation email of service request SR-000001 \"Plumbing · Sink Clogged\" "
                       "could not be sent: Mailbox rejected. Send it again from the request to retry."));
    // The count is taken once the refusal is known. A full reload then has to leave it unchanged,
    // and reloaded() is what makes sure that the load has ended before the second count.
    const int calls = notifyCalls();
    EXPECT_TRUE(reloaded(*page));
    EXPECT_EQ(notifyCalls(), calls);
}
