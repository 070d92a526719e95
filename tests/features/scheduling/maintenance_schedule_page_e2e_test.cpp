/*
 * Drives the schedule page's state object directly, without QML, against a test workspace server,
 * and checks which week it loads, who may change it and what survives failed or overlapping loads.
 * Rows are seeded through the fixture, and the tests wait on the page's coroutines or on its load
 * counter. Faults set on requests make reads fail or arrive late, so overlapping loads end in a
 * known order. What the page asks of its dialogs is recorded from its signals, as no dialog exists
 * here.
 */
#include "features/scheduling/schedule_page_fixture.h"

namespace {

// What the page asked of its dialogs.
struct PageAsks {
    QList<QVariantMap> editors; // the entry of each editor request
    QStringList deletes;
    // The lambdas keep this and the connections last as long as the page, so the recorder must
    // stay where it was built and the page must emit nothing once it is gone.
    explicit PageAsks(MaintenanceSchedulePageState& page)
    {
        QObject::connect(
            &page, &MaintenanceSchedulePageState::editorRequested,
            [this](const QDateTime&, const QVariantMap& entry, const QString&) { editors.append(entry); });
        QObject::connect(&page, &MaintenanceSchedulePageState::deleteQuestion,
                         [this](const QString& id) { deletes.append(id); });
    }
};

struct SchedulePageE2eTest : SchedulePageFixture {
    // Keeps the order of entries(), so a comparison checks the sorting too.
    static QStringList dates(const ScheduleWeek& week)
    {
        QStringList out;
        for (const auto& row : week.entries())
            out.append(row.value("schedule_date").toString());
        return out;
    }
    // Columns count from Monday as 0, so Wednesday is 2.
    static QVariantList cardsOf(const MaintenanceSchedulePageState& page, int column)
    {
        return page.boardColumnModel()->get(column).value("cards").toList();
    }
};

} // namespace

