#include "core/incidents/incident_report_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/pending_queue.h"
#include "core/store/serial_write_lock.h"
#include "core/store/store_lock.h"
#include "core/store/stored_records.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace {

PendingQueue pendingWrites(const QString& key)
{
    return PendingQueue(key + IncidentReportService::PendingWritesSuffix,
                        QStringLiteral("The incident sync queue could not be saved on this computer."));
}

void putInPlace(QList<IncidentReport>& reports, QHash<QString, qsizetype>& index, IncidentReport report)
{
    const auto at = index.constFind(report.id);
    if (at != index.constEnd()) {
        reports[*at] = std::move(report);
        return;
    }
    index.insert(report.id, reports.size());
    reports.append(std::move(report));
}

bool cloudCanRun(const QString& organizationId)
{
    return SaasRuntime::cloudReady() && SaasRuntime::client() && !organizationId.isEmpty();
}

} // namespace

IncidentReportService::IncidentReportService(SupabaseIncidentRepository repository) : m_repository(repository)
{
}

QList<IncidentReport> IncidentReportService::decode(const QString& stored)
{
    return decodeStoredRecords<IncidentReport>(
        stored, QStringLiteral("The stored incident reports could not be read: "));
}

QString IncidentReportService::encode(const QList<IncidentReport>& reports)
{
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
    sortNewestFirst(result);
    return result;
}

QList<IncidentReport> IncidentReportService::readAt(const QString& key)
{
    return decode(Environment::current().prefs().stringOr(key));
}

void IncidentReportService::writeAt(const QString& key, const QList<IncidentReport>& reports)
{
    if (!Environment::current().prefs().setString(key, encode(reports)))
        throw AppError::generic(QStringLiteral("The incident reports could not be saved on this computer."));
}

QCoro::Task<bool> IncidentReportService::save(IncidentReport report)
{
    auto turn = co_await storeLock<IncidentReportService>().acquire();
    const QString key = co_await TenantScopedStorage::key(BaseKey);
    QList<IncidentReport> local = readAt(key);
    const auto same =
        std::find_if(local.begin(), local.end(), [&](const IncidentReport& r) { return r.id == report.id; });
    if (same != local.end())
        *same = report;
    else
        local.prepend(report);
    writeAt(key, local);

    const QString org = TenantScopedStorage::organizationOfKey(BaseKey, key);
    if (!cloudCanRun(org))
        co_return false;
    bool written = true;
    try {
        co_await m_repository.write(report, org);
    } catch (...) {
        written = false;
    }
    PendingQueue pending = pendingWrites(key);
    if (written)
        pending.remove(report.id);
    else
        pending.add(report.id);
    co_return written;
}

QCoro::Task<QList<IncidentReport>> IncidentReportService::all(QString apartmentNumber)
{
    auto turn = co_await storeLock<IncidentReportService>().acquire();
    const QString key = co_await TenantScopedStorage::key(BaseKey);
    const QList<IncidentReport> local = readAt(key);
    const QString org = TenantScopedStorage::organizationOfKey(BaseKey, key);
    if (!cloudCanRun(org))
        co_return forApartment(local, apartmentNumber);
    QList<IncidentReport> merged;
    try {
        merged = co_await sync(key, org, local);
    } catch (...) {
        co_return forApartment(local, apartmentNumber); // the queue keeps what the sync stored
    }
    co_return forApartment(merged, apartmentNumber);
}

QCoro::Task<QList<IncidentReport>> IncidentReportService::sync(QString key, QString organizationId,
                                                               QList<IncidentReport> local)
{
    PendingQueue pendingQueue = pendingWrites(key);
    QStringList pending = pendingQueue.ids();

    const QList<IncidentReport> first = co_await m_repository.readAll(organizationId);
    QSet<QString> inCloud;
    for (const IncidentReport& r : first)
        inCloud.insert(r.id);

    QHash<QString, qsizetype> localIndex;
    for (qsizetype i = 0; i < local.size(); ++i)
        localIndex.insert(local[i].id, i); // a later duplicate wins

    // What the cloud lacks goes up at every read: a failed save, or a row removed elsewhere.
    QSet<QString> tried;
    for (const IncidentReport& r : local) {
        if (inCloud.contains(r.id) || tried.contains(r.id))
            continue;
        tried.insert(r.id);
        const IncidentReport& latest = local[localIndex.value(r.id)];
        bool written = true;
        try {
            co_await m_repository.write(latest, organizationId);
        } catch (...) {
            written = false;
        }
        if (written)
            pending.removeAll(r.id);
        else if (!pending.contains(r.id))
            pending.append(r.id);
    }

    for (const QString& id : QStringList(pending)) {
        const auto found = localIndex.constFind(id);
        if (found == localIndex.constEnd()) {
            pending.removeAll(id);
            continue;
        }
        bool written = true;
        try {
            co_await m_repository.write(local[*found], organizationId);
        } catch (...) {
            written = false;
        }
        if (written)
            pending.removeAll(id);
    }
    pendingQueue.set(pending);

    const QList<IncidentReport> second = co_await m_repository.readAll(organizationId);
    QList<IncidentReport> merged;
    merged.reserve(second.size() + pending.size());
    QHash<QString, qsizetype> mergedIndex;
    for (const IncidentReport& r : second)
        putInPlace(merged, mergedIndex, r);
    for (const QString& id : pending)
        putInPlace(merged, mergedIndex, local[localIndex.value(id)]);
    sortNewestFirst(merged);
    writeAt(key, merged);
    co_return merged;
}
