/*
 * Feeds hand-built roster, member and shift rows through ScheduleWeek and checks what
 * ScheduleBoard makes of them: card spans, lanes, pixel positions, colours, texts and filters. The
 * row helpers write database-style maps, weekOf turns them into a week whose staff come from
 * schedulingStaff, and the board functions read that week by date and work group. Spans are
 * minutes from midnight, 0 to 1440, so a shift past midnight appears as one piece on each of two
 * days. The last tests call ScheduleWeek directly for week starts, hours, counts and staff rows.
 */
#include "core/scheduling/schedule_board.h"

#include "support/local_zone.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Row = QVariantMap;

// Must stay a Monday: several tests spell out 2025-03-10 or 2025-03-11 as text, and the week
// before and after is counted from here.
const QDate Monday(2025, 3, 10);
const QDate Tuesday = Monday.addDays(1);
const QDate Wednesday = Monday.addDays(2);

// Left out, the colour is an invalid QVariant, so the row has the color_hex key with no value, as
// a null column would.
Row staffRow(const QString& id, const QString& name, const QString& position, const QVariant& color = {})
{
    return Row{{"id", id}, {"name", name}, {"position", position}, {"color_hex", color}};
}

// The roster id ties the shift to a staffRow with the same id. Times stay plain text so that a
// test can pass values no clock shows, such as "24:30:00" or "x".
Row shift(const QString& id, const QString& rosterId, const QDate& date, const QString& start,
          const QString& end, const QString& type = QStringLiteral("Regular Shift"))
{
    return Row{{"id", id},
               {"roster_staff_id", rosterId},
               {"schedule_date", date.toString(Qt::ISODate)},
               {"start_time", start},
               {"end_time", end},
               {"schedule_type", type}};
}

// Staff are built before the week because entries are matched to the finished staff rows, keyed
// "roster:<id>" or "user:<id>". By default the only person is the porter "p", which suits tests
// where the person does not matter.
ScheduleWeek weekOf(const QList<Row>& entries, const QList<Row>& roster = {staffRow("p", "Pat", "Porter")},
                    const QList<Row>& members = {})
{
    return ScheduleWeek(entries, ScheduleWeek::schedulingStaff(members, roster));
}

// Keeps only start and end, so a whole day's layout compares in one expectation and a missing or
// extra card shows as a different list length.
QList<QPair<int, int>> spans(const QList<ScheduleBoard::TimelineItem>& items)
{
    QList<QPair<int, int>> result;
    for (const auto& item : items)
        result.append({item.start, item.end});
    return result;
}

// The environment lives as long as one test, so each test starts with its own.
struct ScheduleBoardTest : ::testing::Test {
    TestEnv env;
};

} // namespace

// Lanes are reused as soon as they are free. In the first case 09:00–10:00 and 12:00–20:00 both
// overlap 08:00–16:00 but not each other, so both stand in lane 1 and the day needs two lanes. A
// shift that starts at the minute another ends does not overlap it: 00:00–08:00 and 08:00–16:00
// share lane 0.
TEST_F(ScheduleBoardTest, OverlappingEntriesTakeLanesAndTouchingOnesShare)
{
    const struct {
        QList<QPair<QString, QString>> times;
        QList<int> lanes;
        int count;
    } cases[] = {
        {{{"08:00:00", "16:00:00"}, {"12:00:00", "20:00:00"}, {"09:00:00", "10:00:00"}}, {0, 1, 1}, 2},
        {{{"00:00:00", "08:00:00"}, {"08:00:00", "16:00:00"}}, {0, 0}, 1},
        {{{"08:00:00", "12:00:00"}, {"09:00:00", "13:00:00"}, {"10:00:00", "14:00:00"}}, {0, 1, 2}, 3},
        {{}, {}, 1},
    };
    for (const auto& c : cases) {
        QList<Row> entries;
        // Every pair of times goes through a week of its own, and the day's entries are then
        // gathered in one list. That exercises the layoutDay overload that takes entries instead
        // of a week and a date.
        for (const auto& [start, end] : c.times)
            entries.append(
                ScheduleBoard::entriesForDay(weekOf({shift("x", "p", Monday, start, end)}), Monday, "All"));
        const auto items = ScheduleBoard::layoutDay(entries);
        QList<int> lanes;
        for (const auto& item : items) {
            lanes.append(item.lane);
            // Each card carries the lane count of its group, since place() divides the day's width
            // by it.
            EXPECT_EQ(item.laneCount, c.count);
        }
        EXPECT_EQ(lanes, c.lanes);
    }
}

