/*
 * Checks the text helpers that turn amenity, reservation, resident and apartment rows into what
 * the cards show, and the page state as far as it works without a cloud. The helpers are called
 * directly with small JSON rows, many of them incomplete, because a null, missing or mistyped
 * field must give a plain text or drop the row instead of failing. The page state tests need no
 * rows: one checks name validation, the other runs load with nothing to connect to.
 */
#include "features/residents/amenity_presentation.h"
#include "features/residents/amenity_reservations_page_state.h"

#include "core/saas/saas_test_support.h"
#include "support/local_zone.h"

namespace {

using namespace AmenityPresentation;

struct AmenityPresentationTest : SaasFixture {
    // The helpers show local time, so the expected texts hold only with the zone fixed.
    LocalZone zone{"America/New_York"};
};

// Takes JSON values, not dates, so that a test can pass null or unreadable text as an end.
QJsonObject reservation(const QJsonValue& start, const QJsonValue& end)
{
    return {{"starts_at", start}, {"ends_at", end}};
}

} // namespace

TEST_F(AmenityPresentationTest, DatesAndTimesUseTheTwelveHourClockWithoutLeadingZeros)
{
    // Hours 0 and 12 both read 12 and differ only in AM and PM; from 13 on, 12 is taken off, so
    // 13:30 is 1:30 PM.
    const struct {
        QTime time;
        const char* text;
    } times[] = {{QTime(0, 5), "12:05 AM"},
                 {QTime(11, 59), "11:59 AM"},
                 {QTime(12, 0), "12:00 PM"},
                 {QTime(13, 30), "1:30 PM"},
                 {QTime(23, 0), "11:00 PM"}};
    for (const auto& c : times)
        EXPECT_EQ(formatTime(QDateTime(QDate(2027, 3, 7), c.time)), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(formatDate(QDateTime(QDate(2027, 3, 7), QTime(18, 0))), QStringLiteral("3/7/2027"));
    EXPECT_EQ(formatDate(QDateTime(QDate(2027, 12, 31), QTime(18, 0))), QStringLiteral("12/31/2027"));
}

// The card's line is in local time; a missing or unreadable end leaves it empty.
TEST_F(AmenityPresentationTest, TheWhenLineNeedsBothEnds)
{
    // New York is still four hours behind UTC at these instants: 01:00 becomes 9:00 PM on the 6th
    // and 04:00 becomes midnight. Only the start's date is shown, though the end falls on the 7th.
    // Both the Z and the +00:00 spelling are read.
    EXPECT_EQ(whenLine(reservation("2027-11-07T01:00:00Z", "2027-11-07T04:00:00+00:00")),
              QStringLiteral("11/6/2027 · 9:00 PM–12:00 AM"));
    EXPECT_EQ(whenLine(reservation("2027-03-07T23:00:00Z", QJsonValue::Null)), QString());
    EXPECT_EQ(whenLine(reservation("2027-03-07T23:00:00Z", "tomorrow")), QString());
    EXPECT_EQ(whenLine(QJsonObject{}), QString());
}

TEST_F(AmenityPresentationTest, AnUnknownAmenityOrANullNameReadsAmenity)
{
    // Ids are matched as text, so the numeric id 7 is found by "7".
    const QJsonArray amenities{QJsonObject{{"id", "a1"}, {"name", "Gym"}},
                               QJsonObject{{"id", "a2"}, {"name", QJsonValue::Null}},
                               QJsonObject{{"id", 7}, {"name", "Pool"}}};
    EXPECT_EQ(amenityName(amenities, "a1"), QStringLiteral("Gym"));
    EXPECT_EQ(amenityName(amenities, "a2"), QStringLiteral("Amenity"));
    EXPECT_EQ(amenityName(amenities, "gone"), QStringLiteral("Amenity"));
    EXPECT_EQ(amenityName(amenities, "7"), QStringLiteral("Pool"));
}

// Only the boolean true is active: a null, a missing value or the text "true" are not.
TEST_F(AmenityPresentationTest, OnlyTheBooleanTrueIsActive)
{
    EXPECT_TRUE(isActive({{"is_active", true}}));
    EXPECT_FALSE(isActive({{"is_active", false}}));
    EXPECT_FALSE(isActive({{"is_active", QJsonValue::Null}}));
    EXPECT_FALSE(isActive({}));
    EXPECT_FALSE(isActive({{"is_active", "true"}}));
}

// "Name · Apt 4B"; an apartment not found gives the name alone; a row without an id is left out.
TEST_F(AmenityPresentationTest, ResidentLabelsNameTheirApartment)
{
    const QJsonArray apartments{QJsonObject{{"id", "ap1"}, {"apartment_number", " 4B "}},
                                QJsonObject{{"id", "ap2"}, {"apartment_number", QJsonValue::Null}}};
    // Names and apartment numbers are trimmed. The row without an id, the one with an empty id and
    // the value that is no object are dropped, while r1 stays with an empty label, since a null
    // name does not remove a resident. A null apartment number adds no suffix, like an apartment
    // not found.
    const QJsonArray residents{QJsonObject{{"id", "r3"}, {"name", " Zoe "}, {"apartment_id", "ap1"}},
                               QJsonObject{{"name", "No Id"}, {"apartment_id", "ap1"}},
                               QJsonObject{{"id", ""}, {"name", "Empty Id"}},
                               QJsonObject{{"id", "r2"}, {"name", "Moved"}, {"apartment_id", "gone"}},
                               QJsonObject{{"id", "r1"}, {"name", QJsonValue::Null}, {"apartment_id", "ap2"}},
                               QJsonValue("not a row")};
    const QList<QPair<QString, QString>> expected{{"r3", "Zoe · Apt 4B"}, {"r2", "Moved"}, {"r1", ""}};
    EXPECT_EQ(residentLabels(residents, apartments), expected);
}

// Two blanks and a letter are refused; the page never writes such a name.
TEST_F(AmenityPresentationTest, ANameNeedsTwoCharactersAfterTrimming)
{
    // The check needs no loaded page. An empty result means the name is accepted; "  a" has three
    // characters but only one after trimming.
    AmenityReservationsPageState page;
    EXPECT_EQ(page.amenityNameError("  a"), QStringLiteral("Enter at least 2 characters."));
    EXPECT_EQ(page.amenityNameError("   "), QStringLiteral("Enter at least 2 characters."));
    EXPECT_EQ(page.amenityNameError(" Gy "), QString());
}

// Without a cloud the page stops loading and asks to connect; nothing else changes.
TEST_F(AmenityPresentationTest, WithoutACloudThePageAsksToConnect)
{
    AmenityReservationsPageState page;
    // A new page counts as loading before load is called, so load must clear the flag even when it
    // can fetch nothing.
    EXPECT_TRUE(page.loading());
    runTask(page.load());
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.error(), QStringLiteral("Connect to the company cloud to schedule amenities."));
    EXPECT_TRUE(page.amenityCards().isEmpty());
    EXPECT_FALSE(page.canBook());
    EXPECT_EQ(page.channelName(), QString());
}
