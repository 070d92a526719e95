#include "platform/system_time_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// TZ as it was, put back after each test (the test main has already cached the zone).
class SystemTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_tz = qgetenv("TZ");
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
    }

    static QList<int> offsets()
    {
        QList<int> out;
        for (const qint64 ms :
             {0LL, 1'705'000'000'000LL, 1'720'000'000'000LL, 1'730'600'000'000LL, 4'102'444'800'000LL})
            out.append(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().offsetFromUtc());
        return out;
    }

private:
    bool m_hadTz = false;
    QByteArray m_tz;
};

} // namespace

TEST_F(SystemTimeZoneTest, CachedZoneIsTheSystemZone)
{
    qunsetenv("TZ");
    tzset();
    const QList<int> before = offsets();
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();

    SystemTimeZone::cache();
    EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
    EXPECT_EQ(offsets(), before);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneId);
    const QDateTime local(QDate(2025, 7, 1), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(local.toUTC().toLocalTime(), local);
}

TEST_F(SystemTimeZoneTest, AZoneGivenInTzIsKept)
{
    qputenv("TZ", "America/New_York");
    tzset();
    SystemTimeZone::cache();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("America/New_York"));
    // January and July in New York: standard and daylight time.
    EXPECT_EQ(offsets().mid(1, 2), (QList<int>{-5 * 3600, -4 * 3600}));
}