// The shift is stored once, dated Tuesday, and drawn twice: 22:00 to midnight is 1320–1440 on
// Tuesday, and midnight to 06:00 is 0–360 on Wednesday.
TEST_F(ScheduleBoardTest, AnOvernightShiftContinuesOnTheNextDayAndBothCardsEditTheTuesdayEntry)
{
    const ScheduleWeek week = weekOf({shift("t", "p", Tuesday, "22:00:00", "06:00:00")});
    const auto tuesday = ScheduleBoard::layoutDay(week, Tuesday, "All");
    const auto wednesday = ScheduleBoard::layoutDay(week, Wednesday, "All");
    EXPECT_EQ(spans(tuesday), (QList<QPair<int, int>>{{1320, 1440}}));
    EXPECT_EQ(spans(wednesday), (QList<QPair<int, int>>{{0, 360}}));
    ASSERT_EQ(wednesday.size(), 1);
    // Only the continued piece has the _carryOver key; on the starting day the key is absent, not
    // false.
    EXPECT_TRUE(wednesday.first().entry.value("_carryOver").toBool());
    EXPECT_FALSE(tuesday.first().entry.contains("_carryOver"));
    // Both pieces keep the stored id, date and full times. If the Wednesday piece took Wednesday's
    // date, an edit made from it would move the shift by a day.
    for (const auto& item : {tuesday.first(), wednesday.first()}) {
        EXPECT_EQ(item.entry.value("id").toString(), "t");
        EXPECT_EQ(item.entry.value("schedule_date").toString(), "2025-03-11");
        EXPECT_EQ(ScheduleBoard::timeLine(item.entry), "22:00 – 06:00");
    }
    // The continuation reaches one day and no further: Thursday is empty.
    EXPECT_TRUE(ScheduleBoard::layoutDay(week, Wednesday.addDays(1), "All").isEmpty());
}

// The same times give different results by position. A concierge's 16:00–12:00 is shown as ending
// at midnight and leaves Tuesday empty, while a porter's runs on to 720, noon on Tuesday. Equal
// start and end fill the day from the start to 1440 without a continuation, so 08:00–08:00 is
// 480–1440. Out-of-range text still draws a card held inside the day: a 25:00 start gives
// 1440–1440, and an end of "x" reads "--:--".
TEST_F(ScheduleBoardTest, SpecialEndsOfADay)
{
    const QList<Row> roster{staffRow("c", "Cora", "Concierge"), staffRow("p", "Pat", "Porter")};
    const struct {
        const char* who;
        const char* start;
        const char* end;
        QList<QPair<int, int>> today;
        QList<QPair<int, int>> tomorrow;
        const char* line;
    } cases[] = {
        {"c", "16:00:00", "12:00:00", {{960, 1440}}, {}, "16:00 – 00:00"},
        {"p", "16:00:00", "12:00:00", {{960, 1440}}, {{0, 720}}, "16:00 – 12:00"},
        {"p", "08:00:00", "08:00:00", {{480, 1440}}, {}, "08:00 – 08:00"},
        {"p", "00:00:00", "00:00:00", {{0, 1440}}, {}, "00:00 – 00:00"},
        {"p", "23:00:00", "24:30:00", {{1380, 1440}}, {}, "23:00 – 24:30"},
        {"p", "25:00:00", "x", {{1440, 1440}}, {}, "25:00 – --:--"},
    };
    for (const auto& c : cases) {
        const ScheduleWeek week = weekOf({shift("e", c.who, Monday, c.start, c.end)}, roster);
        const auto today = ScheduleBoard::layoutDay(week, Monday, "All");
        EXPECT_EQ(spans(today), c.today) << c.who << c.start << c.end;
        EXPECT_EQ(spans(ScheduleBoard::layoutDay(week, Tuesday, "All")), c.tomorrow) << c.who << c.start;
        // first() on an empty list is undefined, so the test has to stop here when no card was
        // laid out.
        ASSERT_FALSE(today.isEmpty());
        EXPECT_EQ(ScheduleBoard::timeLine(today.first().entry), QString::fromUtf8(c.line));
        // Whatever the stored text, no card may leave the day's column of 1440 minutes.
        for (const auto& item : today) {
            EXPECT_GE(item.start, 0);
            EXPECT_LE(item.end, 1440);
        }
    }
}

