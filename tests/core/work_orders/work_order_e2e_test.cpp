/*
 * Drives the work order service and its Supabase repository against a workspace server and checks
 * the result in three places: the cloud rows, the lists and queues in the local preferences, and
 * the e-mails the server recorded. A test usually saves through the service, makes requests that
 * mention one record fail, and then reads. Reading is what retries queued writes and deletes, so a
 * fault has to be lifted before the read that is expected to recover. The fixture signs in a
 * manager first, and the preference keys and cloud queries are built from that manager's
 * organization.
 */
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "core/work_orders/work_order_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/prefs/preferences_store.h"
#include "support/counting_network.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

#include <QNetworkRequest>

namespace {

// Identifiers no other test uses, so that fault rules can match them.
QString uniqueOrderId()
{
    return QString::number(WorkspaceServer::uniqueRecordNumber());
}

// Offers two ways to the same rows: `store` goes through the local list and its queues, while
// `repository` talks to the cloud alone. Tests of queueing need the first, tests of the row format
// the second.
struct WorkOrderE2eTest : DataE2eFixture {
    WorkOrderService store;
    SupabaseWorkOrderRepository repository;
    // Null until SetUp() installs the counter, so notifyCalls() may be used only after that.
    CountingNetwork* network = nullptr;
    QString org;
    // Becomes the minute of the next order's creation time. QTime accepts minutes 0 to 59, so one
    // test can build 60 orders with order() before the time becomes invalid.
    int minute = 0;

    void SetUp() override
    {
        // Must come first: the sign-in and the organization below both read the workspace the base
        // fixture provides.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        network = CountingNetwork::install();
    }
    // Calls of the function that mails the resident about the request.
    int notifyCalls() const { return network->functionCalls(QStringLiteral("notify_service_request")); }

    // Key of the organization's stored list. The queues and the seeded flag live under the same
    // key with a suffix added, so a wrong key here would make the checks for empty queues pass
    // without testing anything.
    QString key() const { return WorkOrderService::BaseKey + QStringLiteral(".org.") + org; }
    QStringList queue(const QString& suffix)
    {
        // A queue that was never written reads as an empty list, so the tests treat "missing" and
        // "empty" alike.
        return prefs().getStringList(key() + suffix).value_or(QStringList());
    }

    WorkOrder order(const QString& title = QStringLiteral("Sink clogged"))
    {
        WorkOrder w;
        w.id = uniqueOrderId();
        w.title = title;
        w.requestCategory = QStringLiteral("Plumbing");
        w.requestType = QStringLiteral("Sink Clogged");
        w.apartmentNumber = QStringLiteral("101");
        // Two orders of one test never share a creation time: the first gets 08:00:00.250, the
        // second 08:01:00.250.
        w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, minute++, 0, 250));
        return w;
    }
    // Works on a copy, so the caller's order is unchanged. The address is new on each call, which
    // lets emailsAbout() look in a mailbox that belongs to one order.
    WorkOrder withEmail(WorkOrder w)
    {
        w.residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
        return w;
    }

    // Returns an array rather than one row so that a test can tell a missing row (size 0) from a
    // single one (size 1) and from a duplicate.
    QJsonArray cloudRows(const QString& id)
    {
        return ws.serviceSelect(QStringLiteral("work_orders"),
                                QStringLiteral("select=*&organization_id=eq.") + org +
                                    QStringLiteral("&client_record_id=eq.") + id);
    }
    // For a missing row this is an empty object: its fields read as "" through toString(), but
    // isNull() is false for them because they are undefined, not null.
    QJsonObject cloudRow(const QString& id) { return cloudRows(id).at(0).toObject(); }
    int emailsAbout(const WorkOrder& w)
    {
        int count = 0;
        // The comparison adds 1 or 0. Both the kind and the order's id in the body must match, so
        // other mail to the same address does not count.
        for (const RecordedEmail& e : ws.emailsTo(w.residentEmail))
            count += e.kind == QLatin1String("service_request") && e.body.contains(w.id);
        return count;
    }
    // Creates a new building on each call, so two apartments made by two calls stand in different
    // buildings of the same name. The output pointers are optional; a null one is skipped.
    void insertApartment(const QString& number, QString* apartmentId = nullptr, QString* buildingId = nullptr)
    {
        const QJsonArray building = ws.serviceInsert(
            QStringLiteral("buildings"), QJsonObject{{"organization_id", org}, {"name", "Tower"}});
        const QString b = building.at(0).toObject().value(QStringLiteral("id")).toString();
        const QJsonArray apartment = ws.serviceInsert(
            QStringLiteral("apartments"),
            QJsonObject{{"organization_id", org}, {"building_id", b}, {"apartment_number", number}});
        if (apartmentId)
            *apartmentId = apartment.at(0).toObject().value(QStringLiteral("id")).toString();
        if (buildingId)
            *buildingId = b;
    }
};

} // namespace

