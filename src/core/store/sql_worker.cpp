/*
 * Starts a thread whose event loop, living on that thread's stack, takes work as queued calls;
 * dispatched work ends by handing its caller to the resumer.
 */
#include "core/store/sql_worker.h"

#include <QEventLoop>
#include <QThread>

#include <future>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

SqlWorker::SqlWorker()
{
    std::promise<QEventLoop*> started;
    std::future<QEventLoop*> loop = started.get_future();
    m_thread = std::thread([&started]() {
        QThread::currentThread()->setObjectName(QStringLiteral("sql-worker"));
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "sql-worker");
#endif
        QEventLoop home;
        started.set_value(&home);
        home.exec();
    });
    // Blocks until the thread has published its loop; work queued before exec() begins waits in
    // the thread's event queue.
    m_context = loop.get();
}

SqlWorker::~SqlWorker()
{
    // Queued work runs before the quit, which is queued behind it.
    QEventLoop* loop = m_context;
    QMetaObject::invokeMethod(
        loop, [loop]() { loop->quit(); }, Qt::QueuedConnection);
    m_thread.join();
}

void SqlWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void SqlWorker::dispatch(std::function<void()> work, std::coroutine_handle<> caller)
{
    post([work = std::move(work), caller, resumer = m_resumer.link()]() {
        work();
        resumer.resumeLater(caller);
    });
}

void SqlWorker::runBlocking(std::function<void()> work)
{
    // Must not be called from work on the worker itself: it would wait for the loop it is
    // blocking.
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
}
