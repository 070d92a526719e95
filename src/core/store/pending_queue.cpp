/*
 * Keeps two lists in preferences: an ordered queue of record ids, and a map from record id to the
 * names of its changed fields. Both are read afresh on each call and written back whole, and only
 * when something changed. Additions ask for a durable write, removals do not, and a write that
 * fails throws AppError with the sentence given at construction.
 */
#include "core/store/pending_queue.h"

#include "core/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An older form some stores wrote: the ids as a JSON array in one preferences string.
QStringList pendingIdsFromJsonText(const QString& text)
{
    QStringList ids;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON array gives an empty array here, and an element that is not a string
    // becomes an empty id and is skipped.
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
    // The string list is asked for first; the text form is read only when the key yields no list.
    if (const std::optional<QStringList> list = prefs.getStringList(m_key))
        ids = *list;
    else if (const std::optional<QString> text = prefs.getString(m_key))
        ids = pendingIdsFromJsonText(*text);
    // Keeps the first of each repeat, so a, b, a reads as a, b and the record holds its earliest
    // place.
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
    // An id already waiting keeps its place and costs no write, so changing a record again does
    // not send it to the back.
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
    // Compared with the queue as ids() reads it, repeats already dropped, so setting an equal
    // queue writes nothing; a different order counts as a change.
    if (queue == ids())
        return;
    if (!Environment::current().prefs().setStringList(m_key, queue))
        throw AppError::generic(m_unwritable);
}

PendingPatches::PendingPatches(QString key, QString unwritable)
    : m_key(std::move(key)), m_unwritable(std::move(unwritable))
{
}

QMap<QString, QStringList> PendingPatches::all() const
{
    QMap<QString, QStringList> patches;
    const QString text = Environment::current().prefs().stringOr(m_key);
    if (text.isEmpty())
        return patches;
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        QStringList fields;
        for (const QJsonValue& field : it.value().toArray()) {
            if (!field.toString().isEmpty())
                fields.append(field.toString());
        }
        fields.removeDuplicates();
        // An entry left without a usable field name is dropped, so a record listed here has at
        // least one field to write.
        if (!it.key().isEmpty() && !fields.isEmpty())
            patches.insert(it.key(), fields);
    }
    return patches;
}

void PendingPatches::add(const QString& id, const QStringList& fields)
{
    QMap<QString, QStringList> patches = all();
    // Creates an empty list when the id is new. If no name is then added, the map is discarded
    // unsaved and no empty entry is stored.
    QStringList& waiting = patches[id];
    const qsizetype before = waiting.size();
    for (const QString& field : fields) {
        if (!field.isEmpty() && !waiting.contains(field))
            waiting.append(field);
    }
    // Names are only appended, so the size alone shows a change: adding status and note to a
    // waiting status goes from 1 to 2 and is written, while adding status again is not.
    if (waiting.size() != before)
        store(patches, true);
}

void PendingPatches::remove(const QStringList& ids)
{
    QMap<QString, QStringList> patches = all();
    bool changed = false;
    // remove() comes first in the || so that it runs for each id, even after one has already been
    // found.
    for (const QString& id : ids)
        changed = patches.remove(id) > 0 || changed;
    if (changed)
        store(patches, false);
}

void PendingPatches::store(const QMap<QString, QStringList>& patches, bool durable)
{
    QJsonObject object;
    for (auto it = patches.begin(); it != patches.end(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    const QString text = patches.isEmpty()
                             ? QString()
                             : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Durable when an entry is added: a change whose entry a power cut undid would never reach
    // the cloud. A removal may be undone (the fields are written again).
    if (!Environment::current().prefs().setString(
            m_key, text, durable ? PreferencesStore::Sync::Durable : PreferencesStore::Sync::Normal))
        throw AppError::generic(m_unwritable);
}
