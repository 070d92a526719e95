/*
 * Tests the state behind the work order dialog without any QML: a form is opened, changed through
 * its setters, then saved or cancelled, and the resulting request or the notices are compared. A
 * test may open the same form several times, and each opening has to start from the request it is
 * given, not from earlier edits. A refused save gives a notice and no result. No staff are read
 * from a cloud, so tests that need members hand rows to applyStaff after opening. The clock stands
 * still, which lets ids and completion times be compared exactly.
 */
#include "core/saas/data/supabase_staff_repository.h"
#include "core/saas/saas_test_support.h"

#include "features/work_orders/work_order_dialog_state.h"

namespace {

// The phone is made from the id, so r1 gets 555-r1, the same number that stored() carries for Ana.
Resident dialogResident(const QString& id, const QString& apartment, const QString& name,
                        const QString& email = {})
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    r.phone = QStringLiteral("555-") + id;
    r.email = email;
    return r;
}

// Builds a staff row with the name nested under profiles. A null name gives a null profile instead
// of a map, while a blank one such as two spaces keeps the map, so tests can reach both cases.
QVariantMap member(const QString& userId, const QVariant& fullName,
                   const QString& role = QStringLiteral("manager"))
{
    return {{QStringLiteral("user_id"), userId},
            {QStringLiteral("role"), role},
            {QStringLiteral("profiles"),
             fullName.isNull() ? QVariant() : QVariant(QVariantMap{{"full_name", fullName}})}};
}

// A complete request that agrees with resident r1 of the directory. Its title is not category and
// type joined, so a title derived by the form can be told from the stored one.
WorkOrder stored()
{
    WorkOrder w;
    w.id = QStringLiteral("1767000000000000");
    w.requestNumber = QStringLiteral("SR-000012");
    w.apartmentNumber = QStringLiteral("101");
    w.residentId = QStringLiteral("r1");
    w.residentName = QStringLiteral("Ana");
    w.residentPhone = QStringLiteral("555-r1");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.title = QStringLiteral("Kitchen sink");
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Sink Clogged");
    w.description = QStringLiteral("Slow drain");
    w.priority = QStringLiteral("High");
    w.status = QStringLiteral("Open");
    w.assignedTo = QStringLiteral("Mia Lane");
    w.assignedToUserId = QStringLiteral("u-mia");
    w.cost = 12.5;
    // Sent and the error text are there to be reset: saving an edit is expected to turn them into
    // Not Sent and an empty error.
    w.notificationStatus = QStringLiteral("Sent");
    w.notificationError = QStringLiteral("old");
    w.createdAt = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::LocalTime);
    return w;
}

// Local mode (no staff are read), a clock at a fixed local time, the directory of 101 (one
// resident) and 102 (two).
struct WorkOrderDialogStateTest : SaasFixture {
    WorkOrderDialogState form;
    // Collects the notices of the whole test. Opening the form again does not empty it, so tests
    // clear it before comparing the full list.
    QStringList notices;
    // The expected ids are worked out from this same value, so the tests hold in whichever zone
    // the machine runs.
    const QDateTime now{QDate(2026, 3, 10), QTime(14, 30), Qt::LocalTime};
    const QList<Resident> residents{dialogResident("r1", "101", "Ana", "ana@example.com"),
                                    dialogResident("r2", "102", "Ben"), dialogResident("r3", "102", "Cy")};
    const QStringList apartments{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(now);
        QObject::connect(&form, &WorkOrderDialogState::notice,
                         [this](const QString& text, int) { notices.append(text); });
    }
    // No stored request means a new one. afterFirstFrame is called by hand, because there is no
    // window here to draw a first frame.
    void openNew(const QString& apartment = {})
    {
        form.open(std::nullopt, apartment, apartments, residents);
        form.afterFirstFrame();
    }
    void openEdit(const WorkOrder& w)
    {
        form.open(w, w.apartmentNumber, apartments, residents);
        form.afterFirstFrame();
    }
    // Expects the save to succeed and prints the notices gathered so far if it does not. The
    // fallback to an empty request lets the test go on to failed comparisons instead of reading an
    // empty optional.
    WorkOrder saved()
    {
        EXPECT_TRUE(form.save()) << notices.join(" | ").toStdString();
        return form.result().value_or(WorkOrder{});
    }
};

} // namespace

