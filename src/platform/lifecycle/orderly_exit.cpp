/*
 * Finishes the global pool's work, then polls the process's thread list until no awaited thread is
 * left or the time is up. The list is read from /proc on Linux; elsewhere it is empty, so the wait
 * ends after the pool.
 */
#include "platform/lifecycle/orderly_exit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

void OrderlyExit::finishPoolWork()
{
    // Gone with the application object, which waited for it.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
}

namespace {

// The prefix includes the space and bracket that otherThreads() puts after a name, so only that
// exact name is left out.
QStringList awaited()
{
    const QString qtBus = QStringLiteral("QDBusConnection (");
    QStringList others = OrderlyExit::otherThreads();
    others.removeIf([&qtBus](const QString& thread) { return thread.startsWith(qtBus); });
    return others;
}

} // namespace

QStringList OrderlyExit::awaitOtherThreads(std::chrono::milliseconds bound)
{
    finishPoolWork();
    // The bound starts after the pool is done and does not limit that wait.
    const QDeadlineTimer deadline(bound);
    QStringList others = awaited();
    while (!others.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(2);
        others = awaited();
    }
    return others;
}

QStringList OrderlyExit::otherThreads()
{
    QStringList others;
#ifdef Q_OS_LINUX
    const QString self = QString::number(::gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (id == self)
            continue;
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        // A thread that ended since the listing has no name left to read.
        if (!name.open(QIODevice::ReadOnly))
            continue;
        others << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name.readAll().trimmed()), id);
    }
#endif
    return others;
}
