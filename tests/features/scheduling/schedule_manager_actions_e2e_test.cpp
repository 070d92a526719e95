/*
 * Runs the schedule page's week-wide tools (copying the previous week, filling concierge coverage,
 * saving the week as a PDF, opening the roster dialogs) and checks both the rows left on the
 * server and what the page tells the user. Tests seed rows straight into the workspace, sign in
 * and load through loadAs, then await a tool with runTask. The page answers by three routes: the
 * notice signal, gathered in notices, the coverageQuestion signal, counted in coverageQuestions,
 * and the text in error(). Stored rows are read back through weekRows or entries, past the page,
 * so a stale display cannot hide a wrong write.
 */
#include "features/scheduling/schedule_page_fixture.h"
#include "support/fake_file_picker.h"
#include "support/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The week tools of the schedule page against the workspace server, in the week of 10 March 2025.
struct ScheduleManagerActionsE2eTest : SchedulePageFixture {
    std::unique_ptr<MaintenanceSchedulePageState> page;
    // Texts in the order they were emitted. Tests compare the whole list, so a surplus notice
    // fails them as surely as a missing one.
    QStringList notices;
    // Counts how often the page asked to confirm coverage; 0 after generateConciergeCoverage means
    // it stopped before asking.
    int coverageQuestions = 0;

    void SetUp() override
    {
        // The base goes first: it sets the clock, and the page takes its starting week from the
        // clock when it is made.
        SchedulePageFixture::SetUp();
        page = std::make_unique<MaintenanceSchedulePageState>();
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        QObject::connect(page.get(), &MaintenanceSchedulePageState::coverageQuestion,
                         [this] { ++coverageQuestions; });
    }
    void TearDown() override
    {
        // The page goes before the environment it was made in is torn down, the reverse of SetUp.
        page.reset();
        SchedulePageFixture::TearDown();
    }
    // Signs in before loading, as the read runs for the signed-in user. It has to return void,
    // because a failing ASSERT leaves the function with a plain return.
    void loadAs(const WorkspaceUser& user)
    {
        signIn(user);
        runTask(page->load());
        ASSERT_EQ(page->error(), QString());
    }
    // Every entry of the organization: date → "name start-end type", sorted.
    QStringList weekRows(const QString& from, const QString& to) const
    {
        // Both bounds are inclusive. The select nests the roster row in each entry, which is where
        // the name comes from; an entry tied to a member instead of a roster person would show an
        // empty name.
        QStringList out;
        const QJsonArray rows =
            ws.serviceSelect(MaintenanceScheduleService::SchedulesTable,
                             "select=*,maintenance_staff_roster(name)&organization_id=eq." + org +
                                 "&schedule_date=gte." + from + "&schedule_date=lte." + to);
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            // A line reads date, start, name, type, as in "2025-03-10 08:00 Ana Regular Shift";
            // left(5) cuts "08:00:00" to "08:00". The end time is not part of it.
            out.append(r.value("schedule_date").toString() + " " + r.value("start_time").toString().left(5) +
                       " " + r.value("maintenance_staff_roster").toObject().value("name").toString() + " " +
                       r.value("schedule_type").toString());
        }
        // Dates and times are zero-padded with the largest unit first, so text order is also time
        // order and expected lists can be written from top to bottom.
        out.sort();
        return out;
    }
    // Adds roster people C0 to C(n-1) and returns their ids in that order, so ids.at(4) belongs to
    // C4.
    QStringList concierges(int n)
    {
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids.append(roster("C" + QString::number(i), "Concierge"));
        return ids;
    }
};

} // namespace

// ---- Copy last week ----

TEST_F(ScheduleManagerActionsE2eTest, CopyingAnEmptyWeekSaysSoAndWritesNothing)
{
    const QString ana = roster("Ana", "Porter");
    // The previous week runs from 3 to 9 March, so this entry lies one day outside its lower edge
    // and must not be picked up.
    entry(ana, "2025-03-02", "08:00:00", "16:00:00"); // the Sunday before the previous week
    loadAs(workspace.manager);
    runTask(page->runCopyWeek());
    EXPECT_EQ(notices, QStringList{"There are no schedule entries in the previous week to copy."});
    EXPECT_EQ(entries().size(), 1);
    EXPECT_FALSE(page->busy());
}

