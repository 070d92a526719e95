#pragma once

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

// The fixed pauses of sign-in (the local sign-in's 250 ms, the callback's wait for the
// client). Tests replace the wait to run without waiting and to see which waits happened.
class AuthWait {
public:
    using Fn = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    AuthWait() = delete;

    // A local sign-in's answer never comes sooner, found or not: the time a guess takes says nothing.
    static constexpr std::chrono::milliseconds LocalSignInPause{250};

    static QCoro::Task<void> wait(std::chrono::milliseconds duration);
    // The current home's wait; an empty function restores the real timer.
    static void setWait(Fn fn);
};
