/*
 * Checks the monthly inspection schedule: its local text form, its reading from a cloud row, and
 * the dates worked out from it. The text has four fields parted by bars, namely the enabled flag,
 * the day, the reminder days and the last completion in local time. Both readers bring the day
 * into 1 to 31 and the reminder into 0 to 30. nextDue and daysUntil take today from the test
 * clock, so the tests set it before calling them.
 */
#include "core/inspections/property_inspection_schedule.h"
#include "core/inspections/property_inspection_schedule_service.h"

#include "core/inspections/property_inspection_record.h"
#include "support/local_zone.h"
#include "support/test_env.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using ScheduleService = PropertyInspectionScheduleService;
using Instant = InspectionDateTime::Instant;

// Text without a Z is read in the fixture's New York zone, with a Z as UTC. It must be readable,
// as the result is dereferenced unchecked.
Instant local(const char* iso)
{
    return *PropertyInspectionRecord::parseInstant(QString::fromLatin1(iso));
}

// The numbers are passed on as given, so an expected value has to be written already in range.
PropertyInspectionSchedule schedule(bool enabled, int day, int reminder = 7,
                                    std::optional<Instant> completed = std::nullopt)
{
    return {enabled, day, reminder, completed};
}

struct PropertyInspectionScheduleTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"America/New_York"};
    // Noon local time of that day.
    void today(const char* date)
    {
        // A QDateTime without a zone is local time. At noon in New York the UTC date is the same,
        // so these cases do not hinge on the zone.
        env.clock().set(QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QTime(12, 0)));
    }
};

} // namespace

