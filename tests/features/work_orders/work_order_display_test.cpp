/*
 * Checks how the work order screens write a length of time and a moment. A table of second counts
 * and expected texts feeds one parameterized test, and a separate test writes a moment in two
 * languages.
 */
#include "features/work_orders/work_order_display.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DurationCase {
    qint64 seconds;
    const char* text;
};

// Names the case in the test's name.
void PrintTo(const DurationCase& c, std::ostream* os)
{
    *os << c.seconds << "s";
}

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

} // namespace

// Seconds dropped, zero parts left out, "0m" when nothing else shows, never a negative age.
TEST_P(DurationTextTest, WritesDaysHoursAndMinutes)
{
    EXPECT_EQ(WorkOrderDisplay::durationText(GetParam().seconds), QString::fromUtf8(GetParam().text));
}

// The 93900 seconds of 26 * 3600 + 5 * 60 give all three parts. The next row, 86759 seconds, has
// no full hour and 59 spare seconds, so only "1d 5m" is left.
INSTANTIATE_TEST_SUITE_P(Table, DurationTextTest,
                         ::testing::Values(DurationCase{59, "0m"}, DurationCase{0, "0m"},
                                           DurationCase{90 * 60, "1h 30m"}, DurationCase{2 * 86400, "2d"},
                                           DurationCase{26 * 3600 + 5 * 60, "1d 2h 5m"},
                                           DurationCase{86400 + 5 * 60 + 59, "1d 5m"},
                                           DurationCase{-3600, "0m"}));

TEST(WorkOrderDisplayTest, DateAndTimeInTheScreensLanguage)
{
    // Each call passes its own locale, so the expected texts do not depend on the machine's
    // language.
    const QDateTime time(QDate(2026, 1, 5), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(WorkOrderDisplay::formatDateTime(time, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Mon, Jan 5, 2026 • 9:05 AM"));
    EXPECT_EQ(
        WorkOrderDisplay::formatDateTime(time.addSecs(8 * 3600), QLocale(QLocale::Spanish, QLocale::Spain)),
        QStringLiteral("lun 5 ene 2026 • 17:05"));
}
