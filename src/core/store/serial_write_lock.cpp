#include "core/store/serial_write_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

bool SerialWriteLock::tryTake()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

void SerialWriteLock::release()
{
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next waiter (still busy); it resumes from the event loop
    // so that a long queue does not nest resumptions on the stack.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
