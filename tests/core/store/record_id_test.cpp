#include "core/store/record_id.h"

#include "platform/clock.h"
#include "support/test_env.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// A move of the clock, then the id expected, in microseconds after the start.
struct RecordIdStep {
    const char* what;
    qint64 moveMs;
    qint64 expectedUs;
};

} // namespace

// Two saves in one millisecond (or a clock set back) used to share an id, and the second record
// overwrote the first. Ids follow the clock and are strictly increasing whatever it does.
TEST(RecordIdTest, IdsFollowTheClockAndNeverRepeatOrGoBack)
{
    TestEnv env;
    const QDateTime start(QDate(2026, 3, 4), QTime(10, 15, 30, 250), Qt::UTC);
    env.clock().set(start);
    const qint64 startUs = start.toMSecsSinceEpoch() * 1000;
    const RecordIdStep steps[] = {
        {"the first is the clock's microseconds", 0, 0},
        {"the clock has not moved: one more", 0, 1},
        {"still not moved: one more again", 0, 2},
        {"the clock moved forward: the clock", 3, 3000},
        {"the clock went back ten seconds: one more", -10000, 3001},
        {"forward, yet still before the last id: one more", 9000, 3002},
        {"the clock passed the last id: the clock", 2000, 1003000},
    };
    for (const RecordIdStep& step : steps) {
        env.clock().advanceMs(step.moveMs);
        EXPECT_EQ(newRecordId(), QString::number(startUs + step.expectedUs)) << step.what;
    }
    // Photo names draw from the same sequence as record ids.
    EXPECT_EQ(nextRecordMicros(), startUs + 1003001);
}

// Two workstations saving in one millisecond must still differ: the real clock is read to the
// microsecond, not as milliseconds times a thousand.
TEST(RecordIdTest, TheSystemClockReadsMicroseconds)
{
    const SystemClock clock;
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    const qint64 first = clock.nowMicros();
    const qint64 after = (QDateTime::currentMSecsSinceEpoch() + 1) * 1000;
    EXPECT_GE(first, before);
    EXPECT_LT(first, after);
    bool finerThanMs = first % 1000 != 0;
    for (int i = 0; i < 100000 && !finerThanMs; ++i)
        finerThanMs = clock.nowMicros() % 1000 != 0;
    EXPECT_TRUE(finerThanMs);
}