// Each copy lands seven days after its source, so 3 March becomes 10 March and 9 March becomes 16
// March. The seeds include the first and last day of the week, a shift past midnight and a day
// off. New York goes over to summer time on 9 March 2025, so the step is also checked across that
// change.
TEST_F(ScheduleManagerActionsE2eTest, CopyingTakesEveryEntryOfThePreviousWeekDaysOffIncluded)
{
    const QString ana = roster("Ana", "Porter");
    const QString ben = roster("Ben", "Porter");
    entry(ana, "2025-03-03", "08:00:00", "16:00:00");
    entry(ben, "2025-03-03", "12:00:00", "20:00:00");
    entry(ana, "2025-03-05", "22:00:00", "06:00:00");
    entry(ben, "2025-03-08", "00:00:00", "00:00:00", "Day Off");
    entry(ana, "2025-03-09", "06:00:00", "14:00:00");
    loadAs(workspace.manager);
    // Kept to show that the page read the week again after copying; the later check asks only for
    // more loads, not for an exact number.
    const int loads = page->loadsApplied();
    runTask(page->runCopyWeek());
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(notices, QStringList{"5 schedule entries copied into this week."});
    EXPECT_EQ(weekRows("2025-03-10", "2025-03-16"),
              (QStringList{"2025-03-10 08:00 Ana Regular Shift", "2025-03-10 12:00 Ben Regular Shift",
                           "2025-03-12 22:00 Ana Regular Shift", "2025-03-15 00:00 Ben Day Off",
                           "2025-03-16 06:00 Ana Regular Shift"}));
    EXPECT_GT(page->loadsApplied(), loads);
    EXPECT_FALSE(page->busy());
}

// The copy stops at the first failed write and does not take back what it has already written, so
// the sources and the finished copies both stay.
TEST_F(ScheduleManagerActionsE2eTest, ACopyFailingHalfWayShowsTheErrorAndLosesNothing)
{
    const QString ana = roster("Ana", "Porter");
    entry(ana, "2025-03-03", "08:00:00", "16:00:00");
    // The fault names this test's own row (its notes travel with the copy): tests run side by side
    // on one server, and a rule matching only a date would fail their copies too.
    const QString failing = "copy fails for " + ana;
    entry(ana, "2025-03-05", "08:00:00", "16:00:00", "Regular Shift", failing);
    entry(ana, "2025-03-07", "08:00:00", "16:00:00");
    loadAs(workspace.manager);
    const int loads = page->loadsApplied();
    // Newest first: Friday is copied, Wednesday fails.
    faults.failRequests("POST", "/rest/v1/maintenance_schedules", failing);
    runTask(page->runCopyWeek());
    EXPECT_TRUE(page->error().contains("Service unavailable")) << page->error().toStdString();
    // A partial copy must not announce a count as if it had succeeded; the error is the only
    // message.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->loadsApplied(), loads);
    EXPECT_FALSE(page->busy());
    // The three sources are untouched and only 7 March has its copy, on 14 March. There is none on
    // 12 March, whose write failed, nor on 10 March, which came after the failure.
    EXPECT_EQ(weekRows("2025-03-03", "2025-03-16"),
              (QStringList{"2025-03-03 08:00 Ana Regular Shift", "2025-03-05 08:00 Ana Regular Shift",
                           "2025-03-07 08:00 Ana Regular Shift", "2025-03-14 08:00 Ana Regular Shift"}));
}

// ---- 24-hour concierge coverage ----

