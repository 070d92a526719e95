#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Runs the event loop until the condition holds or the timeout passes; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Runs every event queued before it: what was due by now has been delivered.
inline bool deliverQueuedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&reached]() { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return reached; });
}
