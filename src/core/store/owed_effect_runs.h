#pragma once

#include "core/app_error.h"
#include "core/store/local_rows.h"
#include "core/store/owed_effects.h"
#include "core/store/store_log.h"
#include "core/store/store_operation.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

// The owed effects: what a save promised besides the record (a notice, an e-mail), carried out
// by the cloud once the record is there (see OwedEffects, the ledger).
//
// What they promise: the note that an effect is owed is written with the record, in the same
// durable write, and leaves only once the effect is carried out, so no promise is lost to a crash
// or an outage. An effect is tried only when its record's row is in the cloud (neither queued
// nor parked); a failure a retry may cure waits its turn, a refusal is kept with its reason for
// the page, and a record gone from here owes nothing. The call carries the record's id, so a
// repeat after a crash is not carried out twice.

// The time an owed effect's wait is measured against (the environment's clock), ms since the epoch.
qint64 storeNowMs();

// The hooks of a store whose saves owe effects. The default owes nothing.
template <typename Record> class EffectHooks {
public:
    virtual ~EffectHooks() = default;

    // What an attempt at a record's owed effect came to.
    struct EffectRun {
        enum Outcome { Done, Later, Refused } outcome = Done;
        QString reason; // for Refused: the reason the page names
    };
    // Carries out the record's owed effect once (the record as stored here, its row in the cloud)
    // and keeps the outcome on the record as the store shows it. The call must carry the record's
    // id, so that the server answers a repeat without carrying it out twice. A failure thrown is
    // a Later when a retry may cure it, else a Refused.
    virtual QCoro::Task<EffectRun> runEffect(StoreOperation&, Record) { co_return EffectRun{}; }
    // A record no save noted as owing its effect, as a read sees it: one an earlier version
    // stored, which carried effects out from the record's fields alone.
    struct Unnoted {
        const Record& before; // as stored here before the read
        const Record& now;    // as the read's merge left it
        bool queued;          // its write waited in the queue when the read began
        bool inCloud;         // the read found its row in the cloud
    };
    // Whether such a record owes its effect all the same: the read then notes it as owed, and
    // it is carried out as a save's would be. The default: none does.
    virtual bool owedUnnoted(const Unnoted&) const { return false; }
};

// A notification call's outcome (a `failure` when the call did not get through, else the
// server's `status` and `message`) as the owed-effects ledger keeps it: a record the server does
// not have yet, or a call that may get through later, waits; a refused call, or the server's
// `failed` state, is refused with the reason; any other answer (sent, nothing to send, a state of
// the server's own) is done.
template <typename Record, typename Result>
typename EffectHooks<Record>::EffectRun notificationEffect(const Result& outcome, const QString& pending,
                                                           const QString& failed)
{
    using EffectRun = typename EffectHooks<Record>::EffectRun;
    if (outcome.failure) {
        if (retryCanCure(outcome.failure))
            return {EffectRun::Later, {}};
        return {EffectRun::Refused, refusalReason(outcome.failure)};
    }
    if (outcome.status == pending)
        return {EffectRun::Later, {}};
    if (outcome.status == failed)
        return {EffectRun::Refused, outcome.message};
    return {EffectRun::Done, {}};
}

// The engine's side of the owed effects, over a store's local rows and effect hooks.
template <typename Record> class OwedEffectRuns {
public:
    using Effects = EffectHooks<Record>;
    using EffectRun = typename Effects::EffectRun;

    OwedEffectRuns(const LocalRowHooks<Record>& rows, Effects& effects, const StoreBookkeeping& books)
        : m_rows(&rows), m_effects(&effects), m_books(&books)
    {
    }

    // Notes what an attempt at the record's effect came to: carried out, it is owed no more;
    // failed, it is owed (again), retried by the reads.
    static void noteRun(StoreOperation& op, const QString& id, const EffectRun& run)
    {
        if (!op.cloud())
            return;
        OwedEffects owed = op.owed();
        switch (run.outcome) {
        case EffectRun::Done:
            owed.settle(id);
            break;
        case EffectRun::Later:
            owed.retryLater(id, storeNowMs());
            break;
        case EffectRun::Refused:
            owed.refuse(id, run.reason);
            break;
        }
    }

    // Carries out the owed effects that are due (their wait over, not refused) of the records
    // whose rows are in the cloud (neither queued nor parked); a record gone from here owes
    // nothing. True when one ran (the records it changed are stored here).
    QCoro::Task<bool> payDue(StoreOperation& op)
    {
        if (!op.hasOrganization())
            co_return false;
        OwedEffects owed = op.owed();
        const QStringList due = owed.due(storeNowMs());
        if (due.isEmpty())
            co_return false;
        const QStringList queued = op.writes().ids();
        const QMap<QString, QString> parkedRecords = op.parked().all();
        const QList<Record> local = co_await m_rows->readLocal(op.key());
        const QHash<QString, qsizetype> index = indexById(local);
        bool ran = false;
        for (const QString& id : due) {
            const auto at = index.constFind(id);
            if (at == index.constEnd()) {
                owed.settle(id);
                continue;
            }
            if (queued.contains(id) || parkedRecords.contains(id))
                continue; // its row must reach the cloud first
            const EffectRun run = co_await runOnce(op, local[*at]);
            noteRun(op, id, run);
            ran = true;
        }
        co_return ran;
    }

    // Notes as owed the effects the store's hooks find owed by records no save noted (see
    // EffectHooks::owedUnnoted()), in one durable write.
    void oweUnnoted(StoreOperation& op, const QList<Record>& before, const QList<Record>& now,
                    const QSet<QString>& inCloud, const QStringList& queued) const
    {
        OwedEffects owed = op.owed();
        const QMap<QString, OwedEffects::Entry> known = owed.all();
        const QHash<QString, qsizetype> index = indexById(before);
        QStringList owing;
        for (const Record& record : now) {
            const QString id = StoreRecordId<Record>::of(record);
            const auto at = index.constFind(id);
            if (known.contains(id) || at == index.constEnd())
                continue;
            if (m_effects->owedUnnoted({before[*at], record, queued.contains(id), inCloud.contains(id)}))
                owing.append(id);
        }
        owed.owe(owing);
    }

private:
    // One attempt at an owed effect; a failure thrown is a Later or a Refused as retryCanCure() says.
    QCoro::Task<EffectRun> runOnce(StoreOperation& op, Record record)
    {
        std::exception_ptr failure;
        EffectRun run;
        try {
            run = co_await m_effects->runEffect(op, std::move(record));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return run;
        if (retryCanCure(failure)) {
            qCInfo(lcStore).noquote()
                << m_books->keys().base << "effect still owed:" << refusalReason(failure);
            co_return EffectRun{EffectRun::Later, {}};
        }
        co_return EffectRun{EffectRun::Refused, refusalReason(failure)};
    }

    const LocalRowHooks<Record>* m_rows;
    Effects* m_effects;
    const StoreBookkeeping* m_books;
};