TEST(ScheduleCoverageRotation, EachShiftGoesToTheNextConciergeInTurn)
{
    // The expected indexes follow (day * 3 + shift) % concierges. With 4 concierges, day 1 gives
    // 3, 4 and 5, which wrap to 3, 0 and 1. With 3 the turn starts afresh each day, so everyone
    // keeps the same shift all week.
    const struct {
        int concierges;
        int day;
        int shifts[3];
    } cases[] = {
        {3, 0, {0, 1, 2}}, {3, 1, {0, 1, 2}}, {3, 6, {0, 1, 2}}, {4, 0, {0, 1, 2}},
        {4, 1, {3, 0, 1}}, {4, 2, {2, 3, 0}}, {4, 3, {1, 2, 3}}, {5, 1, {3, 4, 0}},
    };
    for (const auto& c : cases) {
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(MaintenanceSchedulePageState::coverageIndex(c.day, s, c.concierges), c.shifts[s])
                << c.concierges << " concierges, day " << c.day << ", shift " << s;
    }
}

// Two concierges, a porter and two members make five people, yet only roster people whose position
// is Concierge count towards the three.
TEST_F(ScheduleManagerActionsE2eTest, CoverageNeedsThreeRosterConciergesWhateverTheMembers)
{
    concierges(2);
    roster("Pat", "Porter");
    ws.addMember(workspace, "maintenance_staff", "active", "Mia Member");
    ws.addMember(workspace, "maintenance_staff", "active", "Max Member");
    loadAs(workspace.manager);
    page->generateConciergeCoverage();
    EXPECT_EQ(notices, QStringList{"Add at least 3 Concierge staff before generating 24-hour coverage."});
    EXPECT_EQ(coverageQuestions, 0);
    // Called directly, past the question, so the run has to check the number of concierges for
    // itself.
    runTask(page->runCoverage());
    EXPECT_TRUE(entries().isEmpty());
}

// While another week is being read the page holds the week before's entries: coverage waits for
// the read, so it never misses the regular shifts it replaces and leaves two per slot.
TEST_F(ScheduleManagerActionsE2eTest, CoverageWaitsForTheWeekBeingRead)
{
    // Three concierges are enough for coverage, so a refusal here can only come from the read in
    // progress.
    const QStringList ids = concierges(3);
    entry(ids.at(0), "2025-03-17", "08:00:00", "16:00:00");
    loadAs(workspace.manager);
    // 16 March is the Sunday before the week being opened and is named in the read of that week.
    // The rule is added after the first load, which would otherwise be open to the delay as well.
    const QString held =
        faults.delayRequests("GET", "/rest/v1/maintenance_schedules", {"2025-03-16", org}, 1500);
    // The task is held rather than awaited, which leaves the page in the middle of its read; the
    // next check makes sure of that before any tool is tried.
    QCoro::Task<void> switching = page->changeWeek(1);
    ASSERT_TRUE(page->loading());
    page->generateConciergeCoverage();
    EXPECT_EQ(coverageQuestions, 0);
    runTask(page->runCoverage());
    // A QCoro task can only be moved, not copied. Awaiting it here lets the delayed read finish
    // before the results are checked.
    runTask(std::move(switching));
    // Shows that the delay really caught the read; without this the test could pass with no
    // overlap at all.
    EXPECT_EQ(faults.taken(held), 1);
    // Coverage would have put shifts at 00:00, 08:00 and 16:00 on this Monday. Only the seeded one
    // is there.
    EXPECT_EQ(weekRows("2025-03-17", "2025-03-17"), QStringList{"2025-03-17 08:00 C0 Regular Shift"});
}

