#include "core/store/sql_worker.h"

SqlWorker::SqlWorker() : m_context(std::make_unique<QObject>())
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
}

void SqlWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

void SqlWorker::runBlocking(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::BlockingQueuedConnection);
}
