/*
 * Checks an ordered list of ids kept in the preferences under one key, and the lock that instances
 * of one store share. The tests fill that key directly or through PendingQueue, apply a change,
 * then read the result through the queue and, where the stored form matters, from the preferences
 * themselves. TestEnv comes first in each test, since the queue works on the environment it sets
 * up.
 */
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

// Empty types that serve only as template arguments: storeLock picks its lock by type, so no
// object of them is needed.
struct StoreA {};
struct StoreB {};

} // namespace

TEST(PendingQueueTest, AQueueWrittenBeforeARestartIsFoundByTheNextInstance)
{
    TestEnv env;
    testQueue().add(QStringLiteral("3"));
    testQueue().add(QStringLiteral("1"));
    env.restart();
    // Insertion order is kept: 3 stays before 1 rather than being sorted.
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
    // Removal takes out every occurrence: a, b, a without a leaves b, since dropping only the
    // first would leave a still queued.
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
        // Written past the queue, so that repeats reach the storage as they are.
        Environment::current().prefs().setStringList(QueueKey, c.stored);
        PendingQueue queue = testQueue();
        c.change(queue);
        EXPECT_EQ(queue.ids(), c.expected);
    }
}

// Some stores kept their queue as a JSON array in one string: it reads under the same rule, and
// a write stores the string list (a read alone leaves the text as it was).
TEST(PendingQueueTest, AQueueStoredAsJsonTextReadsAndIsWrittenBackAsAList)
{
    struct Case {
        const char* name;
        const char* storedText;
        std::function<void(PendingQueue&)> change;
        QStringList expected;
        bool written;
    };
    // In the first row the empty string, 7, null and the object are skipped and the second b is a
    // repeat, which leaves b, a. Text that is no array reads as an empty queue instead of failing.
    const std::vector<Case> cases{
        {"repeats, empty and non-text entries",
         R"(["b","",7,null,{"id":"x"},"a","b"])",
         [](PendingQueue&) {},
         {"b", "a"},
         false},
        {"text that is no array", R"({"a":1})", [](PendingQueue&) {}, {}, false},
        {"adding an id", R"(["a"])", [](PendingQueue& q) { q.add("c"); }, {"a", "c"}, true},
        {"removing the last id", R"(["a","a"])", [](PendingQueue& q) { q.remove("a"); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        PreferencesStore& prefs = Environment::current().prefs();
        const QString text = QString::fromUtf8(c.storedText);
        prefs.setString(QueueKey, text);
        PendingQueue queue = testQueue();
        c.change(queue);
        EXPECT_EQ(queue.ids(), c.expected);
        if (c.written) {
            EXPECT_EQ(prefs.getStringList(QueueKey), c.expected);
            // The list replaced the text under the same key, so nothing is left there to read as a
            // string.
            EXPECT_FALSE(prefs.getString(QueueKey).has_value());
        } else {
            EXPECT_EQ(prefs.getString(QueueKey), text);
        }
    }
}

TEST(PendingQueueTest, AQueueThatCannotBeWrittenFailsWithTheStoresSentence)
{
    TestEnv env;
    env.installUnwritable();
    PendingQueue queue = testQueue();
    try {
        queue.add(QStringLiteral("1"));
        // Reached only when add returns without throwing.
        FAIL() << "the failed write was not reported";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), Unwritable);
    }
}

TEST(StoreLockTest, InstancesOfOneStoreShareALockAndOtherStoresHaveTheirOwn)
{
    TestEnv env;
    SerialWriteLock& a = storeLock<StoreA>();
    // Addresses are compared because identity matters: two locks for one store would let its
    // writes overlap.
    EXPECT_EQ(&a, &storeLock<StoreA>());
    EXPECT_NE(&a, &storeLock<StoreB>());
}
