/*
 * Checks how apartment numbers are sorted, which floor a number belongs to and how floor names are
 * sorted. The two orderings are tested through std::sort, which needs a consistent less-than, and
 * through direct comparisons of values that must count as equal.
 */
#include "core/directory/apartment_order.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList sorted(QStringList numbers)
{
    std::sort(numbers.begin(), numbers.end(), apartmentLess);
    return numbers;
}

} // namespace

TEST(ApartmentOrderTest, SortsByLeadingNumberThenLowerCasedText)
{
    // In the first row the number decides before the text, so "2" precedes "10"; the entries with
    // number 101 then follow their lower-cased text: "101", "101a", "101b".
    const struct {
        QStringList input;
        QStringList expected;
    } cases[] = {
        {{"110", "101b", "2", "101A", "101", "10"}, {"2", "10", "101", "101A", "101b", "110"}},
        {{"10", "010"}, {"010", "10"}},                 // same number, then text
        {{"PH1", "Lobby", "5"}, {"5", "Lobby", "PH1"}}, // one side without a number: text order
        {{"101 ", "101"}, {"101", "101 "}},             // a prefix first
        {{" 3", "20"}, {" 3", "20"}},                   // a leading blank has no number: " " < "2"
        // Too long for 64 bits: no leading number, so plain text order.
        {{"99999999999999999999", "100000000000000000000"},
         {"100000000000000000000", "99999999999999999999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(sorted(c.input), c.expected);
    }
    // Case alone makes no difference. Such a pair is compared directly because std::sort promises
    // no order between equal elements.
    EXPECT_EQ(compareApartmentNumbers(QStringLiteral("101A"), QStringLiteral("101a")), 0);
}

TEST(ApartmentOrderTest, FloorOfAnApartmentNumber)
{
    // The floor comes from the leading digits after trimming. With three or more the last two are
    // dropped: "1205" gives 12 and "0512" gives 05, so 5. Two digits give the first, and a single
    // digit is the floor itself.
    const struct {
        const char* number;
        const char* floor;
    } cases[] = {
        {"7", "Floor 7"},     {"12", "Floor 1"},
        {"305", "Floor 3"},   {"1205", "Floor 12"},
        {"0512", "Floor 5"},  {"012", "Floor 0"},
        {"C12", "Other"},     {"Lobby", "Other"},
        {" 305 ", "Floor 3"}, {"12B", "Floor 1"},
        {"", "Other"},        {"12345678901234567890123", "Other"}, // the floor does not fit 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(apartmentFloor(QString::fromLatin1(c.number)), QString::fromLatin1(c.floor)) << c.number;
}

TEST(ApartmentOrderTest, FloorsByNumberWithOtherLast)
{
    // Plain text order would put "Floor 10" before "Floor 2".
    QStringList floors{"Other", "Floor 10", "Floor 2", "Floor 1"};
    std::sort(floors.begin(), floors.end(),
              [](const QString& a, const QString& b) { return compareApartmentFloors(a, b) < 0; });
    EXPECT_EQ(floors, (QStringList{"Floor 1", "Floor 2", "Floor 10", "Other"}));
    EXPECT_EQ(compareApartmentFloors(QStringLiteral("Other"), QStringLiteral("Other")), 0);
}