TEST_F(WorkOrderE2eTest, TheRowCarriesTheRequestAndReadsBack)
{
    QString apartmentId, buildingId;
    // The apartment has to exist before the save, because the row's apartment and building ids are
    // looked up from the apartment number.
    insertApartment(QStringLiteral("101"), &apartmentId, &buildingId);
    const QString staffId = workspace.manager.id; // a member: the server refuses anyone else
    WorkOrder w = withEmail(order());
    w.requestNumber = QStringLiteral("SR-000007");
    // The spaces test two things at once: the number must still be matched to apartment "101",
    // while the snapshot column must keep the text exactly as entered.
    w.apartmentNumber = QStringLiteral(" 101 ");
    w.residentId = QStringLiteral("101_2_abc"); // a directory identifier, not a UUID
    w.assignedToUserId = staffId;
    w.assignedTo = QStringLiteral("Mia");
    w.cost = 80.5;
    w.completedAt = QDateTime(QDate(2026, 1, 3), QTime(9, 0));
    runTask(repository.save(w, org));

    const QJsonObject row = cloudRow(w.id);
    EXPECT_EQ(row.value("apartment_id").toString(), apartmentId);
    EXPECT_EQ(row.value("building_id").toString(), buildingId);
    EXPECT_TRUE(row.value("resident_id").isNull());
    EXPECT_EQ(row.value("assigned_to").toString(), staffId);
    EXPECT_EQ(row.value("request_number").toString(), QStringLiteral("SR-000007"));
    EXPECT_EQ(row.value("apartment_number_snapshot").toString(), QStringLiteral(" 101 "));
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);

    // The directory identifier was stored as null, so it cannot come back; the other fields are
    // compared as they were saved.
    WorkOrder expected = w;
    expected.residentId.clear();
    const QList<WorkOrder> listed = runTask(repository.list(org));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first(), expected);

    // Another staff member's update keeps the first creator; a row without a number reads "".
    const WorkspaceUser other = ws.addMember(workspace, QStringLiteral("maintenance_staff"));
    signIn(other);
    // An empty number must be written as null in the row, not as an empty string, and the list
    // must turn that null back into an empty string.
    w.requestNumber.clear();
    runTask(repository.save(w, org));
    EXPECT_EQ(cloudRow(w.id).value("created_by").toString(), workspace.manager.id);
    EXPECT_TRUE(cloudRow(w.id).value("request_number").isNull());
    EXPECT_EQ(runTask(repository.list(org)).value(0).requestNumber, QString());

    runTask(repository.remove(w.id, org));
    EXPECT_TRUE(cloudRows(w.id).isEmpty());
}

