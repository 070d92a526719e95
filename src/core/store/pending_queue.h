#pragma once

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
