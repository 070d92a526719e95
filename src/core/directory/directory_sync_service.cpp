#include "core/directory/directory_sync_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/directory/apartment_order.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/supabase_directory_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "core/store/parked_records.h"
#include "core/store/pending_queue.h"
#include "platform/backend/backend_error.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString PendingSuffix = QStringLiteral(".pending_writes.v1");
const QString ParkedSuffix = QStringLiteral(".parked.v1");

// The residents waiting for the cloud. Older versions stored the ids as JSON text under the
// same key; the queue reads that form too.
PendingQueue pendingResidentsAt(const QString& organizationId)
{
    return PendingQueue(ResidentDirectoryService::BaseKey + QStringLiteral(".org.") + organizationId +
                            PendingSuffix,
                        QStringLiteral("The residents waiting for the cloud could not be saved."));
}

ParkedRecords parkedResidentsAt(const QString& organizationId)
{
    return ParkedRecords(
        ResidentDirectoryService::BaseKey + QStringLiteral(".org.") + organizationId + ParkedSuffix,
        QStringLiteral("The residents the cloud refused could not be noted on this computer."));
}

// The residents a pull keeps over the cloud's copy: those pending and those parked.
QStringList keptOverCloud(const QString& organizationId)
{
    QStringList ids = pendingResidentsAt(organizationId).ids();
    for (const QString& id : parkedResidentsAt(organizationId).all().keys()) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Whether a failed push is answered by a pause: the server answered (so what came before the
// failure was written, and the organization's watches heard it), or this program refused.
bool failureWasAnswered(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& error) {
        return !error.isNetworkFailure() && error.status != 0;
    } catch (...) {
        return true;
    }
}

} // namespace

DirectorySyncService::DirectorySyncService(DirectoryState& state) : m_state(&state) {}

DirectorySyncService::DirectorySyncService() : m_state(&DirectoryState::shared()) {}

// --- Pull ------------------------------------------------------------------------------------

QCoro::Task<std::optional<CloudDirectorySnapshot>> DirectorySyncService::pull(bool preserveLocalPhotos)
{
    const std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return std::nullopt;
    const QString org = cloud->organizationId();
    const auto pause = m_state->pushPauses.constFind(org);
    const bool paused = pause != m_state->pushPauses.constEnd() && !pause->hasExpired();
    if (!paused && !m_state->pushesRunning.contains(org) && !pendingResidentsAt(org).isEmpty()) {
        m_state->pushesRunning.insert(org);
        std::exception_ptr failure;
        try {
            co_await retryPendingIn(*cloud);
        } catch (...) {
            // Still pending: the snapshot below keeps them, and a later pull tries again.
            failure = std::current_exception();
        }
        m_state->pushesRunning.remove(org);
        if (failure && failureWasAnswered(failure))
            m_state->pushPauses.insert(org, QDeadlineTimer(RetryPauseMs));
    }
    CloudDirectorySnapshot snapshot =
        co_await cloud->readSnapshot(ResidentDirectoryService::savedOf(org), preserveLocalPhotos);
    snapshot.residents = withPendingResidents(std::move(snapshot.residents),
                                              ResidentDirectoryService::savedOf(org), keptOverCloud(org));
    co_return snapshot;
}

QCoro::Task<void> DirectorySyncService::applySnapshot(CloudDirectorySnapshot snapshot,
                                                      bool keepResidentsWhenEmpty)
{
    const QString org = snapshot.organizationId;
    if (!snapshot.residents.isEmpty() || keepResidentsWhenEmpty)
        co_await replaceLocalResidents(org, snapshot.residents);
    co_await BuildingService().saveExtraApartmentsOf(org, snapshot.apartmentsWithoutResidents());
    co_await ApartmentTypeService().replaceWithCloudMetadata(org, snapshot.squareFootages,
                                                             snapshot.apartmentTypes);
}

