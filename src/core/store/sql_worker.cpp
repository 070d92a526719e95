#include "core/store/sql_worker.h"

SqlWorker::SqlWorker() : m_context(std::make_unique<QObject>()), m_resumer(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("sql-worker"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

SqlWorker::~SqlWorker()
{
    // Queued work runs before the quit, which is queued behind it.
    QMetaObject::invokeMethod(
        m_context.get(), [this]() { m_thread.quit(); }, Qt::QueuedConnection);
    m_thread.wait();
    m_context.reset();
    // Drops the resumptions the finished work queued: their callers belong to what owned us.
    m_resumer.reset();
}

void SqlWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

void SqlWorker::dispatch(std::function<void()> work, std::coroutine_handle<> caller)
{
    // The resumer outlives every piece of work: the destructor waits for the thread first.
    QObject* resumer = m_resumer.get();
    post([work = std::move(work), caller, resumer]() {
        work();
        QMetaObject::invokeMethod(
            resumer, [caller]() { caller.resume(); }, Qt::QueuedConnection);
    });
}

void SqlWorker::runBlocking(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::BlockingQueuedConnection);
}