// A failed read of the week switched to leaves nothing of the week before: no staff or entry
// shows, coverage writes nothing from the entries held, no week is copied and no PDF is written,
// until a read of the week shown succeeds; then the PDF prints that week's own shifts.
TEST_F(ScheduleManagerActionsE2eTest, AFailedReadOfAnotherWeekLeavesNothingOfTheWeekBefore)
{
    const QStringList ids = concierges(3);
    // One shift in each week, held by different people, so the name alone tells which week a
    // result came from.
    entry(ids.at(0), "2025-03-11", "08:00:00", "16:00:00");
    entry(ids.at(1), "2025-03-18", "08:00:00", "16:00:00");
    loadAs(workspace.manager);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("week.pdf");
    auto picker = std::make_unique<FakeFilePicker>(path);
    // The reference is taken before the picker is moved into the environment, which owns it from
    // then on; the local pointer is empty after the move.
    FakeFilePicker& asked = *picker;
    env.env().setFilePicker(std::move(picker));

    const QString down = faults.failRequests("GET", "/rest/v1/maintenance_schedules", {"2025-03-16", org});
    runTask(page->changeWeek(1));
    // At least one request must have met the fault, or the empty week below would prove nothing.
    // The number of tries is left open.
    ASSERT_GT(faults.taken(down), 0);
    EXPECT_FALSE(page->error().isEmpty());
    EXPECT_FALSE(page->loading());
    EXPECT_TRUE(page->week().entries().isEmpty());
    EXPECT_TRUE(page->week().staff().isEmpty());
    page->generateConciergeCoverage();
    EXPECT_EQ(coverageQuestions, 0);
    // The tools are run directly, without a question or button in between, so each has to notice
    // for itself that the week shown was not read.
    runTask(page->runCoverage());
    runTask(page->runCopyWeek());
    runTask(page->runSaveWeekPdf());
    // The save stops before the file picker is asked, so the user never chooses a path for a PDF
    // that cannot be made.
    EXPECT_TRUE(asked.saveRequests().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    // Lifted before the page loads again, as the rule would also fail that read.
    faults.lift(down);
    EXPECT_EQ(weekRows("2025-03-17", "2025-03-23"), QStringList{"2025-03-18 08:00 C1 Regular Shift"});

    // The week read again ("Refresh"): its own shifts, printed.
    runTask(page->load());
    EXPECT_EQ(page->error(), QString());
    // load() reads the week now shown, that of 17 March, and not the one the page started with.
    // The single entry is C1's of 18 March.
    ASSERT_EQ(page->week().entries().size(), 1);
    runTask(page->runSaveWeekPdf());
    EXPECT_TRUE(pdf_text::text(path).contains("C1")) << pdf_text::text(path).toStdString();
}

// Coverage replaces the regular shifts of the concierges chosen for a day, and this includes
// shifts from an earlier run. Other entry types, and people not chosen that day, are left alone.
TEST_F(ScheduleManagerActionsE2eTest, CoverageTwiceLeavesOneShiftPerSlotAndSparesWhatItDoesNotReplace)
{
    // Staff order is roster names from Z to A: C4, C3, C2, C1, C0.
    const QStringList ids = concierges(5);
    ws.addMember(workspace, "maintenance_staff", "active", "Mia Member");
    // Monday: C4, C3, C2 are chosen; C1 is not and keeps its shift; C4's training stays.
    entry(ids.at(1), "2025-03-10", "10:00:00", "18:00:00");
    entry(ids.at(4), "2025-03-10", "09:00:00", "11:00:00", "Training");
    entry(ids.at(4), "2025-03-10", "06:00:00", "14:00:00");
    loadAs(workspace.manager);
    // This only raises the question; the test gives the answer itself by calling runCoverage.
    page->generateConciergeCoverage();
    EXPECT_EQ(coverageQuestions, 1);
    runTask(page->runCoverage());
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(notices.last(), "21 Concierge coverage shifts created.");
    // The second run meets its own shifts from the first and must replace them, not add to them.
    runTask(page->runCoverage());
    EXPECT_EQ(notices.last(), "21 Concierge coverage shifts created.");
    EXPECT_FALSE(page->busy());

    // With five concierges Monday takes indexes 0, 1 and 2, which are C4, C3 and C2 in staff
    // order. C4's 06:00 shift has given way to the one at 00:00. Tuesday takes 3, 4 and then 5 % 5
    // = 0, which leads back to C4.
    const QStringList monday = weekRows("2025-03-10", "2025-03-10");
    EXPECT_EQ(monday, (QStringList{"2025-03-10 00:00 C4 Regular Shift", "2025-03-10 08:00 C3 Regular Shift",
                                   "2025-03-10 09:00 C4 Training", "2025-03-10 10:00 C1 Regular Shift",
                                   "2025-03-10 16:00 C2 Regular Shift"}));
    // Tuesday goes on with C1, C0, C4.
    EXPECT_EQ(weekRows("2025-03-11", "2025-03-11"),
              (QStringList{"2025-03-11 00:00 C1 Regular Shift", "2025-03-11 08:00 C0 Regular Shift",
                           "2025-03-11 16:00 C4 Regular Shift"}));
    int coverage = 0;
    for (const QJsonValue& v :
         ws.serviceSelect(MaintenanceScheduleService::SchedulesTable, "select=*&organization_id=eq." + org)) {
        const QJsonObject r = v.toObject();
        // The note marks the rows written by coverage and keeps the seeded entries out of the
        // count.
        if (r.value("notes").toString() != "24-hour weekly coverage")
            continue;
        ++coverage;
        // Coverage shifts belong to roster people, so no member id may be set, even though the
        // organization has a member too.
        EXPECT_TRUE(r.value("staff_user_id").isNull());
        EXPECT_EQ(r.value("position").toString(), "Concierge");
        EXPECT_EQ(r.value("status").toString(), "Scheduled");
    }
    // Seven days of three shifts make 21; a second run that only added rows would leave 42.
    EXPECT_EQ(coverage, 21);
}

// The new shift is written before the old one is deleted. If the delete fails, both remain, which
// is a double booking but not a gap.
TEST_F(ScheduleManagerActionsE2eTest, CoverageFailingHalfWayNeverRemovesAShiftWithoutItsReplacement)
{
    const QStringList ids = concierges(3);
    // C2 takes Monday's first shift.
    const QString replaced = entry(ids.at(2), "2025-03-10", "06:00:00", "14:00:00");
    loadAs(workspace.manager);
    const int loads = page->loadsApplied();
    // Only this test's row: other tests delete from the same table on the same server meanwhile.
    faults.failRequests("DELETE", "/rest/v1/maintenance_schedules", replaced);
    runTask(page->runCoverage());
    EXPECT_TRUE(page->error().contains("Service unavailable")) << page->error().toStdString();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->loadsApplied(), loads);
    EXPECT_FALSE(page->busy());
    // C2 holds the new shift from 00:00 and the old one from 06:00. No other slot of the week is
    // filled, because the run ends at the failed delete.
    EXPECT_EQ(weekRows("2025-03-10", "2025-03-16"),
              (QStringList{"2025-03-10 00:00 C2 Regular Shift", "2025-03-10 06:00 C2 Regular Shift"}));
}

