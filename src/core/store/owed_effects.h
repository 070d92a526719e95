#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What a store's saves promised beyond the record itself (a resident's notice, a confirmation
// e-mail), by record id, under one preferences key beside the store's queue (a JSON object of
// id → entry). An entry is written durably with the record it belongs to, before the save
// returns, and leaves only when the effect was carried out; each read of the list tries the owed
// ones again, waiting longer after each failure. An effect refused for a reason no retry cures
// keeps its entry with that reason, and is tried again only when asked for (see owe()).
class OwedEffects {
public:
    struct Entry {
        int attempts = 0;     // failed attempts so far
        qint64 notBefore = 0; // ms since the epoch: not tried again before then
        QString refused;      // the reason, when refused for good
        bool operator==(const Entry&) const = default;
    };

    OwedEffects(QString key, QString unwritable);

    QMap<QString, Entry> all() const;
    bool contains(const QString& id) const { return all().contains(id); }
    // The refused effects, id → reason.
    QMap<QString, QString> refused() const;
    // The ids whose effect is due at that time: owed, not refused, their wait over.
    QStringList due(qint64 nowMs) const;

    // Notes the effect as owed afresh (a refused or waiting one is tried at the next chance);
    // durable, as a queue entry is.
    void owe(const QString& id);
    void owe(const QStringList& ids);
    // Moves the entries of those ids into `into` as they are (attempts, wait, refusal): written
    // there first, durably, then dropped here, so that a crash in between repeats an effect the
    // server answers once rather than losing it.
    void moveTo(const OwedEffects& into, const QStringList& ids) const;
    // The effect was carried out (or the record is gone): the entry leaves.
    void settle(const QString& id);
    // An attempt failed for a reason a retry may cure: the next try waits backoffMs().
    void retryLater(const QString& id, qint64 nowMs);
    // An attempt was refused for good: kept, with the reason, and not tried by reads.
    void refuse(const QString& id, const QString& reason);

    // How long after its n-th failed attempt an effect waits: the first retry is the next read's,
    // then the wait doubles from 30 s up to an hour.
    static qint64 backoffMs(int attempts);

private:
    void store(const QMap<QString, Entry>& entries, bool durable) const;

    QString m_key;
    QString m_unwritable;
};
