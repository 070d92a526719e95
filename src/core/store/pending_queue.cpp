#include "core/store/pending_queue.h"

#include "core/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An older form some stores wrote: the ids as a JSON array in one preferences string.
QStringList pendingIdsFromJsonText(const QString& text)
{
    QStringList ids;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue& value : doc.array()) {
        const QString id = value.toString();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

} // namespace

PendingQueue::PendingQueue(QString key, QString unwritable)
    : m_key(std::move(key)), m_unwritable(std::move(unwritable))
{
}

QStringList PendingQueue::ids() const
{
    const PreferencesStore& prefs = Environment::current().prefs();
    QStringList ids;
    if (const std::optional<QStringList> list = prefs.getStringList(m_key))
        ids = *list;
    else if (const std::optional<QString> text = prefs.getString(m_key))
        ids = pendingIdsFromJsonText(*text);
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
    queue.removeDuplicates();
    // Durable: a record whose entry a power cut undid would be dropped by the next merge. An
    // entry's removal may be undone (the write is replayed, which the cloud takes again).
    if (!Environment::current().prefs().setStringList(m_key, queue, PreferencesStore::Sync::Durable))
        throw AppError::generic(m_unwritable);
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