// The entry is dated 9 March, one day before the displayed week. It has to be among the week's
// entries for Monday to show its tail, 00:00–04:00, which is 0–240.
TEST_F(ScheduleBoardTest, TheSundayBeforeTheWeekContinuesIntoMonday)
{
    const ScheduleWeek week = weekOf({shift("s", "p", Monday.addDays(-1), "20:00:00", "04:00:00")});
    EXPECT_EQ(spans(ScheduleBoard::layoutDay(week, Monday, "All")), (QList<QPair<int, int>>{{0, 240}}));
}

TEST_F(ScheduleBoardTest, PlacementInBothLayouts)
{
    // Fifteen minutes at 52 px an hour would be 13 px high; the card is raised to 30 px and uses
    // the short form. Its top is not adjusted: 600 minutes are 10 hours, 10 × 52 = 520.
    const ScheduleBoard::TimelineItem quarter{{}, 600, 615, 0, 1};
    const auto shortCard = ScheduleBoard::place(quarter, ScheduleBoard::hourHeight(false), 260);
    EXPECT_DOUBLE_EQ(shortCard.height, 30);
    EXPECT_DOUBLE_EQ(shortCard.top, 520);
    EXPECT_TRUE(shortCard.shortForm);

    // Eight hours at 52 px make 416. Two lanes split 260 px into halves of 130; the second card
    // begins 2 px past the middle at 132 and, 123 px wide, ends at 255, 5 px short of the column's
    // edge.
    const ScheduleBoard::TimelineItem secondLane{{}, 480, 960, 1, 2};
    const auto wide = ScheduleBoard::place(secondLane, 52, 260);
    EXPECT_DOUBLE_EQ(wide.height, 416);
    EXPECT_DOUBLE_EQ(wide.width, 123);
    EXPECT_DOUBLE_EQ(wide.left, 132);
    EXPECT_FALSE(wide.shortForm);

    // In the compact layout the day's width follows the available width between two bounds: 500
    // gives 414, whereas 1280 stops at 620 and 200 is raised to 150. The wide layout expects 260
    // for a width of 900.
    EXPECT_DOUBLE_EQ(ScheduleBoard::hourHeight(true), 34);
    EXPECT_DOUBLE_EQ(ScheduleBoard::dayWidth(true, 1280), 620);
    EXPECT_DOUBLE_EQ(ScheduleBoard::dayWidth(true, 500), 414);
    EXPECT_DOUBLE_EQ(ScheduleBoard::dayWidth(true, 200), 150);
    EXPECT_DOUBLE_EQ(ScheduleBoard::dayWidth(false, 900), 260);
    // One hour in the compact layout is 34 px: short form.
    EXPECT_TRUE(ScheduleBoard::place({{}, 0, 60, 0, 1}, 34, 414).shortForm);
}

