#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <type_traits>

// Records each emission of one signal with its arguments (what a signal spy does, without
// the test module).
class SignalRecorder {
public:
    // The signal may be declared by a base class of the sender (a page's busyChanged, notice).
    template <typename Sender, typename Owner, typename... Args>
    SignalRecorder(Sender* sender, void (Owner::*signal)(Args...))
    {
        QObject::connect(sender, signal, &m_context, [this](Args... args) {
            m_calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }

    int size() const { return int(m_calls.size()); }
    bool isEmpty() const { return m_calls.isEmpty(); }
    QVariantList at(int i) const { return m_calls.at(i); }

    // Runs the event loop until one more emission arrives or the timeout passes.
    bool wait(int timeoutMs = 5000)
    {
        const auto before = m_calls.size();
        return runUntil([&] { return m_calls.size() > before; }, timeoutMs);
    }

    static bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        return condition();
    }

private:
    QObject m_context;
    QList<QVariantList> m_calls;
};