// What this computer had before the workspace was joined goes up once; a record whose upload
// failed is queued and kept, and the seed runs again until every upload succeeded.
TEST_F(WorkOrderE2eTest, TheFirstReadUploadsLocalRecordsAndKeepsThoseThatFailed)
{
    const WorkOrder kept = order(), refused = order();
    // Writes the list straight into the preferences instead of calling save(), so nothing is
    // queued and the seeded flag is unset, as for records made before joining.
    prefs().setString(key(), WorkOrderService::encode({kept, refused}));
    // Only requests that mention this id fail. The expectations below therefore also need the
    // records to be uploaded in separate requests: a shared one would carry this id and hold back
    // the other record too.
    const QString fault = faults.failRequests("POST", "/rest/v1/work_orders", refused.id);

    const QStringList listed = ids(runTask(store.all()));
    // Compared as sets because the order of the list does not matter here.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), (QSet<QString>{kept.id, refused.id}));
    EXPECT_EQ(cloudRows(kept.id).size(), 1);
    EXPECT_TRUE(cloudRows(refused.id).isEmpty());
    EXPECT_FALSE(prefs().boolOr(key() + WorkOrderService::SeededSuffix, false));
    EXPECT_EQ(queue(WorkOrderService::PendingWritesSuffix), QStringList{refused.id});
    // A second read with the fault still in place must neither drop the refused record nor list it
    // twice.
    EXPECT_EQ(ids(runTask(store.all())).size(), 2);

    faults.lift(fault);
    EXPECT_EQ(ids(runTask(store.all())).size(), 2);
    EXPECT_EQ(cloudRows(refused.id).size(), 1);
    EXPECT_TRUE(prefs().boolOr(key() + WorkOrderService::SeededSuffix, false));
    EXPECT_TRUE(queue(WorkOrderService::PendingWritesSuffix).isEmpty());
}

// The cloud and the local list disagree on purpose here: the row says "Open" while the newer local
// version says "In Progress". As long as the write is queued, the local version must win.
TEST_F(WorkOrderE2eTest, ARefusedWriteKeepsItsLocalVersionUntilItIsUploaded)
{
    WorkOrder w = order();
    ASSERT_TRUE(runTask(store.save(w)));
    // Set only after the first save, so that a row exists. The update is caught by a POST rule
    // because saving an existing record uses the same method as creating one.
    const QString fault = faults.failRequests("POST", "/rest/v1/work_orders", w.id);
    w.status = QStringLiteral("In Progress");
    EXPECT_FALSE(runTask(store.save(w)));
    EXPECT_EQ(queue(WorkOrderService::PendingWritesSuffix), QStringList{w.id});
    // Read twice, since the first read could return the right version and still store the cloud's
    // older one or empty the queue; the second read would then show "Open".
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(findById(runTask(store.all()), w.id)->status, QStringLiteral("In Progress"));
    EXPECT_EQ(cloudRow(w.id).value("status").toString(), QStringLiteral("Open"));

    faults.lift(fault);
    runTask(store.all());
    EXPECT_EQ(cloudRow(w.id).value("status").toString(), QStringLiteral("In Progress"));
    EXPECT_TRUE(queue(WorkOrderService::PendingWritesSuffix).isEmpty());
}

// A request whose cloud delete is queued stays out of the list although its row is still there;
// a request deleted on another computer disappears at the next read.
TEST_F(WorkOrderE2eTest, DeletionsReachTheListFromHereAndFromElsewhere)
{
    const WorkOrder mine = order(), theirs = order(), stays = order();
    for (const WorkOrder& w : {mine, theirs, stays})
        ASSERT_TRUE(runTask(store.save(w)));
    // While the seed is outstanding, a read uploads what the local list holds. That would bring
    // `theirs` back after its row is deleted below.
    runTask(store.all()); // the one-time upload of what was here is done
    const QString fault = faults.failRequests("DELETE", "/rest/v1/work_orders", mine.id);
    EXPECT_FALSE(runTask(store.remove(mine.id)));
    EXPECT_EQ(queue(WorkOrderService::PendingDeletesSuffix), QStringList{mine.id});
    // Deletes the row directly, past the service, so this computer has no queued delete for it and
    // can learn of it only from the cloud list.
    ASSERT_TRUE(
        serviceRequest("DELETE", QStringLiteral("/rest/v1/work_orders?client_record_id=eq.") + theirs.id)
            .status < 300);

    EXPECT_EQ(ids(runTask(store.all())), QStringList{stays.id});
    EXPECT_EQ(cloudRows(mine.id).size(), 1);
    EXPECT_EQ(ids(runTask(store.all())), QStringList{stays.id});

    faults.lift(fault);
    EXPECT_EQ(ids(runTask(store.all())), QStringList{stays.id});
    EXPECT_TRUE(cloudRows(mine.id).isEmpty());
    EXPECT_TRUE(queue(WorkOrderService::PendingDeletesSuffix).isEmpty());
    // The stored list is checked as well, because a deleted record left there could reappear later
    // even though the returned list hid it.
    EXPECT_EQ(ids(WorkOrderService::decode(storedListText(key()))), QStringList{stays.id});
}