TEST_F(WorkOrderDialogStateTest, ANewRequestForAOneResidentApartmentStartsWithItsDefaults)
{
    openNew(QStringLiteral("101"));
    EXPECT_FALSE(form.editing());
    EXPECT_EQ(form.locationKind(), QStringLiteral("Apartment"));
    EXPECT_EQ(form.apartment(), QStringLiteral("101"));
    // Apartment 101 has exactly one resident in the directory, so r1 is chosen without the user
    // doing anything.
    EXPECT_EQ(form.selectedResidentId(), QStringLiteral("r1"));
    EXPECT_EQ(form.category(), QStringLiteral("Other"));
    EXPECT_EQ(form.requestType(), QStringLiteral("Other / Custom Request"));
    // For the category Other the title is the type alone; other categories put their name and a
    // middle dot before it.
    EXPECT_EQ(form.title(), QStringLiteral("Other / Custom Request"));
    EXPECT_EQ(form.priority(), QStringLiteral("Medium"));
    EXPECT_EQ(form.status(), QStringLiteral("Open"));
    EXPECT_EQ(form.assignmentMode(), QStringLiteral("staff"));
    EXPECT_EQ(form.selectedResidentMap().value("email").toString(), QStringLiteral("ana@example.com"));

    // Two residents: none is chosen for the user.
    openNew(QStringLiteral("102"));
    EXPECT_EQ(form.selectedResidentId(), QString());
    EXPECT_EQ(form.residentOptions().size(), 2);
}

// Each step mends the form's first fault; the next check then speaks, in the order given.
TEST_F(WorkOrderDialogStateTest, TheFiveChecksSpeakInOrderAndKeepTheDialogOpen)
{
    openNew();
    // Pairs a change with the notice expected from the save after it. The changes add up on one
    // open form, so the order of the entries is part of the test; the first changes nothing and
    // meets the form as opened. The category stays Other, for which a description is required.
    const std::vector<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("Please select an apartment / unit.")},
        {[&] {
             form.selectLocation(QStringLiteral("Common Area"));
             // A name made only of spaces counts as no area chosen.
             form.selectCommonArea(QStringLiteral("   "));
         },
         QStringLiteral("Please select a common area.")},
        {[&] { form.selectCommonArea(QStringLiteral("Lobby")); },
         QStringLiteral("Please describe the service request.")},
        {[&] { form.setDescription(QStringLiteral("Light out")); },
         QStringLiteral(
             "Please assign this request to an active company staff member or select Contractor.")},
        {[&] { form.chooseAssignment(WorkOrderDialogState::ContractorValue); },
         QStringLiteral("Enter the contractor or vendor name.")},
    };
    for (const auto& [change, message] : steps) {
        change();
        // Cleared before each save, so the comparison also shows that one refused save gives one
        // notice, not a list of all faults.
        notices.clear();
        EXPECT_FALSE(form.save());
        EXPECT_EQ(notices, QStringList{message});
        EXPECT_FALSE(form.result());
        EXPECT_TRUE(form.isOpen());
    }
    // The spaces around the name are gone in the saved request.
    form.setVendor(QStringLiteral("  Acme Electric "));
    const WorkOrder w = saved();
    EXPECT_EQ(w.requestLocationType, QStringLiteral("Common Area"));
    EXPECT_EQ(w.commonArea, QStringLiteral("Lobby"));
    EXPECT_EQ(w.apartmentNumber, QString());
    EXPECT_EQ(w.assignedTo, QStringLiteral("Contractor"));
    EXPECT_EQ(w.assignedToUserId, QString());
    EXPECT_EQ(w.vendor, QStringLiteral("Acme Electric"));
    // The id is the clock's time in milliseconds times 1000, written as text.
    EXPECT_EQ(w.id, QString::number(now.toMSecsSinceEpoch() * 1000));
    // The form gives a new request no number; an edited one keeps the number it had.
    EXPECT_EQ(w.requestNumber, QString());
    EXPECT_EQ(w.createdAt, now);
    EXPECT_FALSE(w.completedAt);
}

