/*
 * Checks the values the page derives from a loaded week: coverage cards, birthday chips, work
 * group filter, week label and the requests to open the editor. Tests seed the roster and entries
 * first, then sign in and load, since the page shows only what its last read brought. After that
 * the page's properties are compared as finished text, so wording and number format are checked
 * along with the sums. A change made on the server later needs another load to show, while a
 * filter or a chosen day works on the data already held.
 */
#include "features/scheduling/schedule_page_fixture.h"

#include <memory>

namespace {

// The controls above the board, read from a week loaded from the workspace server (Wednesday
// 12 March 2025, the week of Monday 10 March).
struct WeekControlsE2eTest : SchedulePageFixture {
    // Made once the clock is set: the page starts at the week of its making.
    std::unique_ptr<MaintenanceSchedulePageState> page;

    void SetUp() override
    {
        SchedulePageFixture::SetUp();
        page = std::make_unique<MaintenanceSchedulePageState>();
    }
    void TearDown() override
    {
        page.reset();
        SchedulePageFixture::TearDown();
    }
    // Day 0 is Monday and 6 is Sunday. The list must hold seven cards by then, as at() does not
    // allow an index out of range.
    QVariantMap card(int day) const { return page->coverage().at(day).toMap(); }
    // Writes past the page, so the birthday shows only from the next load.
    void setBirthday(const QString& rosterId, const QString& date)
    {
        ws.serviceUpdate(MaintenanceScheduleService::RosterTable, "id=eq." + rosterId,
                         QJsonObject{{"birthday", date}});
    }
};

} // namespace

TEST_F(WeekControlsE2eTest, CoverageCardsCountPeopleAndHours)
{
    const QString ana = roster("Ana", "Porter");
    const QString ben = roster("Ben", "Concierge");
    const auto mia = ws.addMember(workspace, "maintenance_staff", "active", "Mia");
    // Monday: Ana twice (one person), Ben once; 8 + 7.5 + 8.5 hours; around the clock.
    entry(ana, "2025-03-10", "00:00:00", "08:00:00");
    // Starts exactly where the first shift ends, and Ben's starts where this one ends. Shifts that
    // only touch leave no gap, and an end of 00:00 counts as the close of the day.
    entry(ana, "2025-03-10", "08:00:00", "15:30:00");
    entry(ben, "2025-03-10", "15:30:00", "00:00:00");
    // Tuesday: only a day off.
    entry(ana, "2025-03-11", "08:00:00", "16:00:00", "Day Off");
    // Wednesday: a member and a roster person, 7.5 hours, not around the clock.
    entry(ana, "2025-03-12", "09:00:00", "12:30:00");
    // Ana's 3.5 hours and Mia's 4 add up to 7.5, though the two overlap from 12:00 to 12:30: hours
    // are summed per person, not per hour of the clock. The entry is Cancelled and still counts in
    // both figures.
    ws.serviceInsert(MaintenanceScheduleService::SchedulesTable,
                     QJsonObject{{"organization_id", org},
                                 {"staff_user_id", mia.id},
                                 {"schedule_date", "2025-03-12"},
                                 {"start_time", "12:00:00"},
                                 {"end_time", "16:00:00"},
                                 {"schedule_type", "Regular Shift"},
                                 {"status", "Cancelled"}});
    signIn(workspace.manager);
    runTask(page->load());
    // Stops the test here if the cards are missing, before card() reads them by index.
    ASSERT_EQ(page->coverage().size(), 7);

    EXPECT_EQ(card(0).value("title").toString(), "Monday 3/10");
    EXPECT_EQ(card(0).value("staff").toString(), "2 staff scheduled");
    EXPECT_EQ(card(0).value("hours").toString(), "24 scheduled hrs");
    EXPECT_TRUE(card(0).value("covered").toBool());

    EXPECT_EQ(card(1).value("staff").toString(), "0 staff scheduled");
    EXPECT_EQ(card(1).value("hours").toString(), "0 scheduled hrs");
    EXPECT_FALSE(card(1).value("covered").toBool());

    EXPECT_EQ(card(2).value("staff").toString(), "2 staff scheduled");
    EXPECT_EQ(card(2).value("hours").toString(), "7.5 scheduled hrs");
    EXPECT_FALSE(card(2).value("covered").toBool());

    EXPECT_EQ(card(6).value("title").toString(), "Sunday 3/16");
    EXPECT_EQ(card(6).value("hours").toString(), "0 scheduled hrs");
}

// Sunday's shift covers Monday up to 06:00 and Monday's own runs from 06:00 to 22:00, which leaves
// the last two hours open. The night from Sunday helps to cover the day but adds nothing to
// Monday's hours, so the card says 16 and not 22.
TEST_F(WeekControlsE2eTest, MondayReadsTheNightOfTheSundayBeforeTheWeek)
{
    const QString ana = roster("Ana", "Porter");
    entry(ana, "2025-03-09", "22:00:00", "06:00:00");
    entry(ana, "2025-03-10", "06:00:00", "22:00:00");
    signIn(workspace.manager);
    runTask(page->load());
    EXPECT_FALSE(card(0).value("covered").toBool());
    EXPECT_EQ(card(0).value("hours").toString(), "16 scheduled hrs");
    // Closes the gap from 22:00 to midnight, so Monday is now covered from end to end.
    entry(ana, "2025-03-10", "22:00:00", "06:00:00");
    runTask(page->load());
    EXPECT_TRUE(card(0).value("covered").toBool());
    // The filter leaves coverage alone.
    page->setWorkGroup("Concierge");
    EXPECT_TRUE(card(0).value("covered").toBool());
}

