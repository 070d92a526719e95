/*
 * Runs the detail page, the assignee picker and the assignment e-mail card against a live test
 * workspace. A test changes a request through the page state, then reads the cloud row and the
 * recorded mails directly, so the app's view is checked against what was really stored. Faults
 * injected on chosen requests show what is kept locally and what is replayed later. SetUp() signs
 * the manager in and activates the organization, which the saves and reads of the tests depend on.
 * Members and foreign edits are written with service access, past the page under test.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "core/work_orders/work_order_service.h"
#include "features/work_orders/assignment_email_card_state.h"
#include "features/work_orders/assignment_picker_state.h"
#include "features/work_orders/work_order_detail_page_state.h"
#include "support/counting_network.h"
#include "support/event_wait.h"

#include <QNetworkRequest>

namespace {

// Keeps the picker's order, which one test relies on to check the sorting.
QStringList names(const AssignmentPickerState& picker)
{
    QStringList out;
    for (const QVariant& member : picker.members())
        out.append(member.toMap().value(QStringLiteral("name")).toString());
    return out;
}

// A signed-in owner of a fresh organization, with the organization active.
struct DetailE2eTest : DataE2eFixture {
    QString org;
    CountingNetwork* network = nullptr;
    QStringList notices;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        // Installed before the sign-in, so the counter is already in place when the test's own
        // requests begin.
        network = CountingNetwork::install();
        // The sign-in comes first, since the organization is activated for the signed-in account.
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }
    // Calls of the function that mails the resident about the request.
    QString fail(const QString& method, const QString& path)
    {
        return faults.failRequests(method, path, org);
    }
    int notifyCalls() const { return network->functionCalls(QStringLiteral("notify_service_request")); }

    // Only builds the request; nothing is stored until it is saved. Its id doubles as
    // client_record_id in the cloud, which is how cloudId() and cloudRow() find the row.
    WorkOrder request(const QString& email = {})
    {
        WorkOrder w;
        // The serial is raised here and used again for the request number, so the first request of
        // a test is SR-000071.
        w.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000 + (++m_serial));
        w.requestNumber = QStringLiteral("SR-00007%1").arg(m_serial);
        w.apartmentNumber = QStringLiteral("101");
        w.title = QStringLiteral("Sink clogged");
        w.requestCategory = QStringLiteral("Plumbing");
        w.requestType = QStringLiteral("Sink Clogged");
        w.residentEmail = email;
        w.createdAt = QDateTime::currentDateTime();
        return w;
    }
    // The request stored here and in the cloud, and its page opened on the live context.
    std::unique_ptr<WorkOrderDetailPageState> open(const WorkOrder& w, bool staff = true)
    {
        // Saved before the page gets its copy, so the row already exists in the cloud when a test
        // changes or reads it.
        EXPECT_TRUE(runTask(WorkOrderService().save(w)));
        auto page = std::make_unique<WorkOrderDetailPageState>();
        // Connected before the page does any work, so the list holds every notice in the order
        // given.
        QObject::connect(page.get(), &WorkOrderDetailPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        page->setOrder(w);
        // The caller's claim that the user is staff. The context loaded next can still overrule
        // it, as the resident test shows.
        page->setCanChangeAssignee(staff);
        runTask(page->loadContext());
        return page;
    }
    // The cloud gives the row its own id, which other tables refer to. If no row matches, at(0) is
    // undefined and the result is an empty string.
    QString cloudId(const QString& clientId)
    {
        return ws
            .serviceSelect(QStringLiteral("work_orders"), QStringLiteral("select=id&organization_id=eq.") +
                                                              org + QStringLiteral("&client_record_id=eq.") +
                                                              clientId)
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }
    // Reads the row directly and not through the app, so changes still waiting locally do not
    // appear in it. A missing row gives an empty object.
    QJsonObject cloudRow(const QString& clientId)
    {
        return ws
            .serviceSelect(QStringLiteral("work_orders"), QStringLiteral("select=*&organization_id=eq.") +
                                                              org + QStringLiteral("&client_record_id=eq.") +
                                                              clientId)
            .at(0)
            .toObject();
    }
    // Counts by kind, because the same address may also receive other mails. Each match adds 1
    // through the bool.
    int assignmentEmailsTo(const QString& address)
    {
        int count = 0;
        for (const RecordedEmail& e : ws.emailsTo(address))
            count += e.kind == QLatin1String("work_order_assignment");
        return count;
    }
    // Uses a new card each time, so the title comes from a fresh read and not from an earlier
    // state.
    QString readCard(const QString& workOrderId)
    {
        AssignmentEmailCardState card;
        card.setWorkOrderId(workOrderId);
        runTask(card.read());
        return card.title();
    }

private:
    int m_serial = 0;
};

} // namespace

TEST_F(DetailE2eTest, ThePickerPreselectsTheListedAssignee)
{
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                            QStringLiteral("active"), QStringLiteral("Nora Tech"));
    const WorkspaceUser left = ws.addMember(workspace, QStringLiteral("front_desk"), QStringLiteral("active"),
                                            QStringLiteral("Leo Gone"));
    // Added as active and then suspended, which is how a member who has left looks to the picker.
    ws.serviceUpdate(QStringLiteral("organization_members"),
                     QStringLiteral("organization_id=eq.") + org + QStringLiteral("&user_id=eq.") + left.id,
                     {{QStringLiteral("status"), QStringLiteral("suspended")}});
    const WorkspaceUser nameless =
        ws.addMember(workspace, QStringLiteral("technician"), QStringLiteral("active"), QStringLiteral("x"));
    // A name made only of blanks must count as no name. The picker then builds a label from the
    // first eight characters of the user id.
    ws.serviceUpdate(QStringLiteral("profiles"), QStringLiteral("id=eq.") + nameless.id,
                     {{QStringLiteral("full_name"), QStringLiteral("   ")}});
    // An active member whose role does not allow assignment, so the role alone has to keep this
    // one off the list.
    ws.addMember(workspace, QStringLiteral("concierge"), QStringLiteral("active"),
                 QStringLiteral("Not Assignable"));

    AssignmentPickerState picker;
    // Set before the read, because the preselection is made when the member list arrives.
    picker.setCurrentUserId(nora.id);
    runTask(picker.read());
    EXPECT_FALSE(picker.busy());
    EXPECT_EQ(picker.error(), QString());
    const QStringList listed = names(picker);
    EXPECT_TRUE(listed.contains(QStringLiteral("Nora Tech"))) << listed.join(" | ").toStdString();
    EXPECT_TRUE(listed.contains(workspace.manager.fullName));
    EXPECT_FALSE(listed.contains(QStringLiteral("Leo Gone")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Not Assignable")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Company member (") + nameless.id.left(8) + QLatin1Char(')')))
        << listed.join(" | ").toStdString();
    // Newest membership first.
    EXPECT_EQ(listed.first(), QStringLiteral("Company member (") + nameless.id.left(8) + QLatin1Char(')'));
    EXPECT_EQ(picker.selectedUserId(), nora.id);
    EXPECT_FALSE(picker.canSave()) << "the current assignee is no change";
    // Saving needs a selection that differs from the current assignee, so choosing the manager
    // enables it.
    picker.select(workspace.manager.id);
    ASSERT_TRUE(picker.canSave());
    EXPECT_EQ(picker.result(), (StaffAssignment{workspace.manager.id, workspace.manager.fullName}));

    // A member who left is not preselected.
    AssignmentPickerState afterLeaving;
    afterLeaving.setCurrentUserId(left.id);
    runTask(afterLeaving.read());
    // The stored assignee is not in the list, so nothing is selected and there is nothing to save,
    // although other members can be chosen.
    EXPECT_EQ(afterLeaving.selectedUserId(), QString());
    EXPECT_FALSE(afterLeaving.canSave());
    EXPECT_FALSE(afterLeaving.members().isEmpty());
}

// In Spanish the picker shows a nameless member in Spanish but stores the one form the editor
// stores too.
TEST_F(DetailE2eTest, InSpanishThePickerStoresTheOneFormOfTheName)
{
    const WorkspaceUser nameless =
        ws.addMember(workspace, QStringLiteral("technician"), QStringLiteral("active"), QStringLiteral("x"));
    // Here the name is empty, while the picker test above uses blanks; both lead to the same
    // label.
    ws.serviceUpdate(QStringLiteral("profiles"), QStringLiteral("id=eq.") + nameless.id,
                     {{QStringLiteral("full_name"), QStringLiteral("")}});
    const QString stored = QStringLiteral("Company member (") + nameless.id.left(8) + QLatin1Char(')');
    const WorkOrder w = request();
    auto page = open(w);
    // Switched after the page has opened and before the picker reads, so the labels are built in
    // Spanish.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    AssignmentPickerState picker;
    runTask(picker.read());
    EXPECT_TRUE(names(picker).contains(QStringLiteral("Miembro de la empresa (") + nameless.id.left(8) +
                                       QLatin1Char(')')))
        << names(picker).join(" | ").toStdString();
    picker.select(nameless.id);
    // Taken while the language is still Spanish. Asking after the switch back would not show that
    // the stored name is independent of the language.
    const std::optional<StaffAssignment> chosen = picker.result();
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->displayName, stored);
    runTask(page->saveAssignment(chosen->userId, chosen->displayName));
    // The name goes through the page into the cloud row, which must hold the English form as well.
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("assigned_to_name")), QJsonValue(stored));
}

TEST_F(DetailE2eTest, AFailingMemberReadShowsTheErrorAndRetryWorks)
{
    // Set before the first read, so the picker has no earlier list it could fall back on.
    const QString fault = fail(QStringLiteral("GET"), QStringLiteral("/rest/v1/organization_members"));
    AssignmentPickerState picker;
    runTask(picker.read());
    EXPECT_EQ(picker.error(),
              QStringLiteral("Unable to load company members. Check your connection and retry."));
    EXPECT_FALSE(picker.canSave());
    EXPECT_TRUE(picker.members().isEmpty());
    faults.lift(fault);
    // The same picker reads again, so a successful retry must also clear the old error.
    runTask(picker.read());
    EXPECT_EQ(picker.error(), QString());
    // The organization is new and no member was added, so the manager is the only one to list.
    EXPECT_EQ(names(picker), QStringList{workspace.manager.fullName});
    picker.select(workspace.manager.id);
    EXPECT_TRUE(picker.canSave());
}

TEST_F(DetailE2eTest, TheCardShowsNothingForARequestNotInTheCloud)
{
    // No request with this id was ever saved. The card treats that as "nothing recorded" and not
    // as a load error.
    EXPECT_EQ(readCard(QStringLiteral("1767000000000999")),
              QStringLiteral("Staff assignment email: No assignment email recorded"));
}

TEST_F(DetailE2eTest, TheCardShowsTheNewestOfSeveralEmails)
{
    const WorkOrder w = request();
    ASSERT_TRUE(runTask(WorkOrderService().save(w)));
    // The e-mail rows refer to the cloud's row id, while the card is given the client id and has
    // to find the row itself.
    const QString id = cloudId(w.id);
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"));
    // Writes a mail record directly, so that status, error and time can be chosen freely.
    auto email = [&](const QString& status, const QString& error, const QString& at) {
        ws.serviceInsert(QStringLiteral("work_order_assignment_emails"),
                         QJsonObject{{"organization_id", org},
                                     {"work_order_id", id},
                                     {"assignee_user_id", nora.id},
                                     {"status", status},
                                     {"error", error},
                                     {"created_at", at}});
    };
    // The insertion order differs from the dates on purpose. "Pending" is written last but dated 2
    // March, so the card shows "Failed" of 3 March only if it goes by created_at.
    email(QStringLiteral("Sent"), {}, QStringLiteral("2026-03-01T10:00:00Z"));
    email(QStringLiteral("Failed"), QStringLiteral("Mailbox unavailable"),
          QStringLiteral("2026-03-03T10:00:00Z"));
    email(QStringLiteral("Pending"), {}, QStringLiteral("2026-03-02T10:00:00Z"));
    AssignmentEmailCardState card;
    card.setWorkOrderId(w.id);
    runTask(card.read());
    EXPECT_EQ(card.title(), QStringLiteral("Staff assignment email: Failed"));
    EXPECT_EQ(card.subtitle(), QStringLiteral("Mailbox unavailable"));

    // A failing read: "Unable to load" with the hint.
    const QString fault =
        fail(QStringLiteral("GET"), QStringLiteral("/rest/v1/work_order_assignment_emails"));
    // The same card is read again, so the failure must replace the title and the error text it
    // showed before.
    runTask(card.read());
    EXPECT_EQ(card.title(), QStringLiteral("Staff assignment email: Unable to load"));
    EXPECT_EQ(
        card.subtitle(),
        QStringLiteral("New assignments are emailed automatically. Pending delivery retries in the cloud."));
    faults.lift(fault);
    // Once the fault is gone the next read brings back the recorded status, so a failed read
    // leaves no lasting mark on the card.
    runTask(card.read());
    EXPECT_EQ(card.title(), QStringLiteral("Staff assignment email: Failed"));
}

// The detail page saves the assignment; the schema e-mails the member once, and the new card
// reads what it recorded.
TEST_F(DetailE2eTest, ANewAssignmentIsEmailedAndItsCardShowsIt)
{
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                            QStringLiteral("active"), QStringLiteral("Nora Tech"));
    const WorkOrder w = request();
    auto page = open(w);
    ASSERT_TRUE(page->showAssigneeButton());
    // Without an assignee there is no key, and so no card to show.
    EXPECT_EQ(page->assignmentCardKey(), QString());
    EXPECT_EQ(readCard(w.id), QStringLiteral("Staff assignment email: No assignment email recorded"));

    runTask(page->saveAssignment(nora.id, QStringLiteral("Nora Tech")));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Assigned to Nora Tech.")});
    EXPECT_EQ(page->order().assignedTo, QStringLiteral("Nora Tech"));
    // The key joins request and assignee. It changes with every reassignment, which tells the view
    // that a new card has to be read.
    EXPECT_EQ(page->assignmentCardKey(), w.id + QLatin1Char(':') + nora.id);
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("assigned_to")).toString(), nora.id);
    EXPECT_EQ(readCard(w.id), QStringLiteral("Staff assignment email: Sent"));
    EXPECT_EQ(assignmentEmailsTo(nora.email), 1);

    // Saving the request again (a status change) sends no second e-mail; the same member again
    // is no change at all.
    runTask(page->changeStatus(QStringLiteral("In Progress")));
    runTask(page->saveAssignment(nora.id, QStringLiteral("Nora Tech")));
    EXPECT_EQ(assignmentEmailsTo(nora.email), 1);
    // Still the one notice of the first assignment: a successful status change is silent, and so
    // is choosing the same member again.
    EXPECT_EQ(notices.size(), 1);

    // Moved to the manager: the manager's e-mail, and the card of the new key shows it.
    runTask(page->saveAssignment(workspace.manager.id, workspace.manager.fullName));
    EXPECT_EQ(assignmentEmailsTo(workspace.manager.email), 1);
    const QList<RecordedEmail> mails = ws.emailsTo(workspace.manager.email);
    // Fatal, because last() must not be called on an empty list.
    ASSERT_FALSE(mails.isEmpty());
    EXPECT_TRUE(mails.last().subject.contains(w.requestNumber)) << mails.last().subject.toStdString();
    EXPECT_EQ(readCard(w.id), QStringLiteral("Staff assignment email: Sent"));
}

// A tap changes only its own columns of the row as it stands: the vendor and cost another
// computer set after the page opened stay, and the page shows them.
TEST_F(DetailE2eTest, ATapChangesOnlyItsOwnColumnsOfTheNewestRow)
{
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                            QStringLiteral("active"), QStringLiteral("Nora Tech"));
    // One kind of tap with the cloud column it may change and the value expected there.
    struct Case {
        const char* tap;
        std::function<void(WorkOrderDetailPageState&)> run;
        const char* column;
        QJsonValue value;
    };
    // The second action captures nora by reference, which is fine because the list does not
    // outlive her. The status action needs nothing from the test.
    const QList<Case> cases{
        {"status",
         [](WorkOrderDetailPageState& page) { runTask(page.changeStatus(QStringLiteral("Completed"))); },
         "status", QJsonValue("Completed")},
        {"assignee",
         [&](WorkOrderDetailPageState& page) {
             runTask(page.saveAssignment(nora.id, QStringLiteral("Nora Tech")));
         },
         "assigned_to", QJsonValue(nora.id)},
    };
    // Each case works on a request of its own, so the first tap cannot influence the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        const WorkOrder w = request();
        auto page = open(w);
        // Written after the page took its copy. A tap that sent the whole request back would
        // overwrite vendor and cost with the old values.
        ws.serviceUpdate(
            QStringLiteral("work_orders"),
            QStringLiteral("organization_id=eq.") + org + QStringLiteral("&client_record_id=eq.") + w.id,
            {{QStringLiteral("vendor"), QStringLiteral("Acme Plumbing")}, {QStringLiteral("cost"), 250}});
        c.run(*page);
        const QJsonObject row = cloudRow(w.id);
        EXPECT_EQ(row.value(QLatin1String(c.column)), c.value);
        EXPECT_EQ(row.value(QStringLiteral("vendor")), QJsonValue("Acme Plumbing"));
        EXPECT_EQ(row.value(QStringLiteral("cost")).toDouble(), 250);
        // The page takes over the row as it stands after the write, so the foreign values appear
        // without reopening it.
        EXPECT_EQ(page->order().vendor, QStringLiteral("Acme Plumbing"));
        EXPECT_EQ(page->order().cost, 250);
        EXPECT_EQ(page->error(), QString());
    }
}

TEST_F(DetailE2eTest, RefusedCloudWritesAreToldAndKeptHere)
{
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                            QStringLiteral("active"), QStringLiteral("Nora Tech"));
    const WorkOrder w = request();
    auto page = open(w);
    // Set only after open(), whose save has to reach the cloud. The fault stays for the rest of
    // the test, so both changes below are refused.
    fail(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/work_orders"));

    runTask(page->changeStatus(QStringLiteral("Completed")));
    // The page keeps the new value although the cloud refused it; only the notice tells the
    // difference.
    EXPECT_EQ(page->status(), QStringLiteral("Completed"));
    runTask(page->saveAssignment(nora.id, QStringLiteral("Nora Tech")));
    EXPECT_EQ(page->order().assignedToUserId, nora.id);
    EXPECT_EQ(notices,
              QStringList({QStringLiteral("Status saved on this computer. Cloud sync will retry when the "
                                          "connection is available."),
                           QStringLiteral("Assignment saved on this computer. Cloud sync and the "
                                          "assignment email will retry when connected.")}));
    // The mail is sent by the cloud when the assignment arrives there, so a refused write sends
    // none.
    EXPECT_EQ(assignmentEmailsTo(nora.email), 0);
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("status")).toString(), QStringLiteral("Open"));
    // This read runs with the fault still in place. The cloud row says "Open", so "Completed" can
    // only come from the change kept on this computer.
    const QList<WorkOrder> here = runTask(WorkOrderService().all());
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here[0].status, QStringLiteral("Completed"));
}

// Taps made while the cloud is away wait as their own fields: the read after the cloud returns
// writes them onto the row as it then stands, so the vendor and cost another computer set
// meanwhile survive, here and in the cloud.
TEST_F(DetailE2eTest, OfflineTapsReachTheNewestRowAsTheirOwnFields)
{
    const WorkspaceUser nora = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                            QStringLiteral("active"), QStringLiteral("Nora Tech"));
    const WorkOrder w = request();
    auto page = open(w);
    // Set on another workstation after the page opened; the page's copy lacks it.
    ws.serviceUpdate(
        QStringLiteral("work_orders"),
        QStringLiteral("organization_id=eq.") + org + QStringLiteral("&client_record_id=eq.") + w.id,
        {{QStringLiteral("vendor"), QStringLiteral("Acme Plumbing")}, {QStringLiteral("cost"), 250}});
    // Both taps below change the existing row and so fail on the same kind of request; one fault
    // is enough.
    const QStringList faultIds{fail(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/work_orders"))};
    runTask(page->changeStatus(QStringLiteral("Completed")));
    runTask(page->saveAssignment(nora.id, QStringLiteral("Nora Tech")));

    // A read while the writes still fail keeps the taps here.
    QList<WorkOrder> here = runTask(WorkOrderService().all());
    ASSERT_EQ(here.size(), 1);
    // The waiting values are laid over the row that was read, while the cloud row itself is still
    // unchanged.
    EXPECT_EQ(here[0].status, QStringLiteral("Completed"));
    EXPECT_EQ(here[0].assignedToUserId, nora.id);
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("status")).toString(), QStringLiteral("Open"));

    for (const QString& id : faultIds)
        faults.lift(id);
    // This read also sends the waiting changes, so the cloud row may be fetched only after it.
    here = runTask(WorkOrderService().all());
    const QJsonObject row = cloudRow(w.id);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    // The completion time belongs to the status tap and has to arrive together with "Completed".
    EXPECT_FALSE(row.value(QStringLiteral("completed_at")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("assigned_to")).toString(), nora.id);
    EXPECT_EQ(row.value(QStringLiteral("assigned_to_name")).toString(), QStringLiteral("Nora Tech"));
    EXPECT_EQ(row.value(QStringLiteral("vendor")), QJsonValue("Acme Plumbing"));
    EXPECT_EQ(row.value(QStringLiteral("cost")).toDouble(), 250);
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here[0].status, QStringLiteral("Completed"));
    EXPECT_EQ(here[0].vendor, QStringLiteral("Acme Plumbing"));
    EXPECT_EQ(here[0].cost, 250);

    // Nothing waits any more: a later change elsewhere is not written over by another replay.
    ws.serviceUpdate(QStringLiteral("work_orders"),
                     QStringLiteral("organization_id=eq.") + org + QStringLiteral("&client_record_id=eq.") +
                         w.id,
                     {{QStringLiteral("status"), QStringLiteral("In Progress")}});
    here = runTask(WorkOrderService().all());
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here[0].status, QStringLiteral("In Progress"));
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("status")).toString(), QStringLiteral("In Progress"));
}

TEST_F(DetailE2eTest, ADoublePressSendsOneEmailAndChangesTheStatusOnce)
{
    // An address of its own for this run, so earlier mails cannot disturb the count at the end.
    const QString resident = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
    WorkOrder w = request(resident);
    // Together with the resident's address this makes the page offer the send button.
    w.notificationStatus = QStringLiteral("Pending");
    auto page = open(w);
    EXPECT_EQ(page->notificationButton(), QStringLiteral("SEND EMAIL"));

    // The task starts at once and runs to its first suspension, so the activity is already set
    // when the call returns.
    QCoro::Task<void> first = page->sendNotification();
    EXPECT_EQ(page->activity(), WorkOrderDetailPageState::SendingEmail);
    // Pressed again while the first send is under way: this call finishes without contacting the
    // function.
    runTask(page->sendNotification());
    // A task can only be moved. Waiting for it here lets the first send finish before the results
    // are checked.
    runTask(std::move(first));
    EXPECT_EQ(notifyCalls(), 1);
    EXPECT_EQ(page->order().notificationStatus, QStringLiteral("Sent"));
    // An empty text means that no button is offered, so a sent confirmation cannot be sent again
    // from here.
    EXPECT_EQ(page->notificationButton(), QString());
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("Confirmation email sent to ") + resident + QLatin1Char('.')});
    int confirmations = 0;
    // Only the confirmation kind is counted, which checks the real delivery besides the number of
    // calls.
    for (const RecordedEmail& e : ws.emailsTo(resident))
        confirmations += e.kind == QLatin1String("service_request");
    EXPECT_EQ(confirmations, 1);

    QCoro::Task<void> progress = page->changeStatus(QStringLiteral("In Progress"));
    EXPECT_EQ(page->activity(), WorkOrderDetailPageState::SavingStatus);
    // The second change is dropped, not queued, so "In Progress" remains both on the page and in
    // the cloud.
    runTask(page->changeStatus(QStringLiteral("Completed")));
    runTask(std::move(progress));
    EXPECT_EQ(page->status(), QStringLiteral("In Progress"));
    EXPECT_EQ(cloudRow(w.id).value(QStringLiteral("status")).toString(), QStringLiteral("In Progress"));
}

// A resident account sees the status without tiles and cannot reassign, even where the page
// was opened as staff would open it.
TEST_F(DetailE2eTest, AResidentAccountGetsNoTilesAndNoAssigneeChange)
{
    const WorkOrder w = request();
    // Saved while the manager is still signed in, because the account changes below.
    ASSERT_TRUE(runTask(WorkOrderService().save(w)));
    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));
    signIn(resident);
    // Built by hand, since open() would save the request again, this time as the resident.
    WorkOrderDetailPageState page;
    page.setOrder(w);
    // The page is told the user may reassign, yet the role found by loadContext() has the last
    // word.
    page.setCanChangeAssignee(true);
    runTask(page.loadContext());
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.showStatusTiles());
    EXPECT_FALSE(page.showAssigneeButton());
    // Residents read no e-mail rows.
    EXPECT_EQ(readCard(w.id), QStringLiteral("Staff assignment email: No assignment email recorded"));
}
