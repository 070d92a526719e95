#pragma once

#include "core/incidents/incident_report.h"
#include "core/incidents/supabase_incident_repository.h"
#include "core/store/local_first_store.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The organization's incident reports on this computer, every apartment's in one JSON list
// under the scoped key, mirrored to the cloud while it is ready. A report whose cloud write
// failed is queued by identifier; every read of the list uploads what the cloud lacks, replays
// the queue and takes the cloud's copies, except those still queued. A report saved while signed
// in without an organization waits in its own user's queue until that user has one.
//
// Reads and saves run one at a time across the process, so a read never writes back a list
// that lacks a report saved meanwhile. A stored list that is not JSON makes both fail without
// writing anything: read as empty, the next write would erase every report.
class IncidentReportService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.incident_reports.v1");
    static inline const QString PendingWritesSuffix = QStringLiteral(".pending_writes.v1");
    static inline const QString ParkedSuffix = QStringLiteral(".parked.v1");
    static inline const QString LocalKey = BaseKey + QStringLiteral(".local");

    explicit IncidentReportService(SupabaseIncidentRepository repository = {});

    // The apartment's reports (exact text), latest incident first. Cloud problems never fail
    // it (the local reports are answered); throws AppError when the stored list is not JSON.
    QCoro::Task<QList<IncidentReport>> all(QString apartmentNumber);
    // all() with the reports the cloud refused for a reason no retry cures (id → reason), read in
    // the same operation. They stay here, left out of every later upload until saved again.
    using Listing = LocalFirstStore<IncidentReport>::Listing; // records, and parked id → reason
    QCoro::Task<Listing> listing(QString apartmentNumber);
    // Stores the report here (in place, or first when new), then in the cloud: true only when
    // the cloud copy is current; false in local mode, or when the cloud could not take it now
    // (then the report is queued: for the organization, or for its user while none is active)
    // or refused it for good (then it waits with the reason until it is saved again). Throws
    // AppError when the stored list is not JSON or cannot be written.
    QCoro::Task<bool> save(IncidentReport report);
    // save() telling what became of the report in the cloud, with the reason of a refusal no
    // retry cures (empty otherwise).
    struct Saved {
        CloudOutcome outcome = CloudOutcome::LocalOnly;
        QString refusal;
    };
    QCoro::Task<Saved> saveReport(IncidentReport report);

    // The stored text: empty, or JSON that is not a list, reads as none; text that is not JSON
    // throws AppError. Elements that are not objects are skipped.
    static QList<IncidentReport> decode(const QString& stored);
    static QList<IncidentReport> decode(const QByteArray& utf8);
    static QString encode(const QList<IncidentReport>& reports);
    // The reports of exactly that apartment number, latest incident first.
    static QList<IncidentReport> forApartment(const QList<IncidentReport>& reports,
                                              const QString& apartmentNumber);

private:
    class Hooks;

    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<LocalFirstStore<IncidentReport>> m_store;
};
