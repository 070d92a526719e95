#include "core/saas/auth/auth_wait.h"

#include "core/app_context.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

// The current home's replacement wait; empty: real timers.
struct AuthWaitState {
    AuthWait::Fn wait;
};

AuthWait::Fn& slot()
{
    return AppContext::current().state<AuthWaitState>().wait;
}

} // namespace

QCoro::Task<void> AuthWait::wait(std::chrono::milliseconds duration)
{
    if (const Fn fn = slot()) {
        co_await fn(duration);
    } else {
        // A precise timer: a coarse one may be rounded to a wake-up up to 5% before the pause ends.
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(duration);
        co_await timer;
    }
}

void AuthWait::setWait(Fn fn)
{
    slot() = std::move(fn);
}
