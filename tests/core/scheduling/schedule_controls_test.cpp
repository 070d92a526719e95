/*
 * Checks the texts and calculations around the schedule: the week label, 24-hour coverage, hours,
 * birthdays, initials and the work group filter. Coverage tests describe shifts by day offset,
 * which weekWith turns into the entries of a ScheduleWeek, and then ask about one date at a time.
 * Birthday tests pass staff rows and an explicit today, so results do not depend on the day of the
 * run. Rows returned by upcomingBirthdays carry the computed fields that birthdayLine is then
 * given.
 */
#include "core/scheduling/schedule_controls.h"

#include "support/local_zone.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Row = QVariantMap;

// One entry of a table case. A type of nullptr is different from the default: weekWith then leaves
// the schedule_type key out altogether.
struct Shift {
    int dayOffset; // from Monday 10 March 2025
    const char* start;
    const char* end;
    const char* type = "Regular Shift";
};

const QDate ControlsMonday(2025, 3, 10);

// All shifts belong to one person, "p", because coverage is about the hours filled and not about
// who fills them. Offsets may be negative: -1 with the default Monday gives 9 March, the Sunday
// before.
ScheduleWeek weekWith(const QList<Shift>& shifts, const QDate& monday = ControlsMonday)
{
    QList<Row> entries;
    int n = 0;
    for (const Shift& s : shifts) {
        Row row{{"id", QString::number(++n)},
                {"roster_staff_id", "p"},
                {"schedule_date", monday.addDays(s.dayOffset).toString(Qt::ISODate)},
                {"start_time", QString::fromLatin1(s.start)},
                {"end_time", QString::fromLatin1(s.end)}};
        if (s.type)
            row.insert("schedule_type", QString::fromLatin1(s.type));
        entries.append(row);
    }
    // No staff rows are passed; the coverage check has to work from the entries alone.
    return ScheduleWeek(entries, {});
}

// Uses the normalized _name next to the raw birthday column, the two fields the birthday list is
// tested with.
Row staffWithBirthday(const QString& name, const QVariant& birthday)
{
    return Row{{"_name", name}, {"birthday", birthday}};
}

// Members are built in the order declared and destroyed in reverse, so the zone is already set
// when the environment starts and stays set until it is gone.
struct ScheduleControlsTest : ::testing::Test {
    LocalZone zone{"America/New_York"};
    TestEnv env;
};

} // namespace

