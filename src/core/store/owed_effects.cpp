/*
 * Keeps a ledger of owed effects as one JSON object in a single preferences string. Nothing is
 * cached: each call parses the whole text through all(), and each change writes the whole map back
 * through store(), so two objects with the same key see each other's changes. An entry is fresh,
 * waiting or refused. due() picks the ones to try, then settle(), retryLater() or refuse() records
 * how the attempt went.
 */
#include "core/store/owed_effects.h"

#include "core/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

OwedEffects::OwedEffects(QString key, QString unwritable)
    : m_key(std::move(key)), m_unwritable(std::move(unwritable))
{
}

QMap<QString, OwedEffects::Entry> OwedEffects::all() const
{
    QMap<QString, Entry> entries;
    const QString text = Environment::current().prefs().stringOr(m_key);
    if (text.isEmpty())
        return entries;
    // Text that is not a JSON object parses to an empty object, so it reads as nothing owed.
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        const QJsonObject fields = it.value().toObject();
        Entry entry;
        entry.attempts = fields.value(QLatin1String("attempts")).toInt();
        // JSON numbers are doubles, which hold milliseconds since the epoch exactly (they stay far
        // below 2^53). A missing field reads as 0 or empty, matching the defaults store() leaves
        // out.
        entry.notBefore = qint64(fields.value(QLatin1String("not_before")).toDouble());
        entry.refused = fields.value(QLatin1String("refused")).toString();
        entries.insert(it.key(), entry);
    }
    return entries;
}

QMap<QString, QString> OwedEffects::refused() const
{
    QMap<QString, QString> reasons;
    const QMap<QString, Entry> entries = all();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->refused.isEmpty())
            reasons.insert(it.key(), it->refused);
    }
    return reasons;
}

QStringList OwedEffects::due(qint64 nowMs) const
{
    QStringList ids;
    const QMap<QString, Entry> entries = all();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // A fresh entry has notBefore 0 and so is due at once. The ids come out in the map's key
        // order, not in the order they were owed.
        if (it->refused.isEmpty() && it->notBefore <= nowMs)
            ids.append(it.key());
    }
    return ids;
}

void OwedEffects::owe(const QString& id)
{
    owe(QStringList{id});
}

void OwedEffects::owe(const QStringList& ids)
{
    QMap<QString, Entry> entries = all();
    bool changed = false;
    for (const QString& id : ids) {
        const auto at = entries.constFind(id);
        // An entry that is already fresh needs no write. A waiting or refused one differs from
        // Entry{} and is replaced, which resets its attempts, wait and reason.
        if (id.isEmpty() || (at != entries.constEnd() && *at == Entry{}))
            continue;
        entries.insert(id, Entry{});
        changed = true;
    }
    // Durable: an effect whose entry a power cut undid would never be carried out.
    if (changed)
        store(entries, true);
}

void OwedEffects::moveTo(const OwedEffects& into, const QStringList& ids) const
{
    // With one shared key, the second store() below would erase the entries the first had just
    // written.
    if (into.m_key == m_key)
        return;
    QMap<QString, Entry> mine = all();
    QMap<QString, Entry> theirs = into.all();
    bool moved = false;
    for (const QString& id : ids) {
        const auto at = mine.constFind(id);
        if (at == mine.constEnd())
            continue;
        // Copied before the removal, because `at` points into `mine` and is invalid afterwards. An
        // entry the target already has under this id is replaced.
        theirs.insert(id, *at);
        mine.remove(id);
        moved = true;
    }
    if (!moved)
        return;
    into.store(theirs, true);
    store(mine, true);
}

void OwedEffects::settle(const QString& id)
{
    QMap<QString, Entry> entries = all();
    if (entries.remove(id) > 0)
        store(entries, false); // undone by a power cut: the effect is asked for again, and the
                               // server answers a repeat without carrying it out twice
}

void OwedEffects::retryLater(const QString& id, qint64 nowMs)
{
    QMap<QString, Entry> entries = all();
    // Creates the entry when the id has none, so a failed first attempt becomes owed even if owe()
    // was never called for it.
    Entry& entry = entries[id];
    entry.refused.clear();
    entry.attempts += 1;
    // The first failure adds no wait: notBefore is nowMs itself, so the next due() at that time or
    // later returns the id.
    entry.notBefore = nowMs + backoffMs(entry.attempts);
    store(entries, true);
}

void OwedEffects::refuse(const QString& id, const QString& reason)
{
    QMap<QString, Entry> entries = all();
    Entry& entry = entries[id];
    entry.attempts += 1;
    // The reason must not be empty, since an empty one is how due() and refused() recognise an
    // entry that is not refused.
    entry.refused = reason.isEmpty() ? QStringLiteral("Refused.") : reason;
    store(entries, true);
}

qint64 OwedEffects::backoffMs(int attempts)
{
    if (attempts <= 1)
        return 0;
    constexpr qint64 first = 30'000;
    constexpr qint64 longest = 3'600'000;
    // Attempt 2 waits 30 s, attempt 3 60 s, attempt 8 1,920 s; attempt 9 would give 3,840 s and is
    // cut to 3,600 s. Limiting the doublings to 7 keeps the shift from overflowing however high
    // the count goes.
    const int doublings = std::min(attempts - 2, 7);
    return std::min(first << doublings, longest);
}

void OwedEffects::store(const QMap<QString, Entry>& entries, bool durable) const
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QJsonObject fields;
        // Default values are left out, so a fresh entry is stored as an empty object under its id.
        if (it->attempts > 0)
            fields.insert(QStringLiteral("attempts"), it->attempts);
        if (it->notBefore > 0)
            fields.insert(QStringLiteral("not_before"), double(it->notBefore));
        if (!it->refused.isEmpty())
            fields.insert(QStringLiteral("refused"), it->refused);
        object.insert(it.key(), fields);
    }
    const QString text = entries.isEmpty()
                             ? QString()
                             : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!Environment::current().prefs().setString(
            m_key, text, durable ? PreferencesStore::Sync::Durable : PreferencesStore::Sync::Normal))
        throw AppError::generic(m_unwritable);
}