TEST_F(WorkOrderDialogStateTest, TheTitleFollowsCategoryAndIssue)
{
    openNew(QStringLiteral("101"));
    // Choosing a category also replaces the type with one of that category's, and the title is
    // built again from both.
    form.selectCategory(QStringLiteral("Plumbing"));
    EXPECT_EQ(form.requestType(), QStringLiteral("Bathtub Drain Clogged"));
    EXPECT_EQ(form.title(), QStringLiteral("Plumbing · Bathtub Drain Clogged"));
    form.selectCategory(QStringLiteral("Floor"));
    EXPECT_EQ(form.issues(), (QStringList{"Discoloration", "Chipped", "Buckled", "Broken"}));
    form.selectRequestType(QStringLiteral("Chipped"));
    EXPECT_EQ(form.title(), QStringLiteral("Floor · Chipped"));

    // Outside "Other" the description may stay empty.
    form.chooseAssignment(WorkOrderDialogState::ContractorValue);
    form.setVendor(QStringLiteral("FloorCo"));
    const WorkOrder w = saved();
    EXPECT_EQ(w.title, QStringLiteral("Floor · Chipped"));
    EXPECT_EQ(w.requestCategory, QStringLiteral("Floor"));
    EXPECT_EQ(w.requestType, QStringLiteral("Chipped"));
    // The resident chosen on opening is saved with the details from the directory, here the email
    // of r1.
    EXPECT_EQ(w.residentId, QStringLiteral("r1"));
    EXPECT_EQ(w.residentEmail, QStringLiteral("ana@example.com"));
}

TEST_F(WorkOrderDialogStateTest, AnEditedRequestGetsTheDerivedTitleAndKeepsWhatTheDialogDoesNotOwn)
{
    WorkOrder w = stored();
    openEdit(w);
    EXPECT_TRUE(form.editing());
    // The title is derived as soon as the form opens, before anything is edited, so the stored
    // Kitchen sink is replaced even by a plain save.
    EXPECT_EQ(form.title(), QStringLiteral("Plumbing · Sink Clogged"));
    // Shown with two decimals and read back on saving: 12.5 becomes 12.50 and then 12.5 again.
    EXPECT_EQ(form.cost(), QStringLiteral("12.50"));
    EXPECT_EQ(form.assignmentMode(), QStringLiteral("staff"));
    // No cloud: the stored assignment passes the staff check unchanged.
    const WorkOrder out = saved();
    EXPECT_EQ(out.title, QStringLiteral("Plumbing · Sink Clogged"));
    EXPECT_EQ(out.id, w.id);
    EXPECT_EQ(out.requestNumber, QStringLiteral("SR-000012"));
    EXPECT_EQ(out.createdAt, w.createdAt);
    EXPECT_EQ(out.assignedTo, QStringLiteral("Mia Lane"));
    EXPECT_EQ(out.assignedToUserId, QStringLiteral("u-mia"));
    EXPECT_EQ(out.cost, 12.5);
    EXPECT_EQ(out.notificationStatus, QStringLiteral("Not Sent"));
    EXPECT_EQ(out.notificationError, QString());

    // Blank category and type come from the title.
    w.requestCategory.clear();
    w.requestType.clear();
    w.title = QStringLiteral("Kitchen sink clogged again");
    // The title holds sink clogged in lower case between other words, and that is enough to find
    // the type Sink Clogged and, with it, Plumbing.
    openEdit(w);
    EXPECT_EQ(form.category(), QStringLiteral("Plumbing"));
    EXPECT_EQ(form.requestType(), QStringLiteral("Sink Clogged"));
}

TEST_F(WorkOrderDialogStateTest, AnUnknownCategoryIsSavedAsStored)
{
    WorkOrder w = stored();
    w.requestCategory = QStringLiteral("Roofing");
    w.requestType = QStringLiteral("Leak");
    openEdit(w);
    // Roofing is none of the listed categories, so no tile may appear chosen.
    for (const QVariant& tile : form.categories())
        EXPECT_FALSE(tile.toMap().value("selected").toBool())
            << tile.toMap().value("name").toString().toStdString();
    EXPECT_EQ(form.issues(), QStringList{"Other / Custom Request"});
    // What is shown and what is kept differ here: the list offers only the fallback entry, while
    // the stored Leak stays in place and is what gets saved.
    EXPECT_EQ(form.shownRequestType(), QStringLiteral("Other / Custom Request"));
    const WorkOrder out = saved();
    EXPECT_EQ(out.requestCategory, QStringLiteral("Roofing"));
    EXPECT_EQ(out.requestType, QStringLiteral("Leak"));
    EXPECT_EQ(out.title, QStringLiteral("Roofing · Leak"));
}

