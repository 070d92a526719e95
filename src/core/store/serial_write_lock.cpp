#include "core/store/serial_write_lock.h"

#include "platform/lifecycle/resumer.h"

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
    // so that a long queue does not nest resumptions on the stack. A store's lock belongs to its
    // home: a waiter whose turn comes after the home went is never resumed into what went with it.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    Resumer::home().resumeLater(next);
}
