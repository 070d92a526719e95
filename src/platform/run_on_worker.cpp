#include "platform/run_on_worker.h"

#include <QThreadPool>

void run_on_worker_detail::PoolHop::await_suspend(std::coroutine_handle<> caller)
{
    QThreadPool::globalInstance()->start([resumer = resumer, job = std::move(job), caller]() mutable {
        job();
        // What the work holds goes here, before its caller runs on beside it.
        job = nullptr;
        resumer.resumeLater(caller);
    });
}