QCoro::Task<void> DirectorySyncService::importCloudIntoLocal()
{
    const std::optional<CloudDirectorySnapshot> snapshot = co_await pull(true);
    if (!snapshot || !snapshot->hasData())
        throw AppError::state(NoCloudData);
    co_await applySnapshot(*snapshot, true);
}

// --- Push ------------------------------------------------------------------------------------

QCoro::Task<QMap<QString, QString>> DirectorySyncService::pushLocal()
{
    const std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        throw AppError::state(SupabaseDirectoryRepository::NotConnected);
    const QMap<QString, QString> refused =
        co_await pushResidents(*cloud, ResidentDirectoryService::savedOf(cloud->organizationId()), true);
    const std::optional<CloudDirectorySnapshot> snapshot = co_await pull(false);
    if (snapshot)
        co_await applySnapshot(*snapshot, false);
    co_return refused;
}

QCoro::Task<QMap<QString, QString>> DirectorySyncService::pushResidents(SupabaseDirectoryRepository cloud,
                                                                        QList<Resident> residents,
                                                                        bool allApartments)
{
    const PropertySettings settings = co_await PropertySettingsService(*m_state).load();
    const QString org = cloud.organizationId();

    // Apartments: every number of the local directory, or only those of these residents.
    SupabaseDirectoryRepository::LocalApartments local;
    local.residents = ResidentDirectoryService::savedOf(org);
    QStringList numbers;
    if (allApartments) {
        for (const Resident& r : std::as_const(local.residents))
            numbers.append(r.apartmentNumber);
        numbers += BuildingService::extraApartmentsOf(org);
    } else {
        for (const Resident& r : std::as_const(residents))
            numbers.append(r.apartmentNumber);
    }
    numbers.removeDuplicates();
    std::stable_sort(numbers.begin(), numbers.end(), apartmentLess);
    local.numbers = numbers;
    local.unitTypes = ApartmentTypeService::typesOf(org);
    local.squareFootages = ApartmentTypeService::squareFootagesOf(org);

    const SupabaseDirectoryRepository::PushResult pushed =
        co_await cloud.pushResidents(settings, residents, local);

    // Written residents stop being pending and parked, refused ones leave the pending list for
    // the parked: each unless the local copy changed since it was read (that version is
    // pending on its own).
    QHash<QString, Resident> current;
    for (const Resident& r : ResidentDirectoryService::savedOf(org))
        current.insert(r.id, r);
    const auto unchanged = [&](const Resident& r) {
        const auto stored = current.constFind(r.id);
        return stored == current.constEnd() || *stored == r;
    };
    PendingQueue queue = pendingResidentsAt(org);
    QStringList pending = queue.ids();
    const qsizetype pendingBefore = pending.size();
    ParkedRecords parked = parkedResidentsAt(org);
    const QMap<QString, QString> parkedBefore = parked.all();
    QMap<QString, QString> refused;
    for (const Resident& r : pushed.written) {
        if (unchanged(r)) {
            pending.removeAll(r.id);
            if (parkedBefore.contains(r.id))
                parked.release(r.id);
        }
    }
    for (const SupabaseDirectoryRepository::Refusal& refusal : pushed.refused) {
        refused.insert(refusal.resident.id, refusal.reason);
        if (unchanged(refusal.resident)) {
            pending.removeAll(refusal.resident.id);
            parked.park(refusal.resident.id, refusal.reason);
        }
    }
    if (pending.size() != pendingBefore)
        queue.set(pending);
    co_return refused;
}

// --- Pending residents -----------------------------------------------------------------------

QCoro::Task<QString> DirectorySyncService::activeOrganization() const
{
    // Per organization only: the local mode's directory has no cloud to wait for.
    if (!SaasRuntime::cloudReady())
        co_return QString();
    const std::optional<QString> organization =
        co_await AppContext::current().tenantSession().activeOrganizationId();
    co_return organization ? *organization : QString();
}

