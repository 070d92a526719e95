/*
 * Adapts QTimer to the timer interfaces: the factory turns each request into a handle that owns
 * one QTimer, already running when the caller receives it. Timeouts arrive through the event loop
 * of the thread that made the timer, so a callback waits while that thread is busy.
 */
#include "platform/timers.h"

#include <QTimer>

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool repeat, std::function<void()> callback)
    {
        // With repeat false the timer stops itself at its timeout, and isActive() turns false
        // without a cancel().
        m_timer.setSingleShot(!repeat);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(callback)] { callback(); });
        m_timer.start();
    }

    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay,
                                            std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
    }
    std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                          std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(interval, true, std::move(callback));
    }
};

} // namespace

std::unique_ptr<TimerFactory> makeQtTimerFactory()
{
    return std::make_unique<QtTimerFactory>();
}