// ---- Weekly PDF ----

TEST_F(ScheduleManagerActionsE2eTest, TheWeekIsSavedUnderItsDatesAndACancelIsSilent)
{
    // The name spans the Monday given and the day six days later. The second case crosses the new
    // year, so each date has to carry its own year.
    EXPECT_EQ(MaintenanceSchedulePageState::pdfFileName(QDate(2025, 3, 10)),
              "Maintenance_Staff_Schedule_2025-03-10_to_2025-03-16.pdf");
    EXPECT_EQ(MaintenanceSchedulePageState::pdfFileName(QDate(2025, 12, 29)),
              "Maintenance_Staff_Schedule_2025-12-29_to_2026-01-04.pdf");
    // The PDF needs staff on the board; an empty roster ends in a notice instead.
    seedWeek();
    loadAs(workspace.manager);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("week.pdf");
    auto picker = std::make_unique<FakeFilePicker>(path);
    FakeFilePicker& asked = *picker;
    env.env().setFilePicker(std::move(picker));
    runTask(page->runSaveWeekPdf());
    ASSERT_EQ(asked.saveRequests().size(), 1);
    EXPECT_EQ(asked.saveRequests().first().title, "Save Maintenance Staff Schedule as PDF");
    EXPECT_EQ(asked.saveRequests().first().suggestedName,
              "Maintenance_Staff_Schedule_2025-03-10_to_2025-03-16.pdf");
    EXPECT_EQ(asked.saveRequests().first().extensions, QStringList{"pdf"});
    EXPECT_EQ(notices, QStringList{"Weekly Maintenance Staff Schedule PDF saved successfully."});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A PDF file begins with the bytes %PDF, so this tells a real document from an empty or
    // half-made file.
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
    EXPECT_FALSE(page->busy());

    // Drops the success notice of the first save, so that silence can be checked.
    notices.clear();
    // An empty answer stands for a cancelled dialog: no notice, no error, and the page is ready
    // for the next action.
    asked.answerSave(std::nullopt);
    runTask(page->runSaveWeekPdf());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->error(), QString());
    EXPECT_FALSE(page->busy());

    // The parent folder does not exist, so the path is accepted by the picker but the file cannot
    // be opened for writing.
    asked.answerSave(QDir(folder.path()).filePath("missing/folder/week.pdf"));
    runTask(page->runSaveWeekPdf());
    ASSERT_EQ(notices.size(), 1);
    // Only the fixed start of the notice is compared; the reason after the colon is left open.
    EXPECT_TRUE(notices.first().startsWith("Unable to save schedule PDF: ")) << notices.first().toStdString();
    EXPECT_FALSE(page->busy());
}