TEST_F(WorkOrderDialogStateTest, StaffAreReMatchedByIdElseByNameIgnoringCaseTheLastMatchWinning)
{
    // userId and assignee are what the request had stored, rows are the members then applied, and
    // the expected pair is what the form should hold afterwards.
    struct Case {
        const char* name;
        QString userId, assignee;
        QList<QVariantMap> rows;
        QString expectedId, expectedName;
    };
    // The two ways of matching treat repeats differently. By id the first row wins: u2 appears
    // twice and gives Noah Reyes, not Second. By name the last wins: u1 and u2 both match mia
    // lane, and u2 is taken.
    const QList<Case> cases{
        {"by id, the current name",
         "u2",
         "Old Name",
         {member("u1", "Mia Lane"), member("u2", "Noah Reyes"), member("u2", "Second")},
         "u2",
         "Noah Reyes"},
        {"by name ignoring case, last wins",
         "",
         "  mia lane ",
         {member("u1", "Mia Lane"), member("u3", "Other"), member("u2", "MIA LANE")},
         "u2",
         "MIA LANE"},
        {"no longer a member loses the id", "gone", "Mia Lane", {member("u1", "Mia Lane")}, "", "Mia Lane"},
        {"no name and no id match nothing", "", "", {member("u1", "Mia Lane")}, "", ""},
    };
    for (const Case& c : cases) {
        WorkOrder w = stored();
        w.assignedToUserId = c.userId;
        w.assignedTo = c.assignee;
        // Opened afresh for each case, so no match from the case before remains. applyStaff has to
        // follow, as it works on the assignment the form has just taken over.
        openEdit(w);
        form.applyStaff(c.rows);
        EXPECT_EQ(form.assignedUserId(), c.expectedId) << c.name;
        // Trimmed first, so spaces kept from the stored name do not count as a difference.
        EXPECT_EQ(form.assigneeName().trimmed(), c.expectedName) << c.name;
        EXPECT_EQ(form.assignmentValue(), c.expectedId) << c.name;
    }
    // The member who left: saving asks for an assignment.
    WorkOrder w = stored();
    // The name Mia Lane would match u1, but a stored id that is not among the rows is not replaced
    // by a match on the name. The id is dropped and the save refused. Without any staff applied, a
    // stored assignment passes, as the edit test shows.
    w.assignedToUserId = QStringLiteral("gone");
    openEdit(w);
    form.applyStaff({member("u1", "Mia Lane")});
    notices.clear();
    EXPECT_FALSE(form.save());
    // value(0) gives an empty string if there was no notice, so the check fails cleanly instead of
    // reading past the end.
    EXPECT_EQ(
        notices.value(0),
        QStringLiteral("Please assign this request to an active company staff member or select Contractor."));

    // A contractor assignment is left alone.
    w.assignedTo = QStringLiteral("Contractor");
    w.assignedToUserId.clear();
    openEdit(w);
    // A member is named Contractor here, so matching by name would turn the assignment into a
    // staff one; the form must stay in contractor mode without a user id.
    form.applyStaff({member("u1", "Contractor")});
    EXPECT_EQ(form.assignmentMode(), QStringLiteral("contractor"));
    EXPECT_EQ(form.assignedUserId(), QString());
}

