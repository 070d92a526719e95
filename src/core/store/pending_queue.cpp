#include "core/store/pending_queue.h"

#include "core/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

PendingQueue::PendingQueue(QString key, QString unwritable)
    : m_key(std::move(key)), m_unwritable(std::move(unwritable))
{
}

QStringList PendingQueue::ids() const
{
    QStringList ids = Environment::current().prefs().getStringList(m_key).value_or(QStringList());
    ids.removeDuplicates();
    return ids;
}

bool PendingQueue::contains(const QString& id) const
{
    return ids().contains(id);
}

void PendingQueue::add(const QString& id)
{
    QStringList queue = ids();
    if (queue.contains(id))
        return;
    queue.append(id);
    set(queue);
}

void PendingQueue::remove(const QString& id)
{
    QStringList queue = ids();
    if (queue.removeAll(id) > 0)
        set(queue);
}

void PendingQueue::set(QStringList queue)
{
    queue.removeDuplicates();
    if (!Environment::current().prefs().setStringList(m_key, queue))
        throw AppError::generic(m_unwritable);
}