// No roster person or maintenance member is added here. The page must say so before it asks for a
// file name.
TEST_F(ScheduleManagerActionsE2eTest, WithoutStaffThereIsNoPdf)
{
    loadAs(workspace.manager);
    auto picker = std::make_unique<FakeFilePicker>(QStringLiteral("/tmp/never.pdf"));
    FakeFilePicker& asked = *picker;
    env.env().setFilePicker(std::move(picker));
    runTask(page->runSaveWeekPdf());
    EXPECT_EQ(notices, QStringList{"Add staff before saving the weekly schedule PDF."});
    EXPECT_TRUE(asked.saveRequests().isEmpty());
}

// ---- Roster dialogs' results ----

TEST_F(ScheduleManagerActionsE2eTest, TheAddDialogsCountIsReportedAfterAReloadAndNothingIsSilent)
{
    loadAs(workspace.manager);
    int asked = 0;
    QObject::connect(page.get(), &MaintenanceSchedulePageState::addStaffRequested, [&] { ++asked; });
    page->openAddStaff();
    EXPECT_EQ(asked, 1);
    const int loads = page->loadsApplied();
    // No value means the dialog closed without adding anyone: nothing is announced and nothing is
    // read again.
    runTask(page->afterAddStaff(std::nullopt));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->loadsApplied(), loads);

    // Inserted past the page, in place of the dialog's own write. The page can only learn of Ana
    // by loading again, which the staff and roster sizes below confirm.
    roster("Ana", "Porter");
    runTask(page->afterAddStaff(1));
    EXPECT_EQ(notices, QStringList{"1 staff member added."});
    EXPECT_EQ(page->week().staff().size(), 1);
    EXPECT_EQ(page->roster().size(), 1);
}

TEST_F(ScheduleManagerActionsE2eTest, OnlyManagersReachTheTools)
{
    // Has to run before loadAs, since it creates the maintenanceMember who signs in.
    seedWeek();
    // Enough concierges for coverage, so the missing question can only be due to the user's role.
    concierges(3);
    loadAs(maintenanceMember);
    ASSERT_FALSE(page->isManager());
    int dialogs = 0;
    QObject::connect(page.get(), &MaintenanceSchedulePageState::addStaffRequested, [&] { ++dialogs; });
    QObject::connect(page.get(), &MaintenanceSchedulePageState::manageStaffRequested, [&] { ++dialogs; });
    page->openAddStaff();
    page->openManageStaff();
    page->generateConciergeCoverage();
    // The run functions are called directly as well, so the role must be checked there and not
    // only where the question or dialog opens. Even the notice about an empty previous week must
    // not appear.
    runTask(page->runCoverage());
    runTask(page->runCopyWeek());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(coverageQuestions, 0);
    EXPECT_TRUE(notices.isEmpty());
    // seedWeek writes ten roster entries and one for a member; the number is unchanged because
    // neither tool wrote anything.
    EXPECT_EQ(entries().size(), 11);
}
