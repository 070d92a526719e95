#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A running timer. Destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Where services get their timers, so that tests can run debounces and periodic work on a
// virtual time line instead of waiting. Callbacks run on the thread that made the timer.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // Runs the callback once after the delay.
    virtual std::unique_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay,
                                                    std::function<void()> callback) = 0;
    // Runs the callback every interval until cancelled.
    virtual std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                                  std::function<void()> callback) = 0;
};

// Qt timers on the calling thread's event loop (the environment's default).
std::unique_ptr<TimerFactory> makeQtTimerFactory();