QCoro::Task<void> DirectorySyncService::markPending(QStringList residentIds)
{
    const QString org = co_await activeOrganization();
    if (org.isEmpty())
        co_return;
    PendingQueue queue = pendingResidentsAt(org);
    QStringList ids = queue.ids();
    ParkedRecords parked = parkedResidentsAt(org);
    for (const QString& id : residentIds) {
        if (!id.isEmpty())
            ids.append(id);
        parked.release(id); // saved again: it tries the cloud again
    }
    queue.set(ids);
    // A save is worth a push at once.
    m_state->pushPauses.remove(org);
}

QCoro::Task<QStringList>
DirectorySyncService::saveForCloud(std::function<QList<Resident>(QList<Resident>)> change, QStringList saved)
{
    const TenantScopedStorage::Scope where =
        co_await TenantScopedStorage::scope(ResidentDirectoryService::BaseKey);
    // Without a ready cloud there is no organization: the local list, nothing marked.
    const QString org = where.organizationId.value_or(QString());
    QStringList marked;
    const std::function<QList<Resident>(QList<Resident>)> saveAndMark = [&](QList<Resident> current) {
        QList<Resident> next = change(current);
        if (!org.isEmpty()) {
            // Marked in the write's own step: no pull sees the new list without the marks.
            marked = changedIds(current, next);
            for (const QString& id : std::as_const(saved)) {
                if (!marked.contains(id))
                    marked.append(id);
            }
            if (marked.isEmpty())
                return next;
            PendingQueue queue = pendingResidentsAt(org);
            QStringList pending = queue.ids();
            ParkedRecords parked = parkedResidentsAt(org);
            for (const QString& id : std::as_const(marked)) {
                if (!id.isEmpty())
                    pending.append(id);
                parked.release(id); // saved again: it tries the cloud again
            }
            queue.set(pending);
        }
        return next;
    };
    const bool written = co_await ResidentDirectoryService().modifyOf(org, saveAndMark);
    if (!written)
        throw AppError::generic(QStringLiteral("The resident directory could not be saved."));
    if (!marked.isEmpty())
        m_state->pushPauses.remove(org); // a save is worth a push at once
    co_return marked;
}

QStringList DirectorySyncService::changedIds(const QList<Resident>& before, const QList<Resident>& after)
{
    QHash<QString, const Resident*> old;
    for (const Resident& r : before)
        old.insert(r.id, &r);
    QStringList ids;
    for (const Resident& r : after) {
        const Resident* was = old.value(r.id);
        if (!was || !(*was == r))
            ids.append(r.id);
    }
    return ids;
}

QCoro::Task<bool> DirectorySyncService::isPending(QString residentId)
{
    const QString org = co_await activeOrganization();
    co_return !org.isEmpty() && pendingResidentsAt(org).contains(residentId);
}

QCoro::Task<QStringList> DirectorySyncService::pendingResidentIds()
{
    const QString org = co_await activeOrganization();
    co_return pendingResidentIdsOf(org);
}

QCoro::Task<QMap<QString, QString>> DirectorySyncService::parkedResidents()
{
    const QString org = co_await activeOrganization();
    co_return parkedResidentsOf(org);
}

QStringList DirectorySyncService::pendingResidentIdsOf(const QString& organizationId)
{
    return organizationId.isEmpty() ? QStringList() : pendingResidentsAt(organizationId).ids();
}

QMap<QString, QString> DirectorySyncService::parkedResidentsOf(const QString& organizationId)
{
    return organizationId.isEmpty() ? QMap<QString, QString>() : parkedResidentsAt(organizationId).all();
}

QList<Resident> DirectorySyncService::withPendingResidents(QList<Resident> pulled,
                                                           const QList<Resident>& local,
                                                           const QStringList& pendingIds)
{
    if (pendingIds.isEmpty())
        return pulled;
    const QSet<QString> pending(pendingIds.begin(), pendingIds.end());
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < pulled.size(); ++i)
        position.insert(pulled[i].id, i);
    for (const Resident& r : local) {
        if (!pending.contains(r.id))
            continue;
        const auto at = position.constFind(r.id);
        if (at != position.constEnd()) {
            pulled[*at] = r;
        } else {
            position.insert(r.id, pulled.size());
            pulled.append(r);
        }
    }
    return pulled;
}