// From 12 March, Ben's birthday is today, Ana's is 12 days off and Cy's 31. Cy gets no chip, while
// Ben keeps his although he is no porter and the filter shows porters.
TEST_F(WeekControlsE2eTest, BirthdaysOfTheRosterComeNearestFirstWhateverTheFilter)
{
    const QString ana = roster("Ana Ruiz", "Porter");
    const QString ben = roster("Ben", "Concierge");
    const QString cy = roster("Cy Late", "Porter");
    setBirthday(ana, "1990-03-24");
    setBirthday(ben, "1985-03-12");
    setBirthday(cy, "1985-04-12");
    signIn(workspace.manager);
    runTask(page->load());
    page->setWorkGroup("Porter");
    // The pointer is taken once and read again after the rebuild, so the page has to refill this
    // model and not swap it for another.
    const RowListModel* chips = page->birthdayModel();
    ASSERT_EQ(chips->rowCount(), 2);
    EXPECT_EQ(chips->get(0).value("name").toString(), "Ben");
    EXPECT_EQ(chips->get(0).value("line").toString(), QString::fromUtf8("Mar 12  •  Today 🎉"));
    EXPECT_EQ(chips->get(1).value("initials").toString(), "AR");
    EXPECT_EQ(chips->get(1).value("line").toString(), QString::fromUtf8("Mar 24  •  In 12 days"));

    // Today is read at each rebuild: another day chosen rebuilds the board.
    env.clock().set(QDateTime(QDate(2025, 3, 13), QTime(15, 0), Qt::UTC));
    // One past the current choice, so that the selection really changes and the board is rebuilt.
    // Ben's birthday is now yesterday, which moves Ana to the front with 24 - 13 = 11 days.
    page->selectDay(page->selectedDayIndex() + 1);
    EXPECT_EQ(chips->get(0).value("line").toString(), QString::fromUtf8("Mar 24  •  In 11 days"));
}

TEST_F(WeekControlsE2eTest, TheFilterShowsItsChoiceAndMembersOnlyUnderAll)
{
    roster("Ana", "Porter");
    roster("Tom", "Maintenance Technician");
    ws.addMember(workspace, "maintenance_staff", "active", "Mia");
    signIn(workspace.manager);
    runTask(page->load());
    // Gathers the label of every selected chip, so comparing with a list of one also proves that
    // no second chip is lit.
    const auto selected = [&] {
        QStringList chosen;
        for (const QVariant& chip : page->workGroupChips()) {
            if (chip.toMap().value("selected").toBool())
                chosen.append(chip.toMap().value("label").toString());
        }
        return chosen;
    };
    EXPECT_EQ(selected(), QStringList{"ALL"});
    // Two roster people and one member. A member has no place in a work group, so each narrower
    // filter below counts a single roster person.
    EXPECT_EQ(page->boardStaffCount(), "3 staff");
    page->setWorkGroup("Maintenance Technician");
    // The chip's label differs from the value passed to setWorkGroup, which is the full position
    // name.
    EXPECT_EQ(selected(), QStringList{"MAINTENANCE"});
    EXPECT_EQ(page->boardStaffCount(), "1 staff");
    page->setWorkGroup("Porter");
    EXPECT_EQ(page->boardStaffCount(), "1 staff");
}

TEST_F(WeekControlsE2eTest, TheWeekLabelFollowsTheWeekShown)
{
    signIn(workspace.manager);
    runTask(page->load());
    EXPECT_EQ(page->weekLabel(), QString::fromUtf8("March 10–16, 2025"));
    // The argument is a number of weeks from the week shown: 10 March plus 21 days is 31 March.
    // That week ends in April, so the label names both months.
    runTask(page->changeWeek(3));
    EXPECT_EQ(page->weekLabel(), QString::fromUtf8("March 31 – April 6, 2025"));
    // Not awaited: the label has to change at once, without waiting for the week's entries to be
    // read.
    page->thisWeek();
    EXPECT_EQ(page->weekLabel(), QString::fromUtf8("March 10–16, 2025"));
}

TEST_F(WeekControlsE2eTest, TheEditorOpensThreeWays)
{
    const QString ana = roster("Ana", "Porter");
    const QString id = entry(ana, "2025-03-12", "08:00:00", "16:00:00");
    signIn(workspace.manager);
    runTask(page->load());
    struct Ask {
        QDateTime date;
        QVariantMap entry;
        QString staffKey;
    };
    // Keeps its own copy of what each request carried, in the order of the calls, so all three can
    // be compared at the end.
    QList<Ask> asks;
    QObject::connect(page.get(), &MaintenanceSchedulePageState::editorRequested,
                     [&](const QDateTime& date, const QVariantMap& entry, const QString& key) {
                         asks.append({date, entry, key});
                     });
    // With no arguments the request is for the Monday of the week shown, 10 March, even though the
    // clock stands at Wednesday.
    page->addShift();
    // Day index 3 counts from Monday, which gives Thursday 13 March. The empty key asks for a new
    // shift with no person chosen.
    page->addShift(3, QString());
    // Only the id is passed in; the page finds the entry in the week it has loaded and sends it
    // along, where the two requests for a new shift carry an empty map.
    page->editEntry(id);
    ASSERT_EQ(asks.size(), 3);
    EXPECT_EQ(asks.at(0).date, QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    EXPECT_TRUE(asks.at(0).entry.isEmpty());
    EXPECT_EQ(asks.at(0).staffKey, QString());
    EXPECT_EQ(asks.at(1).date, QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
    EXPECT_TRUE(asks.at(1).entry.isEmpty());
    EXPECT_EQ(asks.at(2).entry.value("id").toString(), id);
}