TEST_F(SchedulePageE2eTest, TheWeekStartsOnItsLocalMondayAndLoadsFromTheSundayBeforeToTheMondayAfter)
{
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    EXPECT_EQ(page.weekStart(), QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    // The local zone is four hours behind UTC here: by UTC it is already Monday 17 March, so a
    // week taken from the UTC date would start a week late.
    env.clock().set(QDateTime(QDate(2025, 3, 17), QTime(3, 59), Qt::UTC)); // Sunday 16 March, 23:59
    page.thisWeek();
    EXPECT_EQ(page.weekStart(), QDateTime(QDate(2025, 3, 10), QTime(0, 0)));

    const QString ana = roster("Ana", "Porter");
    // Chosen around both ends of the week of 3 November: the 2nd and the 10th are the outermost
    // days loaded, the 1st and the 11th lie just outside.
    for (const char* date : {"2025-11-01", "2025-11-02", "2025-11-05", "2025-11-10", "2025-11-11"})
        entry(ana, QString::fromLatin1(date), "08:00:00", "16:00:00");
    env.clock().set(QDateTime(QDate(2025, 10, 29), QTime(15, 0), Qt::UTC));
    page.thisWeek();
    EXPECT_EQ(page.weekStart().date(), QDate(2025, 10, 27));
    // Adding seven times 24 hours to midnight on 27 October would give 23:00 on 2 November,
    // because that Sunday has 25 hours.
    runTask(page.changeWeek(1));
    // Across the end of daylight-saving time the week still starts at local midnight.
    EXPECT_EQ(page.weekStart(), QDateTime(QDate(2025, 11, 3), QTime(0, 0)));
    EXPECT_EQ(page.loadFrom(), QDate(2025, 11, 2));
    EXPECT_EQ(page.loadTo(), QDate(2025, 11, 10));
    EXPECT_EQ(dates(page.week()), (QStringList{"2025-11-10", "2025-11-05", "2025-11-02"}));
    EXPECT_EQ(page.boardColumnModel()->get(0).value("weekday").toString(), "MON");
    EXPECT_EQ(page.error(), QString());
}

TEST_F(SchedulePageE2eTest, PeopleAreMembersFirstAndANamelessMemberGoesByItsUserId)
{
    const QString ana = roster("Ana", "Porter");
    roster("Cora", "Concierge");
    const auto nameless = ws.addMember(workspace, "maintenance_staff", "active", "");
    ws.addMember(workspace, "front_desk", "active", "Fay Desk");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    runTask(page.load());
    QStringList names;
    for (const auto& row : page.week().staff())
        names.append(ScheduleWeek::staffName(row));
    EXPECT_EQ(names, (QStringList{nameless.id, "Ana", "Cora"}));
    EXPECT_TRUE(page.isManager());
    EXPECT_FALSE(page.noStaff());
    EXPECT_EQ(page.boardStaffCount(), "3 staff");
    // The group filter works on the rows already loaded; nobody listed belongs to this group, so
    // the board is empty although there are three staff.
    page.setWorkGroup("Maintenance Technician");
    EXPECT_TRUE(page.boardEmpty());
    EXPECT_EQ(page.boardTitle(), "Maintenance Technician Schedule");
    Q_UNUSED(ana);
}

TEST_F(SchedulePageE2eTest, MaintenanceStaffReadTheWeekButChangeNothing)
{
    seedWeek();
    signIn(maintenanceMember);
    MaintenanceSchedulePageState page;
    PageAsks asks(page);
    runTask(page.load());
    EXPECT_FALSE(page.isManager());
    EXPECT_EQ(page.week().entries().size(), 11);
    // A real entry's id, so that what follows is refused for the role and not for an unknown
    // entry.
    const QString id = cardsOf(page, 0).first().toMap().value("id").toString();
    page.addShift(0, {});
    page.editEntry(id);
    page.askDelete(id);
    runTask(page.deleteEntry(id));
    EXPECT_TRUE(asks.editors.isEmpty());
    EXPECT_TRUE(asks.deletes.isEmpty());
    EXPECT_EQ(entries().size(), 11);
    EXPECT_EQ(page.error(), QString());
}

TEST_F(SchedulePageE2eTest, DeletingAContinuationCardDeletesTheTuesdayEntry)
{
    const QString ben = roster("Ben", "Porter");
    // Runs past midnight, so it also shows on Wednesday, column 2, beside Ben's own shift of that
    // day: two cards from two entries.
    const QString tuesday = entry(ben, "2025-03-11", "22:00:00", "06:00:00");
    const QString other = entry(ben, "2025-03-12", "08:00:00", "10:00:00");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    PageAsks asks(page);
    runTask(page.load());
    const QVariantList wednesday = cardsOf(page, 2);
    ASSERT_EQ(wednesday.size(), 2);
    QVariantMap continuation;
    for (const QVariant& card : wednesday) {
        if (card.toMap().value("carryOver").toBool())
            continuation = card.toMap();
    }
    EXPECT_EQ(continuation.value("time").toString(), "22:00 – 06:00");
    // The continuation carries the id of the entry it came from, so the editor gets Tuesday's date
    // and not that of the column.
    page.editEntry(continuation.value("id").toString());
    ASSERT_EQ(asks.editors.size(), 1);
    EXPECT_EQ(asks.editors.first().value("schedule_date").toString(), "2025-03-11");

    page.askDelete(continuation.value("id").toString());
    ASSERT_EQ(asks.deletes.size(), 1);
    runTask(page.deleteEntry(asks.deletes.first()));
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(firstIdOf(entries()), other);
    EXPECT_EQ(cardsOf(page, 2).size(), 1);
    EXPECT_EQ(page.error(), QString());
    Q_UNUSED(tuesday);

    // An entry gone meanwhile is refused, told on the page, and the page stays usable.
    runTask(page.deleteEntry(tuesday));
    // The row is already deleted, so the second delete changes no row, and that is reported as an
    // error instead of passing as success.
    EXPECT_EQ(page.error(),
              "Exception: The change was refused: no such row could be changed in this company workspace.");
    EXPECT_FALSE(page.busy());
}

TEST_F(SchedulePageE2eTest, AChangeFromAnotherClientReloadsOnce)
{
    const QString ana = roster("Ana", "Porter");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    page.start();
    // The first load and the joined channel are both awaited before inserting: a change made
    // earlier could fall into the first load or go unheard, and the count would be off.
    ASSERT_TRUE(waitUntil([&] { return page.loadsApplied() == 1; }));
    const QString prefix = "org-data-" + org + "-maintenance_schedules";
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name.startsWith(prefix); }));
    QJsonArray rows;
    for (const char* start : {"06:00:00", "08:00:00", "10:00:00"})
        rows.append(QJsonObject{{"organization_id", org},
                                {"roster_staff_id", ana},
                                {"schedule_date", "2025-03-12"},
                                {"start_time", start},
                                {"end_time", "12:00:00"}});
    // One insert of three rows makes three changes close together, which are to end in a single
    // reload, the second load counted.
    ws.serviceInsert(MaintenanceScheduleService::SchedulesTable, rows);
    ASSERT_TRUE(waitUntil([&] { return page.loadsApplied() == 2; }));
    EXPECT_EQ(page.week().entries().size(), 3);

    // One more change after the burst: its reload is the next, so the burst's were one.
    entry(ana, "2025-03-13", "08:00:00", "12:00:00");
    ASSERT_TRUE(waitUntil([&] { return page.week().entries().size() == 4; }));
    // First load, burst, single change: 1 + 1 + 1. A burst reloading twice would make this 4.
    EXPECT_EQ(page.loadsApplied(), 3);
}

