/*
 * Checks the conversions between stored inspection times, instants with microseconds, and the
 * Eastern clock times shown to people. Most checks go through one pair of helpers: at makes an
 * instant from UTC text, and storage turns an instant back into text, so a failure prints readable
 * times. The stored-time table covers the order of sources (payload first, then column), the
 * reading of times without a zone as Eastern, and the repair of Eastern times that were labelled
 * UTC. The remaining tests cover unreadable text and Eastern formatting.
 */
#include "core/inspections/inspection_date_time.h"

#include "core/app_error.h"
#include "support/local_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;
using std::chrono::microseconds;

// QDateTime holds whole milliseconds, so finer digits come in through extraMicros. The validity
// check is an EXPECT because gtest's ASSERT macros need a function that returns void.
Instant at(const char* isoUtc, qint64 extraMicros = 0)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs);
    EXPECT_TRUE(t.isValid()) << isoUtc;
    return InspectionDateTime::instant(t) + microseconds(extraMicros);
}

QString storage(Instant instant)
{
    return InspectionDateTime::toStorage(instant);
}

} // namespace

// The fraction has three digits when the microseconds are zero and six otherwise: .999 plus 1
// microsecond is .999001. The 1969 case lies before the epoch, at -500 microseconds. It needs
// rounding down to -1 ms with 500 left over; rounding toward zero would leave a negative
// remainder.
TEST(InspectionDateTime, StorageTextIsUtcWithMillisecondsAndMicrosecondsOnlyWhenSet)
{
    const struct {
        Instant instant;
        const char* text;
    } cases[] = {
        {at("2025-03-14T15:04:05.120Z"), "2025-03-14T15:04:05.120Z"},
        {at("2025-01-10T15:00:00.000Z"), "2025-01-10T15:00:00.000Z"},
        {at("2025-01-10T15:00:00.000Z", 250), "2025-01-10T15:00:00.000250Z"},
        {at("2025-01-10T15:00:00.999Z", 1), "2025-01-10T15:00:00.999001Z"},
        {at("1969-12-31T23:59:59.999Z", 500), "1969-12-31T23:59:59.999500Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storage(c.instant), QString::fromLatin1(c.text));
}

TEST(InspectionDateTime, StorageOfALocalTimeIsItsInstantInUtc)
{
    LocalZone eastern("America/New_York");
    const QDateTime local(QDate(2025, 1, 10), QTime(10, 0), Qt::LocalTime);
    EXPECT_EQ(InspectionDateTime::toStorage(local), QStringLiteral("2025-01-10T15:00:00.000Z"));
    // The extra 250 microseconds are added to the instant, since the QDateTime overload has no
    // place for them.
    EXPECT_EQ(storage(InspectionDateTime::instant(local) + microseconds(250)),
              QStringLiteral("2025-01-10T15:00:00.000250Z"));
}

// The identifiers carry the creation time as microseconds since the epoch before the underscore:
// 1736521200000000 is 2025-01-10 15:00 UTC. A repair happens when the stored UTC time is earlier
// than the creation, its digits read as Eastern are not, and both moments have the same Eastern
// offset. No local zone is set here, so the expected values have to hold in whatever zone the
// machine uses.
TEST(InspectionDateTime, StoredTimesReadBackAsTheirInstant)
{
    const QJsonObject none;
    const QJsonObject zonedPayload{{"inspectedAtUtc", "2025-07-01T14:00:00.000Z"}};
    const QJsonObject unzonedPayload{{"inspectedAtUtc", "2025-07-01T10:00:00"}};
    const struct {
        const char* name;
        QJsonObject payload;
        const char* id;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"the payload's zoned time wins over the column", zonedPayload, "x", "2020-01-01T00:00:00Z",
         "2025-07-01T14:00:00.000Z"},
        {"an unzoned payload time is passed over", unzonedPayload, "x", "2025-07-01T10:00:00.000",
         "2025-07-01T14:00:00.000Z"},
        {"unzoned column, summer: Eastern daylight time", none, "x", "2025-07-01T10:00:00.000",
         "2025-07-01T14:00:00.000Z"},
        {"unzoned column, winter: Eastern standard time", none, "x", "2025-01-10T10:00:00.000",
         "2025-01-10T15:00:00.000Z"},
        {"unzoned column with a space and microseconds", none, "x", "2025-01-10 10:00:00.000250",
         "2025-01-10T15:00:00.000250Z"},
        {"a numeric offset is an instant", none, "x", "2025-01-10T12:00:00+02:00",
         "2025-01-10T10:00:00.000Z"},
        // Eastern 10:00 saved as 10:00Z, 0 h after the creation at 15:00Z: repaired.
        {"Eastern time labelled UTC is repaired", none, "1736521200000000_4B", "2025-01-10T10:00:00.000Z",
         "2025-01-10T15:00:00.000Z"},
        // Created a day earlier: 10:00Z is after the creation, so it is a true UTC time.
        {"not earlier than the creation: unchanged", none, "1736434800000000_4B", "2025-01-10T10:00:00.000Z",
         "2025-01-10T10:00:00.000Z"},
        {"no creation time in the identifier", none, "4B-7", "2025-01-10T10:00:00.000Z",
         "2025-01-10T10:00:00.000Z"},
        {"fourteen digits are no creation time", none, "17365212000000_4B", "2025-01-10T10:00:00.000Z",
         "2025-01-10T10:00:00.000Z"},
        {"nothing after the underscore", none, "1736521200000000_", "2025-01-10T10:00:00.000Z",
         "2025-01-10T10:00:00.000Z"},
        // Created 01:30 EST on the day clocks spring forward; Eastern 05:00 is already EDT.
        {"creation in standard time, candidate in daylight time: unchanged", none, "1741501800000000_4B",
         "2025-03-09T05:00:00.000Z", "2025-03-09T05:00:00.000Z"},
        // The same hours a day earlier, both in standard time: repaired.
        {"same offset on both sides: repaired", none, "1741415400000000_4B", "2025-03-08T05:00:00.000Z",
         "2025-03-08T10:00:00.000Z"},
        // Created 16:00Z; Eastern 10:00 is 15:00Z, still before the creation.
        {"Eastern reading before the creation: unchanged", none, "1736524800000000_4B",
         "2025-01-10T10:00:00.000Z", "2025-01-10T10:00:00.000Z"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same check.
        SCOPED_TRACE(c.name);
        const Instant read = InspectionDateTime::fromStored(c.payload, QString::fromLatin1(c.id),
                                                            QString::fromLatin1(c.stored));
        EXPECT_EQ(storage(read), QString::fromLatin1(c.expected));
    }
}

// Covers empty text, words, a month 13 and an hour 25. fromStored must throw rather than put in a
// default time. An exception of another type is not caught here and fails the test too.
TEST(InspectionDateTime, AnUnreadableStoredTimeIsAFormatError)
{
    for (const char* text : {"", "yesterday", "2025-13-01T00:00:00Z", "2025-01-10T25:00:00Z"}) {
        SCOPED_TRACE(text);
        try {
            InspectionDateTime::fromStored({}, QStringLiteral("x"), QString::fromLatin1(text));
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_EQ(error.kind(), AppError::Kind::Format);
        }
    }
}

// The result must not depend on the machine's zone, so each instant is formatted under four of
// them. The instants cover both sides of midnight and noon on a 12-hour clock: 05:07 UTC in winter
// is 0:07 Eastern, written 12:07 AM, and 16:05 UTC in summer is 12:05 PM.
TEST(InspectionDateTime, EasternClockTimeInEveryLocalZone)
{
    const struct {
        Instant instant;
        const char* text;
    } cases[] = {
        {at("2025-01-10T14:05:00Z"), "9:05 AM EST"},  {at("2025-07-01T16:05:00Z"), "12:05 PM EDT"},
        {at("2025-01-10T05:07:00Z"), "12:07 AM EST"}, {at("2025-01-10T14:07:00Z"), "9:07 AM EST"},
        {at("2025-01-11T04:59:00Z"), "11:59 PM EST"},
    };
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles", "Europe/Madrid"}) {
        // Built anew in each round, so the zone holds for this round's checks only.
        LocalZone local(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.text);
            EXPECT_EQ(InspectionDateTime::formatEasternTime(c.instant), QString::fromLatin1(c.text));
        }
    }
}

