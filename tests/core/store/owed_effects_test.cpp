#include "core/store/owed_effects.h"

#include "core/app_error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

OwedEffects testOwed()
{
    return OwedEffects(QStringLiteral("korvalinde.test_records.v1.org.a.owed_effects.v1"),
                       QStringLiteral("The test records' queue could not be saved on this computer."));
}

} // namespace

// A promised effect outlives a restart until it is carried out; a record gone leaves nothing.
TEST(OwedEffectsTest, AnOwedEffectSurvivesARestartUntilSettled)
{
    TestEnv env;
    testOwed().owe(QStringLiteral("7"));
    testOwed().owe(QStringLiteral("9"));
    env.restart();
    EXPECT_EQ(testOwed().due(0), QStringList({"7", "9"}));
    testOwed().settle(QStringLiteral("7"));
    env.restart();
    EXPECT_EQ(testOwed().all().keys(), QStringList({"9"}));
}

// The first retry is the next read's; after that each failure doubles the wait, up to an hour.
TEST(OwedEffectsTest, FailedAttemptsWaitLongerEachTime)
{
    TestEnv env;
    const QString id = QStringLiteral("7");
    testOwed().owe(id);
    testOwed().retryLater(id, 1'000);
    EXPECT_EQ(testOwed().due(1'000), QStringList({id}));
    testOwed().retryLater(id, 1'000);
    EXPECT_TRUE(testOwed().due(30'999).isEmpty());
    EXPECT_EQ(testOwed().due(31'000), QStringList({id}));
    testOwed().retryLater(id, 31'000);
    EXPECT_TRUE(testOwed().due(90'999).isEmpty());
    EXPECT_EQ(testOwed().due(91'000), QStringList({id}));
    EXPECT_EQ(testOwed().all().value(id).attempts, 3);
    EXPECT_EQ(OwedEffects::backoffMs(40), 3'600'000);
    // Owed afresh (a page's send again): tried at the next chance.
    testOwed().owe(id);
    EXPECT_EQ(testOwed().due(0), QStringList({id}));
}

// A refusal no retry cures is kept with its reason, out of the reads' retries, until owed again.
TEST(OwedEffectsTest, ARefusedEffectKeepsItsReasonAndIsNotRetried)
{
    TestEnv env;
    testOwed().owe(QStringLiteral("7"));
    testOwed().owe(QStringLiteral("9"));
    testOwed().refuse(QStringLiteral("7"), QStringLiteral("Unknown notification channel."));
    env.restart();
    EXPECT_EQ(testOwed().refused(), (QMap<QString, QString>{{"7", "Unknown notification channel."}}));
    EXPECT_EQ(testOwed().due(1'000'000), QStringList({"9"}));
    testOwed().owe(QStringLiteral("7"));
    EXPECT_TRUE(testOwed().refused().isEmpty());
    EXPECT_EQ(testOwed().due(0), QStringList({"7", "9"}));
}

// An effect promised on a computer that cannot write it fails the save rather than being lost.
TEST(OwedEffectsTest, AnUnwritableLedgerFailsTheSave)
{
    TestEnv env;
    env.installUnwritable();
    EXPECT_THROW(testOwed().owe(QStringLiteral("7")), AppError);
}

// Records taken into another list take their entries as they stand (a wait, a refusal), and
// leave the rest behind.
TEST(OwedEffectsTest, MovedEntriesKeepTheirWaitAndRefusal)
{
    TestEnv env;
    const OwedEffects unscoped(
        QStringLiteral("korvalinde.test_records.v1.local.owed_effects.v1"),
        QStringLiteral("The test records' queue could not be saved on this computer."));
    OwedEffects from = unscoped;
    from.owe(QStringList{"7", "8", "9"});
    from.retryLater(QStringLiteral("7"), 1'000);
    from.retryLater(QStringLiteral("7"), 1'000);
    from.refuse(QStringLiteral("8"), QStringLiteral("Unknown notification channel."));
    const QMap<QString, OwedEffects::Entry> before = from.all();

    unscoped.moveTo(testOwed(), {"7", "8"});
    env.restart();
    EXPECT_EQ(testOwed().all(),
              (QMap<QString, OwedEffects::Entry>{{"7", before.value("7")}, {"8", before.value("8")}}));
    EXPECT_EQ(unscoped.all().keys(), QStringList{"9"});
}