// A week moved away and back at once: the newest load is the one shown, and the older one's
// failure says nothing.
TEST_F(SchedulePageE2eTest, OnlyTheNewestLoadApplies)
{
    const QString ana = roster("Ana", "Porter");
    entry(ana, "2025-03-12", "08:00:00", "16:00:00");
    entry(ana, "2025-03-19", "08:00:00", "16:00:00");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    runTask(page.load());
    // Every schedule test reads these weeks: the rule holds this test's organization too.
    faults.failRequests("GET", "/rest/v1/maintenance_schedules", {"2025-03-24", org});
    // Both calls return before their reads end. Only the week of 17 March reads up to 24 March, so
    // its load fails while that of 10 March, read up to the 17th, succeeds.
    page.nextWeek();
    page.previousWeek();
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(page.weekStart().date(), QDate(2025, 3, 10));
    EXPECT_EQ(dates(page.week()), QStringList{"2025-03-12"});
    EXPECT_EQ(page.error(), QString());

    faults.liftAll();
    for (int i = 0; i < 3; ++i) {
        page.nextWeek();
        page.previousWeek();
    }
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(dates(page.week()), QStringList{"2025-03-12"});
}

// The read of the week shown before a switch, held so that it ends after the new week's read:
// the board keeps what was read for the week it names, loading ends and no error shows.
TEST_F(SchedulePageE2eTest, AReadOfThePreviousWeekEndingAfterTheSwitchIsDropped)
{
    const QString ana = roster("Ana", "Porter");
    entry(ana, "2025-03-12", "08:00:00", "16:00:00");
    entry(ana, "2025-03-19", "08:00:00", "16:00:00");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    runTask(page.load());
    // The week of 10 March is read from the Sunday before; the next week's read is not held.
    const QString held =
        faults.delayRequests("GET", "/rest/v1/maintenance_schedules", {"2025-03-09", org}, 1500);
    // The task starts running when called, so its read is already on the way, held for 1500 ms,
    // when the week changes.
    QCoro::Task<void> before = page.load();
    runTask(page.changeWeek(1));
    EXPECT_EQ(dates(page.week()), QStringList{"2025-03-19"});
    // Waits for the held read to end, so the checks below see the page after the late answer came
    // in.
    runTask(std::move(before));
    EXPECT_EQ(faults.taken(held), 1);
    EXPECT_EQ(page.weekStart().date(), QDate(2025, 3, 17));
    EXPECT_EQ(dates(page.week()), QStringList{"2025-03-19"});
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.error(), QString());
}

TEST_F(SchedulePageE2eTest, AFailedLoadKeepsTheRowsAndTellsTheFailure)
{
    const QString ana = roster("Ana", "Porter");
    entry(ana, "2025-03-12", "08:00:00", "16:00:00");
    signIn(workspace.manager);
    MaintenanceSchedulePageState page;
    runTask(page.load());
    // Only the roster read fails; the entries must be kept along with the staff, so the page does
    // not show half of a new load.
    faults.failRequests("GET", "/rest/v1/maintenance_staff_roster", org);
    runTask(page.load());
    EXPECT_FALSE(page.error().isEmpty());
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.week().entries().size(), 1);
    EXPECT_EQ(page.week().staff().size(), 1);
}

TEST(SchedulePageOffline, WithoutACloudThePageTellsTheScheduleSentence)
{
    // No workspace and no sign-in: the page still takes the user for a manager, and the load ends
    // in an error instead of rows.
    TestEnv env;
    MaintenanceSchedulePageState page;
    runTask(page.load());
    EXPECT_EQ(page.error(), "Exception: Connect to the company cloud to load staff schedules.");
    EXPECT_TRUE(page.isManager());
    EXPECT_TRUE(page.noStaff());
    EXPECT_TRUE(page.boardEmpty());
}