// Vacation and Sick win over the person's own colour, while an entry without a type takes that
// colour exactly as written, lower case included. "#12ab5" has five digits and is no colour, so
// that row falls back to a built-in one instead of being passed on.
TEST_F(ScheduleBoardTest, CardColours)
{
    const struct {
        const char* position;
        QVariant type;
        QVariant color;
        const char* expected;
    } cases[] = {
        {"Porter", "Vacation", "#123456", "#E5DFFF"},
        {"Porter", "Sick", "#123456", "#FFDCDC"},
        {"Porter", "On Call", {}, "#FFD45C"},
        {"Porter", "Overtime", {}, "#DCEBFF"},
        {"Porter", {}, "#12ab56", "#12ab56"},
        {"Porter", "Training", "#12ab5", "#D9E7B9"},
        {"Concierge", {}, {}, "#9FD0DE"},
        {"Maintenance Technician", "Regular Shift", {}, "#C9BEE1"},
        {"Maintenance Staff", "Regular Shift", {}, "#E6F1F5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleBoard::cardColor(c.position, c.type, c.color), QLatin1String(c.expected))
            << c.position;
}

TEST_F(ScheduleBoardTest, TheDayOffFooterAndTheWorkGroupFilter)
{
    // The roster mixes positions and ends with a row whose name and position are empty. It is
    // there to show how such a row is filed and filtered.
    const QList<Row> roster{staffRow("p2", "Pia", "Porter"), staffRow("p1", "Pat", "Porter"),
                            staffRow("c", "Cora", "Concierge"), staffRow("n", "", "")};
    const QList<Row> members{Row{{"user_id", "u1"}, {"profiles", Row{{"full_name", " Mia "}}}}};
    // Pat has two days off on the same Monday, to show that a name is listed once. The last row
    // has no schedule_type and belongs to a member through staff_user_id, so it counts as a
    // working shift.
    const ScheduleWeek week = weekOf({shift("1", "p1", Monday, "08:00:00", "08:00:00", "Day Off"),
                                      shift("2", "p1", Monday, "12:00:00", "13:00:00", "Day Off"),
                                      shift("3", "c", Monday, "08:00:00", "16:00:00", "Day Off"),
                                      shift("4", "p2", Monday, "08:00:00", "16:00:00"),
                                      Row{{"id", "5"},
                                          {"staff_user_id", "u1"},
                                          {"schedule_date", "2025-03-10"},
                                          {"start_time", "09:00:00"},
                                          {"end_time", "10:00:00"}}},
                                     roster, members);
    EXPECT_EQ(ScheduleBoard::dayOffLine(week, Monday, "All"), "OFF: Pat, Cora");
    EXPECT_EQ(ScheduleBoard::dayOffLine(week, Monday, "Porter"), "OFF: Pat");
    EXPECT_EQ(ScheduleBoard::dayOffLine(week, Tuesday, "All"), "No scheduled days off");
    // Day-off entries draw no card; members and other positions leave under a work group.
    EXPECT_EQ(ScheduleBoard::layoutDay(week, Monday, "All").size(), 2);
    // Pia's shift is the only one left: Pat is off, Cora is a concierge, and Mia is a member,
    // whose position is not Porter.
    const auto porters = ScheduleBoard::layoutDay(week, Monday, "Porter");
    ASSERT_EQ(porters.size(), 1);
    EXPECT_EQ(porters.first().entry.value("_staffName").toString(), "Pia");
    // Four roster rows and one member make five; under "Porter" only Pia and Pat remain. Mia's
    // position is "Maintenance Staff", which does not match the group "Maintenance Technician",
    // hence none there.
    EXPECT_EQ(ScheduleBoard::visibleStaff(week, "All").size(), 5);
    EXPECT_EQ(ScheduleBoard::visibleStaff(week, "Porter").size(), 2);
    EXPECT_EQ(ScheduleBoard::visibleStaff(week, "Maintenance Technician").size(), 0);
    // A roster row without a position is "Maintenance": shown under "All" only.
    EXPECT_EQ(week.positionForStaff("roster:n"), "Maintenance");
    EXPECT_EQ(ScheduleBoard::title("All"), "Weekly Shift Timeline");
    EXPECT_EQ(ScheduleBoard::title("Porter"), "Porter Schedule");
}

TEST_F(ScheduleBoardTest, HeadsHoursAndCompactChips)
{
    // Midnight and noon are the two hours that break a plain hour-modulo-12 label: both must read
    // 12, not 0.
    EXPECT_EQ(ScheduleBoard::hourLabel(0), "12:00 AM");
    EXPECT_EQ(ScheduleBoard::hourLabel(1), "1:00 AM");
    EXPECT_EQ(ScheduleBoard::hourLabel(12), "12:00 PM");
    EXPECT_EQ(ScheduleBoard::hourLabel(23), "11:00 PM");
    // 3 March 2025 is a Monday, so the seven chips run through one whole week, and days below ten
    // carry no leading zero.
    const QStringList chips{"MON 3", "TUE 4", "WED 5", "THU 6", "FRI 7", "SAT 8", "SUN 9"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ScheduleBoard::chipLabel(QDate(2025, 3, 3).addDays(i)), chips.at(i));
    EXPECT_EQ(ScheduleBoard::monthDay(QDate(2025, 3, 9)), "Mar 9");
    EXPECT_EQ(ScheduleBoard::monthDay(QDate(2025, 9, 30)), "Sep 30");
}

// The page's own lookups.
TEST_F(ScheduleBoardTest, WeekStartsAtTheLocalMondayAcrossTheClockChange)
{
    // The week start depends on the process's local zone, so the zone is fixed to one that has
    // clock changes; otherwise the result would vary with the machine.
    const LocalZone zone("America/New_York");
    const struct {
        QDateTime at;
        QDate monday;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 12), QTime(15, 0)), QDate(2025, 3, 10)},
        {QDateTime(QDate(2025, 3, 16), QTime(23, 59)), QDate(2025, 3, 10)},
        {QDateTime(QDate(2025, 3, 10), QTime(0, 0)), QDate(2025, 3, 10)},
    };
    // Sunday 23:59 still belongs to the Monday six days earlier, and Monday 00:00 is already its
    // own week's start.
    for (const auto& c : cases) {
        const QDateTime start = ScheduleWeek::startOfWeek(c.at);
        EXPECT_EQ(start.date(), c.monday);
        EXPECT_EQ(start.time(), QTime(0, 0));
    }
    // This week ends on 2 November 2025, the Sunday on which New York's clocks go back. Each day
    // must still start at local midnight.
    const QList<QDateTime> days = ScheduleWeek::weekDays(QDate(2025, 10, 27).startOfDay());
    EXPECT_EQ(days.last().date(), QDate(2025, 11, 2));
    for (const QDateTime& day : days)
        EXPECT_EQ(day.time(), QTime(0, 0));
}

