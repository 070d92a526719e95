#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

// The one observer a test may set on a kind of durable write, told of each flush on the thread
// that makes it. Unobserved, a flush pays one atomic load.
template <typename Flushed> class FlushWatch {
public:
    using Observer = std::function<void(Flushed what, const QString& path)>;

    // An empty observer stops the watch.
    void set(Observer next)
    {
        const QMutexLocker lock(&m_mutex);
        m_observer = std::move(next);
        m_observed.store(static_cast<bool>(m_observer), std::memory_order_release);
    }

    void notify(Flushed what, const QString& path)
    {
        if (!m_observed.load(std::memory_order_acquire))
            return;
        const QMutexLocker lock(&m_mutex);
        if (m_observer)
            m_observer(what, path);
    }

private:
    QMutex m_mutex;
    Observer m_observer;
    std::atomic<bool> m_observed{false};
};