TEST_F(WorkOrderDialogStateTest, StaffAreListedByNameAndRoleLabel)
{
    // A blank name counts as none. The label then uses the first eight characters of the id,
    // 12345678, and a shorter id such as abc is used whole.
    EXPECT_EQ(
        WorkOrderDialogState::staffLabel(member("12345678-90ab-4cde-8f00-000000000000", "  ", "manager")),
        QStringLiteral("Company member (12345678) · Manager"));
    EXPECT_EQ(WorkOrderDialogState::staffLabel(member("abc", QVariant(), "technician")),
              QStringLiteral("Company member (abc) · Maintenance Staff"));
    QVariantMap notAMap = member("u9", QVariant());
    // The profile is text here instead of a map, so it yields no name: the fallback is used and
    // Zed is ignored.
    notAMap.insert(QStringLiteral("profiles"), QStringLiteral("Zed"));
    EXPECT_EQ(SupabaseStaffRepository::storedName(notAMap), QStringLiteral("Company member (u9)"));
    EXPECT_EQ(WorkOrderDialogState::staffLabel(member("u1", " Mia Lane ", "front_desk")),
              QStringLiteral("Mia Lane · Front Desk / Concierge"));

    openNew(QStringLiteral("101"));
    form.applyStaff({member("u1", "Mia Lane")});
    // The choice is made by user id, and the name is taken from the rows, which is why applyStaff
    // comes first.
    form.chooseAssignment(QStringLiteral("u1"));
    EXPECT_EQ(form.assignedUserId(), QStringLiteral("u1"));
    EXPECT_EQ(form.assigneeName(), QStringLiteral("Mia Lane"));
    EXPECT_EQ(form.staffLine(), QStringLiteral("Active company staff"));
}

// Two requests created in one millisecond shared an id (the cloud key too), so the second
// replaced the first.
TEST_F(WorkOrderDialogStateTest, TwoRequestsCreatedInOneMillisecondGetDifferentIds)
{
    QStringList ids;
    for (const QString& description : {QStringLiteral("Door sticks"), QStringLiteral("Tap drips")}) {
        openNew(QStringLiteral("101"));
        form.setDescription(description);
        form.chooseAssignment(WorkOrderDialogState::ContractorValue);
        form.setVendor(QStringLiteral("Handy Co"));
        ids.append(saved().id);
    }
    // The clock does not move between the two saves, so both ids start from the same number and
    // the second is raised by one.
    const qint64 micros = now.toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(ids, (QStringList{QString::number(micros), QString::number(micros + 1)}));
}

TEST_F(WorkOrderDialogStateTest, WithoutACloudOnlyAContractorCanBeChosen)
{
    openNew(QStringLiteral("101"));
    // Not busy straight after opening: with no cloud there is no staff list to wait for.
    EXPECT_FALSE(form.busy());
    EXPECT_TRUE(form.staff().isEmpty());
    EXPECT_EQ(form.staffLine(), QStringLiteral("No active staff accounts are available to assign"));
    const QVariantList options = form.assignmentOptions();
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0].toMap().value("value").toString(), WorkOrderDialogState::ContractorValue);

    form.setDescription(QStringLiteral("Door sticks"));
    EXPECT_FALSE(form.save());
    form.chooseAssignment(WorkOrderDialogState::ContractorValue);
    // Drops the notice of the first refusal, which was about the missing assignment, so that only
    // the one about the vendor is compared.
    notices.clear();
    EXPECT_FALSE(form.save());
    EXPECT_EQ(notices, QStringList{"Enter the contractor or vendor name."});
    form.setVendor(QStringLiteral("Handy Co"));
    const WorkOrder w = saved();
    EXPECT_EQ(w.assignedTo, QStringLiteral("Contractor"));
    EXPECT_EQ(w.assignedToUserId, QString());
}

// Covers three changes of status: Open to Completed stamps the clock's time, Completed left as it
// is keeps its old time, and Completed to In Progress clears it.
TEST_F(WorkOrderDialogStateTest, CompletionTimeFollowsTheStatus)
{
    WorkOrder w = stored();
    openEdit(w);
    form.setStatus(QStringLiteral("Completed"));
    EXPECT_EQ(saved().completedAt, std::optional<QDateTime>(now));

    // Well before the clock's 10 March, so a kept time cannot be mistaken for a new stamp.
    const QDateTime earlier(QDate(2026, 2, 3), QTime(10, 0), Qt::LocalTime);
    w.status = QStringLiteral("Completed");
    w.completedAt = earlier;
    openEdit(w);
    EXPECT_EQ(saved().completedAt, std::optional<QDateTime>(earlier));

    openEdit(w);
    form.setStatus(QStringLiteral("In Progress"));
    EXPECT_FALSE(saved().completedAt);
}