// The row must be in the cloud before the confirmation is requested; the last part shows what
// happens otherwise. The outcome is read back from the local list, not just from the returned
// result.
TEST_F(WorkOrderE2eTest, TheConfirmationIsSentOnceAndItsOutcomeKeptOnTheRecord)
{
    const WorkOrder w = withEmail(order());
    ASSERT_TRUE(runTask(store.save(w)));
    const ServiceRequestNotificationResult sent = runTask(store.notifyResident(w));
    EXPECT_EQ(sent.status, QStringLiteral("Sent"));
    EXPECT_FALSE(sent.message.isEmpty());
    EXPECT_EQ(emailsAbout(w), 1);
    const WorkOrder stored = *findById(WorkOrderService::decode(storedListText(key())), w.id);
    EXPECT_EQ(stored.notificationStatus, QStringLiteral("Sent"));
    EXPECT_EQ(stored.notificationError, QString());

    // A second workstation asks again with its older copy: no second e-mail.
    EXPECT_EQ(runTask(store.save(w)), true); // the cloud row says "Not Sent" again
    // The answer is still "Sent" although the save has just reset the row's status, so the
    // protection against a second e-mail cannot depend on that status.
    EXPECT_EQ(runTask(store.notifyResident(w)).status, QStringLiteral("Sent"));
    EXPECT_EQ(emailsAbout(w), 1);

    // Not in the cloud yet: the server's "Pending".
    const WorkOrder unsynced = withEmail(order());
    EXPECT_EQ(runTask(store.notifyResident(unsynced)).status, QStringLiteral("Pending"));
    EXPECT_EQ(emailsAbout(unsynced), 0);
}