TEST(InspectionDateTime, EasternFieldsCarryOffsetAndAbbreviation)
{
    // 16:05 UTC less four hours is 12:05. The 456 microseconds stay apart from the 123
    // milliseconds.
    const auto summer = InspectionDateTime::toEastern(at("2025-07-01T16:05:07.123Z", 456));
    EXPECT_EQ(summer.year, 2025);
    EXPECT_EQ(summer.month, 7);
    EXPECT_EQ(summer.day, 1);
    EXPECT_EQ(summer.hour, 12);
    EXPECT_EQ(summer.second, 7);
    EXPECT_EQ(summer.millisecond, 123);
    EXPECT_EQ(summer.microsecond, 456);
    EXPECT_EQ(summer.offset, std::chrono::hours(-4));
    EXPECT_EQ(summer.abbreviation, QStringLiteral("EDT"));

    // The day before in New York, in standard time; an Eastern value passes through unchanged.
    const auto winter =
        InspectionDateTime::toEastern(InspectionDateTime::toEastern(at("2025-01-10T03:00:00Z")));
    // 03:00 UTC on the 10th less five hours is 22:00 on the 9th. If the second toEastern shifted
    // again, the hour would be 17.
    EXPECT_EQ(winter.day, 9);
    EXPECT_EQ(winter.hour, 22);
    EXPECT_EQ(winter.offset, std::chrono::hours(-5));
    EXPECT_EQ(winter.abbreviation, QStringLiteral("EST"));
}
