#include "platform/run_on_worker.h"

#include "support/coro.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QCoro::Task<void> awaitWork(std::function<int()> work, bool& resumed)
{
    co_await runOnWorker<int>(std::move(work));
    resumed = true;
}

} // namespace

TEST(RunOnWorkerTest, AnswersOnTheCallersThreadWhatAWorkerComputedAndRethrowsItsFailure)
{
    TestEnv env;
    QThread* workThread = nullptr;
    EXPECT_EQ(runTask(runOnWorker<int>([&workThread]() {
                  workThread = QThread::currentThread();
                  return 42;
              })),
              42);
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_THROW(runTask(runOnWorker<int>([]() -> int { throw std::runtime_error("unreadable"); })),
                 std::runtime_error);
}

// A store's file work finishing after the home that made the store is gone: its caller would run
// on into the store that went, so it is never resumed.
TEST(RunOnWorkerTest, WorkFinishingAfterItsHomeIsGoneNeverResumesItsCaller)
{
    auto env = std::make_unique<TestEnv>();
    QSemaphore started;
    QSemaphore gate;
    bool resumed = false;
    QCoro::Task<void> caller = awaitWork(
        [&]() {
            started.release();
            gate.acquire();
            return 1;
        },
        resumed);
    started.acquire();
    env.reset();
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(deliverQueuedEvents());
    EXPECT_FALSE(resumed);
}
