#pragma once

#include "platform/lifecycle/resumer.h"

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Runs database work on one thread of its own, one piece at a time in the order given. Qt SQL
// ties a connection to the thread that made it, so every use of a connection goes through the
// same worker; the user-interface thread only awaits the results.
//
// The caller resumes through the worker's own resumer, on the thread that made the worker: once
// the worker is gone, work that finished meanwhile never resumes its caller, so a store torn down
// with a read in flight is never reached again from that read (see Resumer).
class SqlWorker {
public:
    SqlWorker();
    // Runs what is still queued, then stops the thread and joins it, its thread-local clean-up
    // included; callers waiting on it are not resumed.
    ~SqlWorker();
    SqlWorker(const SqlWorker&) = delete;
    SqlWorker& operator=(const SqlWorker&) = delete;

    // The work's result; an exception thrown by the work is thrown again to the awaiting caller.
    template <class R> QCoro::Task<R> run(std::function<R()> work)
    {
        struct Outcome {
            std::optional<R> value;
            std::exception_ptr error;
        };
        auto outcome = std::make_shared<Outcome>();
        Hop hop{this, [outcome, work = std::move(work)]() {
                    try {
                        outcome->value.emplace(work());
                    } catch (...) {
                        outcome->error = std::current_exception();
                    }
                }};
        co_await hop;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        co_return std::move(*outcome->value);
    }

    // Runs the work on the worker and waits for it (for destructors, which cannot await).
    void runBlocking(std::function<void()> work);

private:
    // Suspends the caller, runs the work on the worker, then resumes the caller on its thread.
    struct Hop {
        SqlWorker* worker;
        std::function<void()> work;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { worker->dispatch(std::move(work), caller); }
        void await_resume() const noexcept {}
    };

    void post(std::function<void()> work);
    void dispatch(std::function<void()> work, std::coroutine_handle<> caller);

    // A thread of the standard library, not a QThread: Qt's threads are detached, so a QThread
    // waited for may still be running its thread-local clean-up when its owner is gone.
    std::thread m_thread;
    QEventLoop* m_context = nullptr; // the thread's loop, on its stack; work is queued to it
    Resumer m_resumer;               // on the callers' thread; gone after the thread is joined
};
