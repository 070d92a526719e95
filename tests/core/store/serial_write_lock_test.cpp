#include "core/store/serial_write_lock.h"

#include "support/coro.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A read-change-write that pauses between its read and its write, as a store does while it
// looks up the organization.
QCoro::Task<void> readPauseWrite(SerialWriteLock& lock, QStringList& stored, QString item,
                                 std::chrono::milliseconds pause)
{
    auto turn = co_await lock.acquire();
    QStringList read = stored;
    co_await QCoro::sleepFor(pause);
    read.append(item);
    stored = read;
}

QCoro::Task<void> all(std::vector<QCoro::Task<void>> tasks)
{
    for (auto& t : tasks)
        co_await std::move(t);
}

} // namespace

TEST(SerialWriteLockTest, AWriteStartedDuringAnotherWaitsForItInsteadOfOverwritingIt)
{
    SerialWriteLock lock;
    QStringList stored;
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(readPauseWrite(lock, stored, QStringLiteral("slow"), 40ms));
    tasks.push_back(readPauseWrite(lock, stored, QStringLiteral("fast"), 0ms));
    tasks.push_back(readPauseWrite(lock, stored, QStringLiteral("last"), 5ms));
    EXPECT_TRUE(lock.busy());
    runTask(all(std::move(tasks)));
    EXPECT_EQ(stored, (QStringList{"slow", "fast", "last"}));
    EXPECT_FALSE(lock.busy());
}

TEST(SerialWriteLockTest, AFailedTurnLetsTheNextOneIn)
{
    SerialWriteLock lock;
    const auto failing = [&]() -> QCoro::Task<void> {
        auto turn = co_await lock.acquire();
        co_await QCoro::sleepFor(5ms);
        throw std::runtime_error("write failed");
    };
    QStringList stored;
    auto first = failing();
    auto second = readPauseWrite(lock, stored, QStringLiteral("after"), 0ms);
    EXPECT_THROW(runTask(std::move(first)), std::runtime_error);
    runTask(std::move(second));
    EXPECT_EQ(stored, QStringList{"after"});
    EXPECT_FALSE(lock.busy());
}

// A turn passed on resumes its waiter on a later turn of the event loop. A home gone before then,
// with the store and the lock it held, leaves the waiter where it is: it never runs on into what
// went.
TEST(SerialWriteLockTest, AHomeGoneBeforeTheNextWaiterResumedNeverResumesIt)
{
    auto home = std::make_unique<TestEnv>();
    auto lock = std::make_unique<SerialWriteLock>();
    HeldOpen gate;
    bool waiterRan = false;
    const auto holder = [&]() -> QCoro::Task<void> {
        auto turn = co_await lock->acquire();
        co_await gate.wait();
    };
    const auto waiter = [&]() -> QCoro::Task<void> {
        auto turn = co_await lock->acquire();
        waiterRan = true;
    };
    QCoro::Task<void> held = holder();
    QCoro::Task<void> waiting = waiter();
    // The holder's turn ends here, outside the event loop: the waiter's resumption is queued.
    gate.open();
    lock.reset();
    home.reset();
    ASSERT_TRUE(deliverQueuedEvents());
    EXPECT_FALSE(waiterRan);
}
