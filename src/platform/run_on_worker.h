#pragma once

#include "platform/lifecycle/resumer.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace run_on_worker_detail {

// Suspends the caller, runs the job on the global thread pool, then resumes the caller through
// the resumer it was given.
struct PoolHop {
    Resumer::Link resumer;
    std::function<void()> job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller);
    void await_resume() const noexcept {}
};

} // namespace run_on_worker_detail

// Runs blocking work (files, pictures, drawing) on a worker thread and resumes the caller on its
// own thread with the result, or rethrows the work's failure there. The caller belongs to the
// home it started in: work ending after that home is gone never resumes it (see Resumer).
template <typename T> QCoro::Task<T> runOnWorker(std::function<T()> work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    run_on_worker_detail::PoolHop hop{Resumer::home(), [outcome, work = std::move(work)]() {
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
