#include "core/store/sql_worker.h"

#include "core/app_error.h"
#include "support/coro.h"
#include "support/event_wait.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The worker thread's own clean-up, run as the thread ends after its last work.
std::atomic<bool> cleanedUp{false};
struct SlowCleanUp {
    bool used = false;
    ~SlowCleanUp()
    {
        if (!used)
            return;
        QThread::msleep(200);
        cleanedUp = true;
    }
};
thread_local SlowCleanUp slowCleanUp;

QCoro::Task<void> awaitWork(SqlWorker& worker, std::function<int()> work, bool& resumed)
{
    co_await worker.run<int>(std::move(work));
    resumed = true;
}

} // namespace

TEST(SqlWorkerTest, AnswersOnTheCallersThreadWhatTheWorkerThreadComputedAndRethrowsItsFailure)
{
    SqlWorker worker;
    QThread* workThread = nullptr;
    const std::function<int()> compute = [&workThread]() {
        workThread = QThread::currentThread();
        return 42;
    };
    EXPECT_EQ(runTask(worker.run<int>(compute)), 42);
    EXPECT_NE(workThread, QThread::currentThread());

    const std::function<int()> fail = []() -> int { throw AppError::generic(QStringLiteral("locked")); };
    EXPECT_THROW(runTask(worker.run<int>(fail)), AppError);
}

TEST(SqlWorkerTest, AWorkerTornDownWithWorkInFlightNeverResumesItsCaller)
{
    auto worker = std::make_unique<SqlWorker>();
    QSemaphore started;
    QSemaphore gate;
    bool resumed = false;
    const std::function<int()> held = [&]() {
        started.release();
        gate.acquire();
        return 1;
    };
    QCoro::Task<void> caller = awaitWork(*worker, held, resumed);
    started.acquire();
    // The work ends while its owner goes; the caller has not been resumed yet.
    gate.release();
    worker.reset();
    ASSERT_TRUE(deliverQueuedEvents());
    EXPECT_FALSE(resumed);
}

// A worker gone has ended its thread, the thread's own clean-up included: nothing of it runs on
// beside what its owner tears down next (the exit handlers, at the end of the program).
TEST(SqlWorkerTest, AWorkerGoneHasJoinedItsThreadCleanUpIncluded)
{
    auto worker = std::make_unique<SqlWorker>();
    const std::function<int()> use = []() {
        slowCleanUp.used = true;
        return 1;
    };
    EXPECT_EQ(runTask(worker->run<int>(use)), 1);
    worker.reset();
    EXPECT_TRUE(cleanedUp);
}
