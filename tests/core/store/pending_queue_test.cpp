#include "core/store/pending_queue.h"
#include "core/store/store_lock.h"

#include "core/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

const QString QueueKey = QStringLiteral("korvalinde.test_records.v1.org.a.pending_writes.v1");
const QString Unwritable = QStringLiteral("The test queue could not be saved on this computer.");

PendingQueue testQueue()
{
    return PendingQueue(QueueKey, Unwritable);
}

struct StoreA {};
struct StoreB {};

} // namespace

TEST(PendingQueueTest, AQueueWrittenBeforeARestartIsFoundByTheNextInstance)
{
    TestEnv env;
    testQueue().add(QStringLiteral("3"));
    testQueue().add(QStringLiteral("1"));
    env.restart();
    EXPECT_EQ(testQueue().ids(), QStringList({"3", "1"}));
    testQueue().remove(QStringLiteral("3"));
    env.restart();
    EXPECT_EQ(testQueue().ids(), QStringList({"1"}));
}

// One rule for every store: an id is listed once, at its first place.
TEST(PendingQueueTest, AnIdIsListedOnceAtItsFirstPlace)
{
    struct Case {
        const char* name;
        QStringList stored;
        std::function<void(PendingQueue&)> change;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"repeats stored by older versions",
         {"a", "b", "a", "c", "b"},
         [](PendingQueue&) {},
         {"a", "b", "c"}},
        {"adding a listed id", {"a", "b"}, [](PendingQueue& q) { q.add("a"); }, {"a", "b"}},
        {"adding a new id", {"a"}, [](PendingQueue& q) { q.add("b"); }, {"a", "b"}},
        {"removing an id listed twice", {"a", "b", "a"}, [](PendingQueue& q) { q.remove("a"); }, {"b"}},
        {"removing an absent id", {"a"}, [](PendingQueue& q) { q.remove("z"); }, {"a"}},
        {"setting a list with repeats",
         {},
         [](PendingQueue& q) {
             q.set({"c", "c", "d"});
         },
         {"c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        Environment::current().prefs().setStringList(QueueKey, c.stored);
        PendingQueue queue = testQueue();
        c.change(queue);
        EXPECT_EQ(queue.ids(), c.expected);
    }
}

TEST(PendingQueueTest, AQueueThatCannotBeWrittenFailsWithTheStoresSentence)
{
    TestEnv env;
    env.installUnwritable();
    PendingQueue queue = testQueue();
    try {
        queue.add(QStringLiteral("1"));
        FAIL() << "the failed write was not reported";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), Unwritable);
    }
}

TEST(StoreLockTest, InstancesOfOneStoreShareALockAndOtherStoresHaveTheirOwn)
{
    TestEnv env;
    SerialWriteLock& a = storeLock<StoreA>();
    EXPECT_EQ(&a, &storeLock<StoreA>());
    EXPECT_NE(&a, &storeLock<StoreB>());
}
