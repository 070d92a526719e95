#pragma once

#include <coroutine>
#include <deque>

// Lets one asynchronous read-change-write of a store run at a time, so that a write that
// starts while another is between its read and its write waits instead of being overwritten.
// Waiters are let in first come, first served, each on a later turn of the event loop.
//
//   auto turn = co_await lock.acquire();   // released when turn goes out of scope
class SerialWriteLock {
public:
    SerialWriteLock() = default;
    SerialWriteLock(const SerialWriteLock&) = delete;
    SerialWriteLock& operator=(const SerialWriteLock&) = delete;

    class Turn {
    public:
        explicit Turn(SerialWriteLock* lock) : m_lock(lock) {}
        Turn(Turn&& other) noexcept : m_lock(other.m_lock) { other.m_lock = nullptr; }
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (m_lock)
                m_lock->release();
        }

    private:
        SerialWriteLock* m_lock;
    };

    struct Acquire {
        SerialWriteLock* lock;
        bool await_ready() const noexcept { return lock->tryTake(); }
        void await_suspend(std::coroutine_handle<> waiter) { lock->m_waiters.push_back(waiter); }
        Turn await_resume() const noexcept { return Turn(lock); }
    };

    Acquire acquire() { return Acquire{this}; }
    bool busy() const { return m_busy; }

private:
    bool tryTake();
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
