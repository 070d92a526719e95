#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Runs database work on one thread of its own, one piece at a time in the order given. Qt SQL
// ties a connection to the thread that made it, so every use of a connection goes through the
// same worker; the user-interface thread only awaits the results.
class SqlWorker {
public:
    SqlWorker();
    // Runs what is still queued, then stops the thread.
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
        auto promise = std::make_shared<QPromise<Outcome>>();
        QFuture<Outcome> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)]() {
            Outcome outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        });
        co_await future;
        Outcome outcome = future.takeResult();
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }

    // Runs the work on the worker and waits for it (for destructors, which cannot await).
    void runBlocking(std::function<void()> work);

private:
    void post(std::function<void()> work);

    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread; work is queued to it
};