TEST_F(PropertyInspectionScheduleTest, LocalTextReadsTheDefaultForAnythingOutOfShapeAndClampsNumbers)
{
    const PropertyInspectionSchedule fallback;
    // Fewer than four fields give the whole default, so the last bar is needed even without a
    // completion. Otherwise each field stands alone: 0 and 45 become 1 and 30, letters give the
    // defaults 1 and 7, and a number too large for an int still becomes 31. Only "1" is shown to
    // enable, a fifth field is ignored, and an unreadable time just leaves no completion.
    const struct {
        const char* text;
        PropertyInspectionSchedule expected;
    } cases[] = {
        {"", fallback},
        {"1|31", fallback},
        {"1|31|7", fallback},
        {"1|0|45|", schedule(true, 1, 30)},
        {"1|x|y|", schedule(true, 1, 7)},
        {"0|99999999999|-5|", schedule(false, 31, 0)},
        {"yes|15|3|", schedule(false, 15, 3)},
        {"1|15|7|2025-03-04T09:05:09.120|extra", schedule(true, 15, 7, local("2025-03-04T09:05:09.120"))},
        {"1|15|7|last week", schedule(true, 15, 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyInspectionSchedule::fromLocalText(QString::fromLatin1(c.text)), c.expected)
            << c.text;
}

TEST_F(PropertyInspectionScheduleTest, LocalTextWritesLocalTimeWithoutDesignatorAndClampedNumbers)
{
    EXPECT_EQ(PropertyInspectionSchedule().toLocalText(), QStringLiteral("0|1|7|"));
    // 14:05 UTC in March is 09:05 in New York before the clocks change. The text has no offset, so
    // it must be read back in the same zone.
    EXPECT_EQ(schedule(true, 15, 7, local("2025-03-04T14:05:09.120Z")).toLocalText(),
              QStringLiteral("1|15|7|2025-03-04T09:05:09.120"));
    EXPECT_EQ(schedule(true, 40, -3).toLocalText(), QStringLiteral("1|31|0|"));
    const Instant withMicros = local("2025-07-04T09:05:09.120") + std::chrono::microseconds(456);
    EXPECT_EQ(schedule(true, 2, 1, withMicros).toLocalText(),
              QStringLiteral("1|2|1|2025-07-04T09:05:09.120456"));
    EXPECT_EQ(PropertyInspectionSchedule::fromLocalText(QStringLiteral("1|2|1|2025-07-04T09:05:09.120456")),
              schedule(true, 2, 1, withMicros));
}

TEST_F(PropertyInspectionScheduleTest, CloudRowReadsOnlyABooleanTrueAndWholeNumbers)
{
    // The text "true" and the number 1 do not enable. The text "40" is accepted as a number and
    // then limited to 31, while 2.5 is not whole and gives the default 7.
    const struct {
        const char* row;
        PropertyInspectionSchedule expected;
    } cases[] = {
        {R"({"enabled":true,"day_of_month":15,"reminder_days_before":3,"last_completed_at":"2025-03-04T14:05:09.12+00:00"})",
         schedule(true, 15, 3, local("2025-03-04T09:05:09.120"))},
        {R"({"enabled":"true","day_of_month":"40","reminder_days_before":-3})", schedule(false, 31, 0)},
        {R"({"enabled":1,"day_of_month":null,"reminder_days_before":2.5,"last_completed_at":"soon"})",
         schedule(false, 1, 7)},
        {R"({})", schedule(false, 1, 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyInspectionSchedule::fromRow(QJsonDocument::fromJson(c.row).object()), c.expected)
            << c.row;
}

// Day 31 falls on the last day of every shorter month; months past 12 roll into the next year.
TEST_F(PropertyInspectionScheduleTest, DueDayMovesToTheLastDayOfShortMonths)
{
    // Out-of-range days are limited first and then fitted to the month: 40 becomes 31 and then 30
    // June, and 0 becomes 1 June. Month 13 of 2025 is January 2026.
    const struct {
        int day, year, month;
        QDate due;
    } cases[] = {
        {31, 2025, 2, QDate(2025, 2, 28)},  {31, 2024, 2, QDate(2024, 2, 29)},
        {31, 2025, 4, QDate(2025, 4, 30)},  {31, 2025, 1, QDate(2025, 1, 31)},
        {30, 2025, 2, QDate(2025, 2, 28)},  {29, 2024, 2, QDate(2024, 2, 29)},
        {15, 2025, 13, QDate(2026, 1, 15)}, {40, 2025, 6, QDate(2025, 6, 30)},
        {0, 2025, 6, QDate(2025, 6, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleService::dueDateForMonth(schedule(true, c.day), c.year, c.month), c.due)
            << c.day << " " << c.year << "-" << c.month;
}

// Day 15: the month's due date until it passes or the month's inspection is done, then the next.
TEST_F(PropertyInspectionScheduleTest, NextDueRollsOverAfterACompletionOrAMissedDueDate)
{
    // The due day itself still counts as due, and the 16th moves on to April even with nothing
    // completed. A completion on 11 March, before the due day, also moves on. The last case is
    // 04:59 UTC on 1 March, so the month must be taken from local time.
    const struct {
        const char* today;
        const char* completed; // local time, or null
        QDate due;
    } cases[] = {
        {"2025-03-10", "2025-02-14T10:00:00", QDate(2025, 3, 15)},
        {"2025-03-10", nullptr, QDate(2025, 3, 15)},
        {"2025-03-11", "2025-03-11T08:00:00", QDate(2025, 4, 15)},
        {"2025-03-15", nullptr, QDate(2025, 3, 15)},
        {"2025-03-15", "2025-02-20T08:00:00", QDate(2025, 3, 15)},
        {"2025-03-16", nullptr, QDate(2025, 4, 15)},
        {"2025-03-16", "2025-03-01T00:00:00", QDate(2025, 4, 15)},
        {"2025-12-20", nullptr, QDate(2026, 1, 15)},
        // A late completion of February's inspection does not count for March.
        {"2025-03-10", "2025-02-28T23:59:00", QDate(2025, 3, 15)},
    };
    for (const auto& c : cases) {
        today(c.today);
        const std::optional<Instant> completed =
            c.completed ? std::optional<Instant>(local(c.completed)) : std::nullopt;
        EXPECT_EQ(ScheduleService::nextDue(schedule(true, 15, 7, completed)), c.due)
            << c.today << " " << (c.completed ? c.completed : "-");
    }
    // The loop left the clock on 10 March; it has to be on the due day for the difference to be 0.
    today("2025-03-15");
    EXPECT_EQ(ScheduleService::daysUntil(*ScheduleService::nextDue(schedule(true, 15))), 0);
    // A disabled schedule has no due date at all.
    EXPECT_EQ(ScheduleService::nextDue(schedule(false, 15)), std::nullopt);
}

// The local clock springs forward on 2025-03-09 in New York: two calendar days stay 2.
TEST_F(PropertyInspectionScheduleTest, DaysUntilCountsCalendarDaysAcrossADaylightSavingChange)
{
    // From 00:30 on the 8th to the start of the 10th only 46.5 hours pass, so dividing by 24 would
    // give 1.
    env.clock().set(QDateTime(QDate(2025, 3, 8), QTime(0, 30)));
    EXPECT_EQ(ScheduleService::daysUntil(QDate(2025, 3, 10)), 2);
    EXPECT_EQ(ScheduleService::daysUntil(QDate(2025, 3, 8)), 0);
    EXPECT_EQ(ScheduleService::daysUntil(QDate(2025, 3, 7)), -1);
    // The autumn change on 2 November: 25.5 hours up to the start of the 3rd, yet two calendar
    // days.
    env.clock().set(QDateTime(QDate(2025, 11, 1), QTime(23, 30)));
    EXPECT_EQ(ScheduleService::daysUntil(QDate(2025, 11, 3)), 2);
    // The local day of an instant late in the evening is still that day, not the UTC one.
    EXPECT_EQ(ScheduleService::dateOf(local("2025-03-10T23:30:00")), QDate(2025, 3, 10));
}