TEST_F(WorkOrderE2eTest, UnusualRepliesAndFailuresOfTheConfirmation)
{
    // Each case is a reply given in place of the mail function's own. A reply without a status, or
    // one that is not a JSON object, falls back to "Pending" with a standard text; a complete
    // reply is taken as it is; an error status becomes "Failed" with the server's error text at
    // the end. For these outcomes the message is also stored as the error, whereas "Sent" stores
    // none.
    const struct {
        int status;
        QByteArray body;
        ServiceRequestNotificationResult expected;
        QString storedError;
    } cases[] = {
        {200,
         R"({"other":1})",
         {"Pending", "Notification request processed."},
         "Notification request processed."},
        {200,
         R"(["not","an","object"])",
         {"Pending", "Notification request processed."},
         "Notification request processed."},
        {200, R"({"status":"Queued","message":"Later."})", {"Queued", "Later."}, "Later."},
        {500,
         R"({"error":"Mail relay down"})",
         {"Failed", "Service request saved, but the resident email could not be sent: Mail relay down"},
         "Service request saved, but the resident email could not be sent: Mail relay down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const WorkOrder w = withEmail(order());
        ASSERT_TRUE(runTask(store.save(w)));
        // The rule can also answer with status 200, so it serves for odd replies as well as
        // failures. Matching on this order's id keeps it to the current case.
        const QString fault =
            faults.failRequests("POST", "/functions/v1/notify_service_request", w.id, c.status, c.body);
        EXPECT_EQ(runTask(store.notifyResident(w)), c.expected);
        const WorkOrder stored = *findById(WorkOrderService::decode(storedListText(key())), w.id);
        EXPECT_EQ(stored.notificationStatus, c.expected.status);
        EXPECT_EQ(stored.notificationError, c.storedError);
        faults.lift(fault);
    }
}

// A request filed while the cloud refused writes is marked "Pending"; the read that uploads it
// sends its confirmation, and no later read sends it again.
TEST_F(WorkOrderE2eTest, APendingConfirmationIsSentByTheReadThatUploadsTheRequest)
{
    WorkOrder w = withEmail(order());
    const QString fault = faults.failRequests("POST", "/rest/v1/work_orders", w.id);
    EXPECT_FALSE(runTask(store.save(w)));
    // This save is refused too, but it replaces the local version, which now carries the "Pending"
    // mark that the uploading read looks for.
    EXPECT_FALSE(runTask(store.save(w.copyWith({.notificationStatus = WorkOrder::Pending}))));
    EXPECT_EQ(findById(runTask(store.all()), w.id)->notificationStatus, QStringLiteral("Pending"));
    // No call at all may be made while the upload still fails, because the server has no row to
    // confirm yet.
    EXPECT_EQ(notifyCalls(), 0);

    faults.lift(fault);
    EXPECT_EQ(findById(runTask(store.all()), w.id)->notificationStatus, QStringLiteral("Sent"));
    EXPECT_EQ(findById(runTask(store.all()), w.id)->notificationStatus, QStringLiteral("Sent"));
    // Counts calls, not just e-mails: the server suppresses repeated mails, so a needless second
    // request would be invisible in the mailbox.
    EXPECT_EQ(notifyCalls(), 1);
    EXPECT_EQ(emailsAbout(w), 1);
}

// Operations on one key run one at a time in the order they started: a read that overlaps a
// save writes the list before the save does, and two overlapping reads ask for a pending
// e-mail once.
TEST_F(WorkOrderE2eTest, OverlappingOperationsLoseNoWriteAndAskForNoEmailTwice)
{
    const WorkOrder pending = withEmail(order()).copyWith({.notificationStatus = WorkOrder::Pending});
    ASSERT_TRUE(runTask(store.save(pending)));
    const WorkOrder added = order(), removed = order();
    ASSERT_TRUE(runTask(store.save(removed)));

    // A second service object on the same key: the operations must queue up across objects, not
    // merely within one.
    WorkOrderService other;
    // The five operations are begun before the first is awaited, so they overlap. Their order in
    // the source is the order the expectations rely on; moving a line changes what each read may
    // see.
    auto firstRead = store.all();
    auto save = other.save(added);
    auto secondRead = other.all();
    auto notify = store.notifyResident(pending);
    auto remove = other.remove(removed.id);
    const QList<WorkOrder> first = runTask(std::move(firstRead));
    EXPECT_TRUE(runTask(std::move(save)));
    const QList<WorkOrder> second = runTask(std::move(secondRead));
    EXPECT_EQ(runTask(std::move(notify)).status, QStringLiteral("Sent"));
    EXPECT_TRUE(runTask(std::move(remove)));

    EXPECT_EQ(findById(first, added.id), nullptr); // started before the save
    EXPECT_NE(findById(second, added.id), nullptr);
    // The second read adds no call, because by then the first has stored "Sent" on the record.
    EXPECT_EQ(notifyCalls(), 2); // the first read's, then the explicit one (answered "Sent")
    EXPECT_EQ(emailsAbout(pending), 1);
    // A read that wrote its list back after a later save or removal would lose `added` or revive
    // `removed`; the stored list shows that neither happened.
    const QList<WorkOrder> stored = WorkOrderService::decode(storedListText(key()));
    EXPECT_NE(findById(stored, added.id), nullptr);
    EXPECT_EQ(findById(stored, removed.id), nullptr);
    EXPECT_EQ(findById(stored, pending.id)->notificationStatus, QStringLiteral("Sent"));
    EXPECT_EQ(cloudRows(added.id).size(), 1);
    EXPECT_TRUE(cloudRows(removed.id).isEmpty());
}

// Signed in without an organization: the request is kept here and queued for its user, and the
// first organization that becomes active for that user takes and uploads it.
TEST_F(WorkOrderE2eTest, ARequestSavedWithoutAnOrganizationIsUploadedOnceOneIsActive)
{
    const WorkspaceUser newcomer = ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain));
    signIn(newcomer);
    const WorkOrder w = order();
    // False means "not in the cloud", not "lost": the next read still lists the request.
    EXPECT_FALSE(runTask(store.save(w)));
    EXPECT_EQ(ids(runTask(store.all())), QStringList{w.id});
    // The stored value is compared directly, without a default, so a queue that was never written
    // fails the check.
    EXPECT_EQ(prefs().getStringList(WorkOrderService::unscopedQueueKey(newcomer.id) +
                                    WorkOrderService::PendingWritesSuffix),
              QStringList{w.id});

    // The user becomes a member without signing in again, so the following read has to notice the
    // new organization by itself.
    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", org}, {"user_id", newcomer.id}, {"role", "manager"}});
    EXPECT_EQ(ids(runTask(store.all())), QStringList{w.id});
    EXPECT_EQ(cloudRows(w.id).size(), 1);
    // The request must be moved, not copied: if it stayed in the list without an organization, it
    // could be taken over a second time.
    EXPECT_TRUE(WorkOrderService::decode(storedListText(WorkOrderService::LocalKey)).isEmpty());
    EXPECT_TRUE(queue(WorkOrderService::PendingWritesSuffix).isEmpty());
}