TEST_F(WorkOrderDialogStateTest, TheCostIsReadAsANumberOrZero)
{
    // Text that is no number gives 0, and spaces around a number are ignored. nan and inf need
    // their own rows because Qt's reading of numbers accepts both, and neither may end up as a
    // cost.
    for (const auto& [text, value] : std::vector<std::pair<QString, double>>{
             {"abc", 0}, {"", 0}, {" 12.5 ", 12.5}, {"nan", 0}, {"inf", 0}, {"80", 80}}) {
        EXPECT_EQ(WorkOrderDialogState::parseCost(text), value) << text.toStdString();
    }
    openEdit(stored());
    // An unreadable cost does not stop the save; it replaces the stored 12.5 with 0.
    form.setCost(QStringLiteral("abc"));
    EXPECT_EQ(saved().cost, 0);
    WorkOrder zero = stored();
    zero.cost = 0;
    openEdit(zero);
    // A cost of zero is shown as 0.00, not as an empty field.
    EXPECT_EQ(form.cost(), QStringLiteral("0.00"));
}

TEST_F(WorkOrderDialogStateTest, TheResidentFollowsTheApartment)
{
    // The former resident stays when none is chosen at the same apartment (they left the
    // directory meanwhile).
    WorkOrder w = stored();
    // This id is not in the directory. On opening, the form therefore falls back to the only
    // resident of apartment 101, which is r1.
    w.residentId = QStringLiteral("moved-away");
    openEdit(w);
    EXPECT_EQ(form.selectedResidentId(), QStringLiteral("r1")); // the apartment's one resident
    // Takes the choice away again. As the apartment is unchanged, saving then returns the resident
    // stored with the request, id included.
    form.selectResident(QString());
    WorkOrder out = saved();
    EXPECT_EQ(out.residentId, QStringLiteral("moved-away"));
    EXPECT_EQ(out.residentName, QStringLiteral("Ana"));
    EXPECT_EQ(out.residentEmail, QStringLiteral("ana@example.com"));

    // Moved to an apartment of two residents with none chosen: the old resident does not follow.
    openEdit(stored());
    // Apartment 102 has two residents, so none is chosen for the user. The stored resident belongs
    // to 101, and all four resident fields must come out empty.
    form.selectApartment(QStringLiteral("102"));
    EXPECT_EQ(form.selectedResidentId(), QString());
    out = saved();
    EXPECT_EQ(out.apartmentNumber, QStringLiteral("102"));
    EXPECT_EQ(out.residentId, QString());
    EXPECT_EQ(out.residentName, QString());
    EXPECT_EQ(out.residentPhone, QString());
    EXPECT_EQ(out.residentEmail, QString());

    // A common area clears apartment and resident, and keeps them cleared.
    openEdit(stored());
    form.selectLocation(QStringLiteral("Common Area"));
    EXPECT_EQ(form.apartment(), QString());
    EXPECT_EQ(form.selectedResidentId(), QString());
    notices.clear();
    // The refused save must not bring the apartment or the resident back; the request saved after
    // it is checked for that.
    EXPECT_FALSE(form.save());
    EXPECT_EQ(notices, QStringList{"Please select a common area."});
    form.selectCommonArea(QStringLiteral("Elevator"));
    out = saved();
    EXPECT_EQ(out.apartmentNumber, QString());
    EXPECT_EQ(out.residentId, QString());
    EXPECT_EQ(out.residentName, QString());
    EXPECT_EQ(out.residentEmail, QString());
}

TEST_F(WorkOrderDialogStateTest, CancellingReturnsNothingAfterEdits)
{
    openEdit(stored());
    QList<bool> finished;
    // The signal's argument tells whether the form was saved. Comparing the whole list shows that
    // cancelling reports once, with false.
    QObject::connect(&form, &WorkOrderDialogState::finished, [&](bool saved) { finished.append(saved); });
    form.setDescription(QStringLiteral("changed"));
    form.selectCategory(QStringLiteral("Windows"));
    form.cancel();
    EXPECT_FALSE(form.result());
    EXPECT_FALSE(form.isOpen());
    EXPECT_EQ(finished, QList<bool>{false});
}
