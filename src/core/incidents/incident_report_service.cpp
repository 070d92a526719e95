/*
 * Binds the generic local-first store to incident reports. Calls on the service go into one
 * LocalFirstStore, which comes back through Hooks for the stored text, the ordering and the cloud
 * traffic; Hooks passes these on to the static codecs and to the repository. The store knows
 * nothing of apartments, so a listing is narrowed to one apartment after it returns. A save runs
 * inside one store operation, and its outcome is then reduced to a plain yes or no, or returned
 * with the reason for a refusal.
 */
#include "core/incidents/incident_report_service.h"

#include "core/store/stored_records.h"

#include <algorithm>

// The incidents' side of the local-first engine: the cloud tables through the repository. Reports
// are never deleted, so every read uploads what the cloud lacks.
class IncidentReportService::Hooks : public RecordStoreHooks<IncidentReport> {
public:
    explicit Hooks(SupabaseIncidentRepository repository) : m_repository(repository) {}

    QList<IncidentReport> decode(const QByteArray& stored) const override
    {
        // The class name is needed: a bare decode would find this override first and call itself
        // without end.
        return IncidentReportService::decode(stored);
    }
    QString encode(const QList<IncidentReport>& reports) const override
    {
        return IncidentReportService::encode(reports);
    }
    QString listUnwritable() const override
    {
        return QStringLiteral("The incident reports could not be saved on this computer.");
    }
    bool newer(const IncidentReport& a, const IncidentReport& b) const override
    {
        // Strictly later: for equal times neither report is newer than the other.
        return a.dateTime > b.dateTime;
    }

    // A save keeps the stored order: the report in place, or first when new.
    bool keepsSavedOrder() const override { return true; }

    QCoro::Task<QList<IncidentReport>> cloudList(QString organization) override
    {
        co_return co_await m_repository.readAll(organization);
    }
    QCoro::Task<void> cloudWrite(IncidentReport report, QString organization) override
    {
        co_await m_repository.write(report, organization);
    }
    // A row removed elsewhere, or a save the cloud missed, goes up again at the next read.
    bool uploadWhatTheCloudLacks() const override { return true; }

private:
    SupabaseIncidentRepository m_repository;
};

// The store's initializer dereferences m_hooks, so m_hooks must be built first. The order of the
// members in the class ensures that, not the order of this list.
IncidentReportService::IncidentReportService(SupabaseIncidentRepository repository)
    : m_hooks(std::make_shared<Hooks>(repository)),
      m_store(std::make_shared<LocalFirstStore<IncidentReport>>(
          StoreKeys{.base = BaseKey, .writes = PendingWritesSuffix, .parked = ParkedSuffix},
          StoreSentences{.queueUnwritable =
                             QStringLiteral("The incident sync queue could not be saved on this computer."),
                         .parkedUnwritable = QStringLiteral(
                             "The incidents the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
}

QList<IncidentReport> IncidentReportService::decode(const QString& stored)
{
    return decode(stored.toUtf8());
}

QList<IncidentReport> IncidentReportService::decode(const QByteArray& utf8)
{
    return decodeStoredRecords<IncidentReport>(
        utf8, QStringLiteral("The stored incident reports could not be read: "));
}

QString IncidentReportService::encode(const QList<IncidentReport>& reports)
{
    // The figure grows with the two long texts and the attachment count: a description of 200
    // characters, actions of 100 and two attachments give 600 + 200 + 100 + 240 = 1140.
    return encodeStoredRecords(reports, [](const IncidentReport& r) {
        return 600 + r.description.size() + r.actionsTaken.size() + r.attachments.size() * 120;
    });
}

QList<IncidentReport> IncidentReportService::forApartment(const QList<IncidentReport>& reports,
                                                          const QString& apartmentNumber)
{
    QList<IncidentReport> result;
    for (const IncidentReport& r : reports) {
        if (r.apartmentNumber == apartmentNumber)
            result.append(r);
    }
    // Sorting after the filter touches just the matching copies; the caller's list keeps its
    // order.
    sortNewestFirst(result);
    return result;
}

QCoro::Task<QList<IncidentReport>> IncidentReportService::all(QString apartmentNumber)
{
    Listing listed = co_await listing(std::move(apartmentNumber));
    co_return std::move(listed.records);
}

QCoro::Task<IncidentReportService::Listing> IncidentReportService::listing(QString apartmentNumber)
{
    Listing listed = co_await m_store->listing();
    // Only the records are narrowed. The refusals stay as the store gave them, so they can name
    // reports of other apartments.
    listed.records = forApartment(listed.records, apartmentNumber);
    co_return listed;
}

QCoro::Task<bool> IncidentReportService::save(IncidentReport report)
{
    const Saved saved = co_await saveReport(std::move(report));
    co_return saved.outcome == CloudOutcome::Shared;
}

QCoro::Task<IncidentReportService::Saved> IncidentReportService::saveReport(IncidentReport report)
{
    // The operation stays open until the refusal is read, so the reason belongs to this very save.
    StoreOperation op = co_await m_store->begin();
    // Copied now because the report is moved away before the lookup needs its identifier.
    const QString id = report.id;
    Saved saved;
    saved.outcome = co_await m_store->saveIn(op, std::move(report));
    if (saved.outcome == CloudOutcome::Parked)
        saved.refusal = op.parked().all().value(id);
    co_return saved;
}