// An end that is not later than the start is taken to fall on the next day: 16:00–00:00 is 8
// hours, 22:00–06:00 is 8, and 08:00–08:00 is a full 24. A missing time, or one with a one-digit
// hour such as "8:00", gives 0 hours rather than a guess.
TEST_F(ScheduleBoardTest, ShiftHoursMinutesAndScheduledPeople)
{
    const struct {
        QVariant start;
        QVariant end;
        double hours;
    } hours[] = {
        {"16:00:00", "00:00:00", 8},   {"08:00:00", "08:00:00", 24}, {"8:00", "16:00:00", 0},
        {"08:30:00", "17:00:00", 8.5}, {{}, "17:00:00", 0},          {"22:00:00", "06:00:00", 8},
    };
    for (const auto& c : hours)
        EXPECT_DOUBLE_EQ(ScheduleWeek::shiftHours(c.start, c.end), c.hours)
            << c.start.toString().toStdString();
    // Seconds are optional, but hour and minute need two digits and must be in range: "08:15:00"
    // is 8 × 60 + 15 = 495, while "24:00:00", "00:60" and "7:5:0" yield no value.
    const struct {
        QVariant text;
        std::optional<int> minutes;
    } minutes[] = {{"24:00:00", std::nullopt}, {"23:59", 1439},    {"00:60", std::nullopt},
                   {"7:5:0", std::nullopt},    {{}, std::nullopt}, {"08:15:00", 495},
                   {"ab:cd", std::nullopt}};
    for (const auto& c : minutes)
        EXPECT_EQ(ScheduleWeek::minutes(c.text), c.minutes) << c.text.toString().toStdString();

    // The rows mix split shifts, an entry without a person, one without id or times, a day off, an
    // unreadable start and an unreadable date.
    const ScheduleWeek week = weekOf(
        {shift("1", "p", Monday, "08:00:00", "12:00:00"), shift("2", "p", Monday, "13:00:00", "17:00:00"),
         Row{{"id", "3"},
             {"schedule_date", "2025-03-10"},
             {"start_time", "09:00:00"},
             {"end_time", "10:00:00"}},
         Row{{"schedule_date", "2025-03-10"}}, shift("4", "q", Monday, "08:00:00", "16:00:00", "Day Off"),
         shift("5", "q", Monday, "bad", "16:00:00", "Training"),
         Row{{"id", "6"}, {"roster_staff_id", "p"}, {"schedule_date", "someday"}}});
    // Six rows are dated Monday but three people are expected, so rows are not simply counted: p
    // alone has two of them.
    EXPECT_EQ(week.scheduledPeople(Monday), 3);
    // 4 + 4 hours for p and 1 for the unassigned entry make 9. The day off's eight hours are left
    // out, and the "bad" start adds nothing.
    EXPECT_DOUBLE_EQ(week.hoursForDay(Monday), 9);
    // forDay filters by date alone, so the day off and the unreadable time are included; only the
    // row dated "someday" drops out.
    EXPECT_EQ(week.forDay(Monday).size(), 6);
    EXPECT_EQ(week.forStaffDay("roster:p", Monday).size(), 2);
}

