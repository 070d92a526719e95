#pragma once

#include <qcoro/qcorotask.h>

// Runs a task to its end on a nested event loop, for tests.
template <typename T>
T runTask(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
