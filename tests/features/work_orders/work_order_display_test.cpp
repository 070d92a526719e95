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

INSTANTIATE_TEST_SUITE_P(Table, DurationTextTest,
                         ::testing::Values(DurationCase{59, "0m"}, DurationCase{0, "0m"},
                                           DurationCase{90 * 60, "1h 30m"}, DurationCase{2 * 86400, "2d"},
                                           DurationCase{26 * 3600 + 5 * 60, "1d 2h 5m"},
                                           DurationCase{86400 + 5 * 60 + 59, "1d 5m"},
                                           DurationCase{-3600, "0m"}));

TEST(WorkOrderDisplayTest, BadgeAndPriorityColours)
{
    EXPECT_EQ(WorkOrderDisplay::statusColor(QStringLiteral("Completed")), QColor(QStringLiteral("#00A896")));
    EXPECT_EQ(WorkOrderDisplay::statusColor(QStringLiteral("In Progress")),
              QColor(QStringLiteral("#1769AA")));
    // Any other status, "Open" included, is orange; the match is exact.
    for (const char* other : {"Open", "completed", "", "On Hold"})
        EXPECT_EQ(WorkOrderDisplay::statusColor(QString::fromUtf8(other)), QColor(QStringLiteral("#F08A24")))
            << other;

    EXPECT_EQ(WorkOrderDisplay::priorityColor(QStringLiteral("Emergency")),
              QColor(QStringLiteral("#D32F2F")));
    EXPECT_EQ(WorkOrderDisplay::priorityColor(QStringLiteral("High")), QColor(QStringLiteral("#E04F5F")));
    EXPECT_EQ(WorkOrderDisplay::priorityColor(QStringLiteral("Low")), QColor(QStringLiteral("#6C63FF")));
    EXPECT_EQ(WorkOrderDisplay::priorityColor(QStringLiteral("Medium")), QColor(QStringLiteral("#F08A24")));
}

TEST(WorkOrderDisplayTest, DateAndTimeInTheScreensLanguage)
{
    const QDateTime time(QDate(2026, 1, 5), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(WorkOrderDisplay::formatDateTime(time, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Mon, Jan 5, 2026 • 9:05 AM"));
    EXPECT_EQ(
        WorkOrderDisplay::formatDateTime(time.addSecs(8 * 3600), QLocale(QLocale::Spanish, QLocale::Spain)),
        QStringLiteral("lun 5 ene 2026 • 17:05"));
}