// The label repeats only what differs. Inside one month the dash has no spaces around it and the
// month appears once; across months both are named, and across a year's end both years are
// written.
TEST_F(ScheduleControlsTest, TheWeekLabelNamesItsMondayAndSunday)
{
    const struct {
        QDate monday;
        const char* label;
    } cases[] = {
        {QDate(2025, 3, 3), "March 3–9, 2025"},
        {QDate(2025, 3, 31), "March 31 – April 6, 2025"},
        {QDate(2025, 12, 29), "December 29, 2025 – January 4, 2026"},
        {QDate(2025, 11, 3), "November 3–9, 2025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleControls::weekLabel(c.monday), QString::fromUtf8(c.label)) << c.label;
}

// A date is covered when its working entries, together with the tail of the previous night, leave
// no minute open from 00:00 to 24:00. Sunday 22:00–06:00 plus Monday 06:00–22:00 still leaves
// 22:00 to midnight open; Monday's own night closes it. Touching ends count as joined, but 11:59
// to 12:00 is a gap. Days off never fill time, not even through their tail. Midnight as an end is
// written "00:00:00"; an entry with "24:00:00" is ignored.
TEST_F(ScheduleControlsTest, ADayIsCoveredOnlyFromMidnightToMidnightWithoutAGap)
{
    const struct {
        const char* what;
        QList<Shift> shifts;
        int day; // offset from Monday; -1 is the Sunday before
        bool covered;
    } cases[] = {
        {"three shifts end to end",
         {{0, "00:00:00", "08:00:00"}, {0, "08:00:00", "16:00:00"}, {0, "16:00:00", "00:00:00"}},
         0,
         true},
        {"without the middle one", {{0, "00:00:00", "08:00:00"}, {0, "16:00:00", "00:00:00"}}, 0, false},
        {"one whole-day entry", {{0, "00:00:00", "00:00:00"}}, 0, true},
        {"Sunday's night and Monday's day",
         {{-1, "22:00:00", "06:00:00"}, {0, "06:00:00", "22:00:00"}},
         0,
         false},
        {"and Monday's own night",
         {{-1, "22:00:00", "06:00:00"}, {0, "06:00:00", "22:00:00"}, {0, "22:00:00", "06:00:00"}},
         0,
         true},
        {"only days off",
         {{0, "00:00:00", "00:00:00", "Day Off"}, {0, "08:00:00", "16:00:00", "Day Off"}},
         0,
         false},
        {"a day off before does not reach in",
         {{-1, "22:00:00", "06:00:00", "Day Off"}, {0, "06:00:00", "00:00:00"}},
         0,
         false},
        {"no type is a working entry", {{0, "00:00:00", "00:00:00", nullptr}}, 0, true},
        {"an unreadable end is left out", {{0, "00:00:00", "24:00:00"}}, 0, false},
        {"a short time is left out", {{0, "0:00", "00:00:00"}}, 0, false},
        {"a gap of one minute", {{0, "00:00:00", "11:59:00"}, {0, "12:00:00", "00:00:00"}}, 0, false},
        {"overlapping shifts",
         {{0, "00:00:00", "13:00:00"}, {0, "12:00:00", "18:00:00"}, {0, "17:00:00", "00:00:00"}},
         0,
         true},
        {"a day shift of the day before does not reach in",
         {{-1, "06:00:00", "23:00:00"}, {0, "00:00:00", "00:00:00"}},
         0,
         true},
        {"nothing at all", {}, 0, false},
    };
    for (const auto& c : cases) {
        const ScheduleWeek week = weekWith(c.shifts);
        EXPECT_EQ(ScheduleControls::is24HourCovered(week, ControlsMonday.addDays(c.day)), c.covered)
            << c.what;
    }
}

// Monday has no night shift from the Sunday before, so its hours from 00:00 to 09:00 are open.
// Every later date gets 00:00–09:00 from the previous night, then 09:00–17:00, then 17:00 to
// midnight.
TEST_F(ScheduleControlsTest, ARunOfDayAndNightShiftsCoversEveryDateButItsFirst)
{
    QList<Shift> shifts;
    for (int d = 0; d < 7; ++d) {
        shifts.append({d, "09:00:00", "17:00:00"});
        shifts.append({d, "17:00:00", "09:00:00"});
    }
    const ScheduleWeek week = weekWith(shifts);
    EXPECT_FALSE(ScheduleControls::is24HourCovered(week, ControlsMonday));
    for (int d = 1; d < 7; ++d)
        EXPECT_TRUE(ScheduleControls::is24HourCovered(week, ControlsMonday.addDays(d))) << d;
}

// Coverage goes by the wall clock: the night before a clock change hands over at 06:00 as on any
// other day.
TEST_F(ScheduleControlsTest, ADayOnWhichTheClocksChangeReadsLikeAnyOther)
{
    // The two Sundays of 2025 on which New York's clocks go forward and back. Counting from the
    // Monday six days earlier makes offset 5 the Saturday and 6 the Sunday itself.
    for (const QDate& sunday : {QDate(2025, 3, 9), QDate(2025, 11, 2)}) {
        const QDate monday = sunday.addDays(-6);
        // Adding eight elapsed hours to Saturday 22:00 would end at 07:00 in March and at 05:00 in
        // November. The second would open a false gap before the 06:00 shift, so the stored wall
        // times have to be compared directly.
        const ScheduleWeek week = weekWith(
            {{5, "22:00:00", "06:00:00"}, {6, "06:00:00", "22:00:00"}, {6, "22:00:00", "06:00:00"}}, monday);
        EXPECT_TRUE(ScheduleControls::is24HourCovered(week, sunday)) << sunday.toString().toStdString();
        // The hour from 06:00 to 07:00 is really open here. In March, elapsed-time arithmetic
        // would hide it, because the night would seem to last until 07:00.
        const ScheduleWeek gap = weekWith({{5, "22:00:00", "06:00:00"}, {6, "07:00:00", "00:00:00"}}, monday);
        EXPECT_FALSE(ScheduleControls::is24HourCovered(gap, sunday)) << sunday.toString().toStdString();
    }
}

// A sum such as 1/3 + 2/3 must read "1" and not "1.0". 8.25 is exact in binary and so a true tie,
// which is expected to round up to 8.3.
TEST_F(ScheduleControlsTest, HoursReadWholeOrWithOneDecimal)
{
    const struct {
        double hours;
        const char* text;
    } cases[] = {{8, "8"}, {7.5, "7.5"}, {0, "0"}, {24, "24"}, {1.0 / 3 + 2.0 / 3, "1"}, {8.25, "8.3"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleControls::hoursText(c.hours), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(ScheduleControls::coverageDayTitle(QDate(2025, 3, 3)), "Monday 3/3");
    EXPECT_EQ(ScheduleControls::coverageDayTitle(QDate(2025, 12, 28)), "Sunday 12/28");
}

// The birth year is ignored and today counts as 0. A birthday that was yesterday is 364 days away:
// from 12 March 2025 to 11 March 2026. The count also crosses the year's end, 20 December to 10
// January being 11 + 10 = 21 days. The year 2100 is in the list because it divides by four but is
// no leap year, so the 28 February rule applies there too.
TEST_F(ScheduleControlsTest, DaysUntilABirthdayCountToItsNextOccurrence)
{
    const struct {
        QDate birthday;
        QDate today;
        int days;
    } cases[] = {
        {QDate(1990, 3, 12), QDate(2025, 3, 12), 0},
        {QDate(1990, 3, 13), QDate(2025, 3, 12), 1},
        {QDate(1990, 3, 11), QDate(2025, 3, 12), 364},
        {QDate(1990, 1, 10), QDate(2025, 12, 20), 21},
        // 29 February falls on 28 February in a common year, and on itself in a leap year.
        {QDate(1992, 2, 29), QDate(2025, 2, 1), 27},
        {QDate(1992, 2, 29), QDate(2025, 2, 28), 0},
        {QDate(1992, 2, 29), QDate(2025, 3, 1), 364},
        {QDate(1992, 2, 29), QDate(2028, 2, 1), 28},
        {QDate(1992, 2, 29), QDate(2100, 2, 1), 27},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleControls::daysUntilBirthday(c.birthday, c.today), c.days)
            << c.birthday.toString(Qt::ISODate).toStdString() << " on "
            << c.today.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(ScheduleControls::birthdayInYear(QDate(1992, 2, 29), 2025), QDate(2025, 2, 28));
    EXPECT_EQ(ScheduleControls::birthdayInYear(QDate(1992, 2, 29), 2024), QDate(2024, 2, 29));
}

TEST_F(ScheduleControlsTest, BirthdaysWithinThirtyDaysAreKeptNearestFirst)
{
    // The limit is inclusive: 30 days after 12 March is 11 April, which stays, while 12 April is
    // day 31 and drops out.
    const QDate today(2025, 3, 12);
    // The input is deliberately unsorted. One birthday has a time part and must still be read;
    // missing and unreadable dates are skipped without an error.
    const QList<Row> staff{
        staffWithBirthday("In Twelve", "1980-03-24"), staffWithBirthday("Thirty One", "1990-04-12"),
        staffWithBirthday("Thirty", "1990-04-11"),    staffWithBirthday("Tomorrow", "1985-03-13T00:00:00"),
        staffWithBirthday("No Date", QVariant()),     staffWithBirthday("Bad Date", "someday"),
        staffWithBirthday("Today", "1990-03-12"),     Row{{"name", "Company Member"}},
    };
    QStringList names;
    QStringList lines;
    // Each returned row has _birthday as a date and _daysUntil as a number added to it, so the
    // line can be written without counting again.
    for (const Row& row : ScheduleControls::upcomingBirthdays(staff, today)) {
        names.append(ScheduleControls::displayName(row));
        lines.append(
            ScheduleControls::birthdayLine(row.value("_birthday").toDate(), row.value("_daysUntil").toInt()));
    }
    EXPECT_EQ(names, (QStringList{"Today", "Tomorrow", "In Twelve", "Thirty"}));
    EXPECT_EQ(lines,
              (QStringList{QString::fromUtf8("Mar 12  •  Today 🎉"), QString::fromUtf8("Mar 13  •  Tomorrow"),
                           QString::fromUtf8("Mar 24  •  In 12 days"),
                           QString::fromUtf8("Apr 11  •  In 30 days")}));

    // A leap-day birthday counts to 28 February but reads as itself.
    const QList<Row> leap =
        ScheduleControls::upcomingBirthdays({staffWithBirthday("Leap", "1992-02-29")}, QDate(2025, 2, 20));
    // From 20 to 28 February is 8 days, although the printed date stays Feb 29. The check also
    // guards the first() calls below.
    ASSERT_EQ(leap.size(), 1);
    EXPECT_EQ(ScheduleControls::birthdayLine(leap.first().value("_birthday").toDate(),
                                             leap.first().value("_daysUntil").toInt()),
              QString::fromUtf8("Feb 29  •  In 8 days"));

    // Nobody within 30 days: nothing to show.
    EXPECT_TRUE(
        ScheduleControls::upcomingBirthdays({staffWithBirthday("Later", "1990-06-01")}, today).isEmpty());
}

// The initials come from the first two words, so "mia van dyke" gives MV, and a tab separates
// words as a space does. A name without any letters to take gives "?".
TEST_F(ScheduleControlsTest, InitialsAndNamesOfTheBirthdayChips)
{
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {{"Ana Ruiz", "AR"}, {"  mia   van dyke ", "MV"}, {"cher", "C"}, {"", "?"},
                 {"   ", "?"},       {"ana\tmaria", "AM"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleControls::initials(QString::fromLatin1(c.name)), QString::fromLatin1(c.initials))
            << c.name;
    // The normalized _name goes before the raw name, and "Staff" stands in when neither is there.
    EXPECT_EQ(ScheduleControls::displayName(Row{{"_name", "Ana"}, {"name", "Ana Ruiz"}}), "Ana");
    EXPECT_EQ(ScheduleControls::displayName(Row{{"name", "Ana Ruiz"}}), "Ana Ruiz");
    EXPECT_EQ(ScheduleControls::displayName(Row{}), "Staff");
}

TEST_F(ScheduleControlsTest, TheFilterOffersFourWorkGroups)
{
    QStringList labels;
    for (const QString& group : ScheduleControls::workGroups())
        labels.append(ScheduleControls::workGroupLabel(group));
    // The groups are the position texts that the board filters by, so they keep their full
    // wording; only the label shortens "Maintenance Technician" to MAINTENANCE.
    EXPECT_EQ(ScheduleControls::workGroups(),
              (QStringList{"All", "Porter", "Maintenance Technician", "Concierge"}));
    EXPECT_EQ(labels, (QStringList{"ALL", "PORTER", "MAINTENANCE", "CONCIERGE"}));
}
