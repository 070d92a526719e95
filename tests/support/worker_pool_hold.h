#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

// Takes every thread of the global pool until released, so that work handed to a worker
// (a document being built) waits meanwhile: a test can then look at what a page shows while
// that work is under way however quickly the machine would have finished it.
class WorkerPoolHold {
public:
    WorkerPoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_taken.release();
                m_gate.acquire();
            });
        EXPECT_TRUE(m_taken.tryAcquire(m_threads, 30000)) << "the pool's threads stayed busy";
    }
    ~WorkerPoolHold() { release(); }
    WorkerPoolHold(const WorkerPoolHold&) = delete;
    WorkerPoolHold& operator=(const WorkerPoolHold&) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release(m_threads);
    }

private:
    int m_threads;
    QSemaphore m_taken;
    QSemaphore m_gate;
    bool m_released = false;
};
