#pragma once

#include "platform/run_on_worker.h"

// Runs document work (reading pictures, drawing, writing the file) on a worker thread and
// resumes the caller on its own thread with the result, or rethrows the work's failure there.
template <typename T> QCoro::Task<T> runDocumentWork(std::function<T()> work)
{
    return runOnWorker<T>(std::move(work));
}