QCoro::Task<void> DirectorySyncService::replaceLocalResidents(QString organizationId, QList<Resident> pulled)
{
    const std::function<QList<Resident>(QList<Resident>)> keepWaiting = [&](QList<Resident> current) {
        // Read inside the write's turn: a resident saved and marked while the pull ran is kept.
        return withPendingResidents(pulled, current,
                                    organizationId.isEmpty() ? QStringList() : keptOverCloud(organizationId));
    };
    co_await ResidentDirectoryService().modifyOf(organizationId, keepWaiting);
}

QCoro::Task<bool> DirectorySyncService::retryPending()
{
    const std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return (co_await pendingResidentIds()).isEmpty();
    co_return co_await retryPendingIn(*cloud);
}

QCoro::Task<bool> DirectorySyncService::retryPendingIn(SupabaseDirectoryRepository cloud)
{
    const QString org = cloud.organizationId();
    PendingQueue queue = pendingResidentsAt(org);
    const QStringList ids = queue.ids();
    if (ids.isEmpty())
        co_return true;
    const QSet<QString> waitingIds(ids.begin(), ids.end());
    QList<Resident> waiting;
    QSet<QString> present;
    for (const Resident& r : ResidentDirectoryService::savedOf(org)) {
        present.insert(r.id);
        if (waitingIds.contains(r.id))
            waiting.append(r);
    }
    // Identifiers no longer in the local list have nothing left to push.
    QStringList left = ids;
    left.erase(
        std::remove_if(left.begin(), left.end(), [&](const QString& id) { return !present.contains(id); }),
        left.end());
    if (left.size() != ids.size())
        queue.set(left);
    if (!waiting.isEmpty())
        co_await pushResidents(cloud, waiting, false);
    co_return queue.isEmpty();
}

// --- Single records --------------------------------------------------------------------------

QCoro::Task<void> DirectorySyncService::createApartment(QString apartmentNumber, QString unitType,
                                                        std::optional<qint64> squareFootage)
{
    const QString number = apartmentNumber.trimmed();
    if (number.isEmpty() || !ApartmentTypeService::unitTypes().contains(unitType) ||
        (squareFootage && *squareFootage <= 0))
        throw AppError::generic(QStringLiteral("Enter a valid apartment number, type and size."));
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        throw AppError::state(SupabaseDirectoryRepository::NotConnected);
    QString buildingId = co_await cloud->buildingId();
    if (buildingId.isEmpty()) {
        const PropertySettings settings = co_await PropertySettingsService(*m_state).load();
        const auto building = co_await cloud->ensureBuilding(settings);
        if (building)
            buildingId = jsonText(building->value(QStringLiteral("id")));
    }
    if (buildingId.isEmpty())
        throw AppError::state(SupabaseDirectoryRepository::NoBuilding);
    co_await cloud->insertApartment(buildingId, number, unitType, squareFootage);
}

QCoro::Task<void> DirectorySyncService::updateApartmentMetadata(QString apartmentNumber, QString unitType,
                                                                std::optional<qint64> squareFootage)
{
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return;
    const PropertySettings settings = co_await PropertySettingsService(*m_state).load();
    co_await cloud->updateApartmentMetadata(settings, apartmentNumber, unitType, squareFootage);
}

QCoro::Task<void> DirectorySyncService::saveCompanySettings(PropertySettings settings)
{
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return;
    co_await cloud->saveCompanySettings(settings);
    m_state->settingsCache.clear();
}

QCoro::Task<std::optional<QString>> DirectorySyncService::downloadResidentPhoto(QString objectPath)
{
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return std::nullopt;
    co_return co_await cloud->downloadResidentPhoto(objectPath);
}
