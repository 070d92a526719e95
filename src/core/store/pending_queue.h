#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The ids of a store's records that wait for the cloud, in order, under one preferences key.
// One rule for every store: an id is listed once, at its first place (a stored list with
// repeats reads the same way), and a queue that cannot be written fails with AppError carrying
// the store's sentence: a lost entry is a record that would never reach the cloud. A key that
// holds the older form, a JSON array of ids in one string, reads the same way; every write
// stores the string list.
class PendingQueue {
public:
    PendingQueue(QString key, QString unwritable);

    QStringList ids() const;
    bool contains(const QString& id) const;
    bool isEmpty() const { return ids().isEmpty(); }
    // Adds the id at the end unless it is listed.
    void add(const QString& id);
    void remove(const QString& id);
    // Replaces the whole queue (repeats dropped).
    void set(QStringList ids);

    const QString& key() const { return m_key; }

private:
    QString m_key;
    QString m_unwritable;
};

// The records changed here field by field (a status tap) while the cloud was away, each with the
// names of the fields that changed, under one preferences key (a JSON object of id → names). The
// next read writes only those fields onto the cloud's row as it then stands, so what another
// computer set meanwhile in other fields survives. A record queued whole has no entry: its whole
// write carries the fields. Unwritable entries fail as the queue's do.
class PendingPatches {
public:
    PendingPatches(QString key, QString unwritable);

    // Id → field names; empty when none waits or the stored text is unreadable.
    QMap<QString, QStringList> all() const;
    QStringList fields(const QString& id) const { return all().value(id); }
    // Notes that the record's fields wait (added to those already waiting); durable, as a
    // queue entry is.
    void add(const QString& id, const QStringList& fields);
    void remove(const QStringList& ids);
    void remove(const QString& id) { remove(QStringList{id}); }

private:
    void store(const QMap<QString, QStringList>& patches, bool durable);

    QString m_key;
    QString m_unwritable;
};
