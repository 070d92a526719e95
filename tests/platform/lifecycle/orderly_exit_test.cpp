#include "platform/lifecycle/orderly_exit.h"
#include "platform/run_on_worker.h"
#include "support/coro.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// A worker thread's own clean-up, run as the thread ends, after its work is done and after the
// pool counts it finished. It stands for OpenSSL's, which needs what the exit handlers tear down.
std::atomic<bool> cleaningUp{false};
struct ThreadCleanUp {
    bool used = false;
    ~ThreadCleanUp()
    {
        if (!used)
            return;
        cleaningUp = true;
        QThread::msleep(300);
        cleaningUp = false;
    }
};

// Torn down by the exit handlers, after main returns: no thread may be cleaning up beside them.
struct TornDownAtExit {
    ~TornDownAtExit()
    {
        if (cleaningUp) {
            std::fprintf(stderr, "A worker thread was still cleaning up when the exit handlers ran.\n");
            std::abort();
        }
    }
};
TornDownAtExit exitState;
thread_local ThreadCleanUp cleanUp;

} // namespace

// Work on a pool thread whose own clean-up outlasts the pool's wait: the test program's end waits
// for it, so the process never runs its exit handlers beside it (an abort here fails the run
// after the test passed).
TEST(OrderlyExitTest, APoolThreadsCleanUpEndsBeforeTheProcessExits)
{
    std::function<bool()> work = [] {
        cleanUp.used = true;
        return true;
    };
    EXPECT_TRUE(runTask(runOnWorker<bool>(std::move(work))));
}

TEST(OrderlyExitTest, AThreadStillRunningIsNamedAndAnEndedOneIsNot)
{
    std::atomic<bool> stop{false};
    QThread* thread = QThread::create([&stop] {
        while (!stop)
            QThread::msleep(1);
    });
    thread->setObjectName(QStringLiteral("left-running"));
    thread->start();
    EXPECT_TRUE(OrderlyExit::awaitOtherThreads(std::chrono::milliseconds(50))
                    .filter(QStringLiteral("left-running"))
                    .size() == 1);
    stop = true;
    thread->wait();
    delete thread;
    EXPECT_TRUE(OrderlyExit::awaitOtherThreads(std::chrono::seconds(10))
                    .filter(QStringLiteral("left-running"))
                    .isEmpty());
}