TEST_F(ScheduleBoardTest, StaffRowsPutMembersFirstWithTheirNames)
{
    // Three ways a member can lack a name: blank, padded with spaces, and no profile or user id at
    // all.
    const QList<Row> members{Row{{"user_id", "u-1"}, {"profiles", Row{{"full_name", "  "}}}},
                             Row{{"user_id", "u-2"}, {"profiles", Row{{"full_name", " Mia "}}}},
                             Row{{"profiles", QVariant()}}};
    const QList<Row> roster{Row{{"id", "r1"},
                                {"name", "Pat"},
                                {"position", "Porter"},
                                {"color_hex", "#ABCDEF"},
                                {"_photoBytes", QByteArray("img")}},
                            Row{{"id", "r2"}}};
    const QList<Row> rows = ScheduleWeek::schedulingStaff(members, roster);
    QStringList keys, names, positions;
    for (const Row& row : rows) {
        keys.append(row.value("_key").toString());
        names.append(ScheduleWeek::staffName(row));
        positions.append(row.value("_position").toString());
    }
    // Members come before the roster, each group in its given order. A member without a user id
    // still gets a row, under the bare key "user:".
    EXPECT_EQ(keys, (QStringList{"user:u-1", "user:u-2", "user:", "roster:r1", "roster:r2"}));
    // A blank member name falls back to the user id, and without one to "Maintenance Staff"; a
    // roster row without a name becomes "Staff".
    EXPECT_EQ(names, (QStringList{"u-1", "Mia", "Maintenance Staff", "Pat", "Staff"}));
    EXPECT_EQ(positions, (QStringList{"Maintenance Staff", "Maintenance Staff", "Maintenance Staff", "Porter",
                                      "Maintenance"}));
    // Colour and photo of a roster row must survive under the underscore names that the normalized
    // rows use.
    EXPECT_EQ(rows.at(3).value("_colorHex").toString(), "#ABCDEF");
    EXPECT_EQ(rows.at(3).value("_photoBytes").toByteArray(), QByteArray("img"));
    EXPECT_EQ(rows.at(3).value("_source").toString(), "roster");
}