// The preference holds the last number given out, so 41 yields 42, which is padded to six digits
// as "SR-000042" and stored for the next call.
TEST_F(WorkOrderE2eTest, NumbersCountPerOrganization)
{
    const QString orgKey = ServiceRequestNumberService::keyFor(org);
    prefs().setInt(orgKey, 41);
    EXPECT_EQ(runTask(ServiceRequestNumberService().nextNumber()), QStringLiteral("SR-000042"));
    EXPECT_EQ(prefs().getInt(orgKey), 42);
}

// Row rules: nothing of another organization is read or written; a resident account, linked to
// its directory resident by e-mail, sees its apartment's requests, files "Open" ones there and
// changes or deletes nothing staff decide.
TEST_F(WorkOrderE2eTest, RowRulesKeepOrganizationsApartAndResidentsToTheirApartment)
{
    QString apartment101;
    insertApartment(QStringLiteral("101"), &apartment101);
    QString apartment102;
    insertApartment(QStringLiteral("102"), &apartment102);
    const WorkOrder ours = order(), neighbours = order();
    WorkOrder theirs = neighbours;
    theirs.apartmentNumber = QStringLiteral("102");
    ASSERT_TRUE(runTask(store.save(ours)));
    ASSERT_TRUE(runTask(store.save(theirs)));

    const TestWorkspace stranger = ws.createWorkspace();
    // Sends the request with the given user's own token, so the server's row rules apply to it.
    // "return=representation" makes a change answer with the rows it touched, which is why the
    // size of the reply can be checked.
    const auto rest = [&](const QByteArray& method, const QString& query, const QString& token,
                          const QJsonValue& body = {}) {
        return ws.request(method, QStringLiteral("/rest/v1/work_orders") + query,
                          body.isUndefined() ? QByteArray() : QJsonDocument(body.toObject()).toJson(), token,
                          {{"Prefer", "return=representation"}});
    };
    const QString mineFilter = QStringLiteral("?organization_id=eq.") + org;
    EXPECT_EQ(rest("GET", mineFilter, stranger.manager.accessToken).json().toArray().size(), 0);
    // The row names our organization but the stranger as its creator. PostgreSQL reports an insert
    // that breaks a row rule with code 42501, insufficient privilege.
    QJsonObject intruding = SupabaseWorkOrderRepository::toRow(order(), org, stranger.manager.id, {}, {});
    EXPECT_EQ(rest("POST", {}, stranger.manager.accessToken, intruding).json().toObject().value("code"),
              QStringLiteral("42501"));
    // Row rules hide rows from an update instead of raising an error, so the expected result is an
    // empty list of changed rows.
    EXPECT_EQ(rest("PATCH", mineFilter, stranger.manager.accessToken, QJsonObject{{"status", "Completed"}})
                  .json()
                  .toArray()
                  .size(),
              0);
    EXPECT_EQ(rest("DELETE", mineFilter, stranger.manager.accessToken).json().toArray().size(), 0);
    EXPECT_EQ(cloudRows(ours.id).at(0).toObject().value("status").toString(), QStringLiteral("Open"));

    // The resident of 101, whose directory e-mail differs from the sign-in only in case.
    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));
    // The address also has a leading space, so the link must ignore surrounding spaces as well as
    // case.
    ws.serviceInsert(QStringLiteral("residents"),
                     QJsonObject{{"organization_id", org},
                                 {"apartment_id", apartment101},
                                 {"name", "Ana"},
                                 {"email", QStringLiteral(" ") + resident.email.toUpper()}});
    const QString token = resident.accessToken;
    const QJsonArray visible = rest("GET", mineFilter, token).json().toArray();
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible.at(0).toObject().value("client_record_id").toString(), ours.id);

    // Starts from a row a resident may file and then overrides single fields; inserting an
    // existing key replaces its value.
    const auto residentRow = [&](const QString& apartmentId, const QJsonObject& changes = {}) {
        QJsonObject row = SupabaseWorkOrderRepository::toRow(order(), org, resident.id, apartmentId, {});
        for (auto it = changes.begin(); it != changes.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    };
    // The unchanged row must be accepted first. Only then does a refusal below prove that the one
    // altered detail caused it, not some other part of the row.
    EXPECT_EQ(rest("POST", {}, token, residentRow(apartment101)).status, 201);
    const struct {
        const char* what;
        QJsonObject row;
    } refusedInserts[] = {
        {"another apartment", residentRow(apartment102)},
        {"not open", residentRow(apartment101, {{"status", "In Progress"}})},
        {"assigned", residentRow(apartment101, {{"assigned_to_name", "Contractor"}})},
        {"priced", residentRow(apartment101, {{"cost", 10}})},
        {"vendor", residentRow(apartment101, {{"vendor", "Acme"}})},
    };
    for (const auto& c : refusedInserts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rest("POST", {}, token, c.row).json().toObject().value("code"), QStringLiteral("42501"));
    }

    const QString oursFilter = mineFilter + QStringLiteral("&client_record_id=eq.") + ours.id;
    // Shows that the resident can update this row at all, so the refusals that follow concern the
    // fields and not the row.
    EXPECT_EQ(rest("PATCH", oursFilter, token, QJsonObject{{"description", "Still dripping"}}).status, 200);
    // Each change is sent alone; in a combined update one protected field would hide that another
    // is not protected.
    for (const QJsonObject& change :
         {QJsonObject{{"status", "Completed"}}, QJsonObject{{"priority", "High"}}, QJsonObject{{"cost", 5}},
          QJsonObject{{"vendor", "Acme"}}, QJsonObject{{"completed_at", "2026-02-01T00:00:00Z"}}}) {
        SCOPED_TRACE(QJsonDocument(change).toJson().toStdString());
        EXPECT_EQ(rest("PATCH", oursFilter, token, change).json().toObject().value("code"),
                  QStringLiteral("42501"));
    }
    EXPECT_EQ(rest("DELETE", oursFilter, token).json().toObject().value("code"), QStringLiteral("42501"));
    // Read with service access after all attempts: the allowed description has arrived, and the
    // refused status change left no trace.
    const QJsonObject after = cloudRow(ours.id);
    EXPECT_EQ(after.value("status").toString(), QStringLiteral("Open"));
    EXPECT_EQ(after.value("description").toString(), QStringLiteral("Still dripping"));
}

// With 1,010 rows and a cap of 1,000, the list needs a second read for the last 10.
TEST_F(WorkOrderE2eTest, TheCloudListReadsEveryRowPastTheServicesReadCap)
{
    // The server caps one read at 1,000 rows, like the hosted service; all rows share one
    // creation time, so only the identifier keeps the pages apart.
    QJsonArray many;
    for (int i = 0; i < 1010; ++i)
        many.append(QJsonObject{{"organization_id", org},
                                {"client_record_id", QStringLiteral("wo-%1").arg(i)},
                                {"title", QStringLiteral("Request %1").arg(i)},
                                {"created_at", "2026-01-01T08:00:00Z"}});
    ws.serviceInsert(QStringLiteral("work_orders"), many);
    const QList<WorkOrder> listed = runTask(repository.list(org));
    // Counts distinct ids, because the length alone can mislead: if unstable paging repeated one
    // row and skipped another, the list would still have 1,010 entries but only 1,009 ids.
    QSet<QString> ids;
    for (const WorkOrder& w : listed)
        ids.insert(w.id);
    EXPECT_EQ(ids.size(), 1010);
}
