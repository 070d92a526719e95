/*
 * Carries residents, apartments and their metadata between the local stores and
 * SupabaseDirectoryRepository. The methods that change residents begin a StoreOperation on the
 * resident store and read, queue and write through it, so one call keeps to one organization. A
 * changed resident is queued before its local write, or committed together with it. pushLocal()
 * and importCloudIntoLocal() both finish with pull() and then applySnapshot(), which begins
 * operations of its own. The single-record calls at the end go to the repository directly and
 * queue nothing, so their failures reach the caller at once.
 */
#include "core/directory/directory_sync_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/directory/apartment_order.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/directory/supabase_directory_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/store_log.h"

#include <QHash>

#include <algorithm>

DirectorySyncService::DirectorySyncService(DirectoryState& state) : m_state(&state) {}

DirectorySyncService::DirectorySyncService() : m_state(&DirectoryState::shared()) {}

// --- Pull ------------------------------------------------------------------------------------

QCoro::Task<std::optional<CloudDirectorySnapshot>> DirectorySyncService::pull(bool preserveLocalPhotos)
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    BackendClient* client = SaasRuntime::client();
    if (!client || !op.hasOrganization())
        co_return std::nullopt;
    // Stays empty when the flush throws, which is how the code below tells a failed flush from one
    // that returned an empty list.
    std::optional<QList<Resident>> flushed;
    try {
        flushed = co_await store.flushIn(op);
    } catch (...) {
        // Still waiting: the snapshot below keeps them, and a later pull tries again.
        qCInfo(lcStore).noquote() << "Residents still wait for the cloud:" << currentErrorText();
    }
    // The list the flush returns serves as the local side; the store is read only when there is
    // none. It is used twice below: to lend photos to the snapshot and to supply the residents
    // kept over the cloud's copy.
    QList<Resident> local;
    if (flushed)
        local = std::move(*flushed);
    else
        local = co_await store.local(op);
    const SupabaseDirectoryRepository cloud(*client, op.organization());
    CloudDirectorySnapshot snapshot = co_await cloud.readSnapshot(local, preserveLocalPhotos);
    snapshot.residents = store.overCloud(op, std::move(snapshot.residents), local);
    co_return snapshot;
}

QCoro::Task<void> DirectorySyncService::applySnapshot(CloudDirectorySnapshot snapshot,
                                                      bool keepResidentsWhenEmpty)
{
    // The three writes below are separate steps. If one throws, the earlier ones stay in place,
    // and each checks anew that the application still works in this organization, so a switch in
    // between stops the remaining ones.
    const QString org = snapshot.organizationId;
    // With no pulled residents and the flag false, the local residents stay untouched while the
    // extra apartments and side maps are still replaced.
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
    // After hasData(), an empty resident list means the cloud has apartments only. Passing true
    // then empties the local list as well, except for the residents overCloud() keeps.
    co_await applySnapshot(*snapshot, true);
}

// --- Push ------------------------------------------------------------------------------------

QCoro::Task<QMap<QString, QString>> DirectorySyncService::pushLocal()
{
    // Filled inside the block and returned after it. The block ends the store operation before
    // pull() begins another on the same store.
    QMap<QString, QString> refused;
    {
        ResidentDirectoryService directory(*m_state);
        ResidentDirectoryService::Store& store = directory.store();
        StoreOperation op = co_await store.begin();
        const AppError notConnected = AppError::state(SupabaseDirectoryRepository::NotConnected);
        // The returned client is not needed here; the call is made for the error it raises without
        // one. A missing organization gives the same error.
        CloudTenancy::clientOr(notConnected);
        if (!op.hasOrganization())
            throw notConnected;
        QList<Resident> local = co_await store.local(op);
        const ResidentDirectoryService::Store::SharedMany pushed =
            co_await directory.uploadIn(op, std::move(local), true);
        // Rethrown before the pull, so the local directory is not replaced after a push that
        // failed. Parked residents are no failure: they go back to the caller with their reasons.
        if (pushed.failure)
            std::rethrow_exception(pushed.failure);
        refused = pushed.parked;
    }
    // No snapshot, as when the organization was left meanwhile, still ends normally with the
    // refused residents. Passing false to applySnapshot() keeps an empty answer from clearing the
    // local residents.
    const std::optional<CloudDirectorySnapshot> snapshot = co_await pull(false);
    if (snapshot)
        co_await applySnapshot(*snapshot, false);
    co_return refused;
}

// --- Residents waiting for the cloud ---------------------------------------------------------

QCoro::Task<void> DirectorySyncService::markPending(QStringList residentIds)
{
    ResidentDirectoryService directory(*m_state);
    StoreOperation op = co_await directory.store().begin();
    directory.store().markWaiting(op, residentIds);
}

QCoro::Task<QStringList>
DirectorySyncService::saveForCloud(std::function<QList<Resident>(QList<Resident>)> change, QStringList saved)
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    const QList<Resident> current = co_await store.local(op);
    // The change works on its own copy, so current still holds the old records for the comparison
    // below.
    QList<Resident> next = change(current);
    QStringList marked;
    // Outside the cloud the list of marks stays empty and only the local write takes effect.
    // Residents the change removed are not marked either, since changedIds() walks the new list.
    if (op.cloud()) {
        marked = changedIds(current, next);
        // Adds the explicitly saved ids without repeats: changed A and B with saved B and C mark
        // A, B and C.
        for (const QString& id : std::as_const(saved)) {
            if (!marked.contains(id))
                marked.append(id);
        }
    }
    // Queued before the list is written: a write cut short leaves a queued id with nothing new
    // to send, never a change that no read replays.
    store.markWaiting(op, marked);
    co_await store.writeLocal(op, std::move(next));
    co_return marked;
}

QCoro::Task<QList<Resident>> DirectorySyncService::importResidents(QList<Resident> imported)
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    const QList<Resident> current = co_await store.local(op);
    // The sheet's residents are looked up by the stored list's index, not by a walk of the directory.
    ResidentSpreadsheetImport::Merge merge = ResidentSpreadsheetImport::mergeChanges(
        current, imported, [&](const QString& id) { return store.indexInLocal(op, id); });
    QList<Resident> changed;
    QStringList marked;
    changed.reserve(merge.replaced.size() + merge.appended.size());
    for (auto& [at, resident] : merge.replaced) {
        // A row equal to the stored one is neither written nor queued, so importing the same sheet
        // twice sends nothing the second time if the merge yields equal records.
        if (resident == current[at])
            continue;
        marked.append(resident.id);
        changed.append(std::move(resident));
    }
    for (Resident& resident : merge.appended) {
        marked.append(resident.id);
        changed.append(std::move(resident));
    }
    if (!changed.isEmpty()) {
        // Queue marks and rows are committed as one group; a commit that fails is reported as
        // Unwritable instead of returning a list that was not stored.
        PreferencesStore::WriteGroup group(storePreferences());
        store.markWaiting(op, marked);
        co_await store.putManyLocal(op, std::move(changed),
                                    ResidentDirectoryService::Store::Hooks::NewRecords::Last);
        if (!group.commit())
            throw AppError::generic(ResidentDirectoryService::Unwritable);
    }
    // Read again because current is the list from before the rows were put.
    co_return co_await store.local(op);
}

QCoro::Task<void> DirectorySyncService::saveResident(Resident resident)
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    // Looked up before anything is queued, so an unknown id leaves no mark behind.
    const std::optional<Resident> stored = co_await store.findLocal(op, resident.id);
    if (!stored)
        throw AppError::generic(ResidentDirectoryService::NotFound);
    // The row and its mark are one durable write: no saved resident that no read replays.
    PreferencesStore::WriteGroup group(storePreferences());
    QStringList ids;
    // The id is copied before the resident is moved into putLocal().
    ids.append(resident.id);
    store.markWaiting(op, ids);
    co_await store.putLocal(op, std::move(resident));
    if (!group.commit())
        throw AppError::generic(ResidentDirectoryService::Unwritable);
}

QStringList DirectorySyncService::changedIds(const QList<Resident>& before, const QList<Resident>& after)
{
    // Points into before, which must outlive the call's loop; the hash spares a search through the
    // old list for each resident. If an id occurs twice there, the later record counts.
    QHash<QString, const Resident*> old;
    for (const Resident& r : before)
        old.insert(r.id, &r);
    QStringList ids;
    for (const Resident& r : after) {
        const Resident* was = old.value(r.id);
        // value() gives a null pointer for an unknown id, which means a new resident. From A and B
        // to a changed A, the same B and a new C, the result is A and C.
        if (!was || !(*was == r))
            ids.append(r.id);
    }
    return ids;
}

QCoro::Task<bool> DirectorySyncService::isPending(QString residentId)
{
    const QStringList pending = co_await pendingResidentIds();
    co_return pending.contains(residentId);
}

QCoro::Task<QStringList> DirectorySyncService::pendingResidentIds()
{
    const TenantScopedStorage::Scope where = co_await ResidentDirectoryService::bookkeeping().scope();
    // Signed in without an organization, the empty id makes pendingResidentIdsOf() return nothing,
    // even if residents wait for the user's next organization.
    co_return where.cloud ? pendingResidentIdsOf(where.organizationId.value_or(QString())) : QStringList();
}

QCoro::Task<QMap<QString, QString>> DirectorySyncService::parkedResidents()
{
    const TenantScopedStorage::Scope where = co_await ResidentDirectoryService::bookkeeping().scope();
    co_return where.cloud ? parkedResidentsOf(where.organizationId.value_or(QString()))
                          : QMap<QString, QString>();
}

QStringList DirectorySyncService::pendingResidentIdsOf(const QString& organizationId)
{
    // Without this, directoryKeyOf() would turn the empty id into the local key and the local
    // mode's queue would be read.
    if (organizationId.isEmpty())
        return {};
    return ResidentDirectoryService::bookkeeping()
        .writes(directoryKeyOf(ResidentDirectoryService::BaseKey, organizationId))
        .ids();
}

QMap<QString, QString> DirectorySyncService::parkedResidentsOf(const QString& organizationId)
{
    if (organizationId.isEmpty())
        return {};
    return ResidentDirectoryService::bookkeeping()
        .parked(directoryKeyOf(ResidentDirectoryService::BaseKey, organizationId))
        .all();
}

QList<Resident> DirectorySyncService::withPendingResidents(QList<Resident> pulled,
                                                           const QList<Resident>& local,
                                                           const QStringList& pendingIds)
{
    return ResidentDirectoryService().store().keepOver(std::move(pulled), pendingIds, local);
}

QCoro::Task<void> DirectorySyncService::replaceLocalResidents(QString organizationId, QList<Resident> pulled)
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    // Nothing once the application works elsewhere: the pull belongs to where it began.
    if (op.organization() != organizationId || !TenantScopedStorage::stillWorksIn(organizationId))
        co_return;
    // Read inside the write's turn: a resident saved and queued while the pull ran is kept.
    const QList<Resident> local = co_await store.local(op);
    // With waiting A in the local list and A and B pulled, the result has the local A and the
    // pulled B. The local mode takes the pulled list whole.
    QList<Resident> kept =
        organizationId.isEmpty() ? std::move(pulled) : store.overCloud(op, std::move(pulled), local);
    co_await store.writeLocal(op, std::move(kept));
}

QCoro::Task<bool> DirectorySyncService::retryPending()
{
    ResidentDirectoryService directory(*m_state);
    ResidentDirectoryService::Store& store = directory.store();
    StoreOperation op = co_await store.begin();
    if (!op.hasOrganization())
        co_return true;
    // Without a client nothing is sent, but the answer still reflects the queue: true only if it
    // is already empty. An error from the flush passes to the caller.
    if (SaasRuntime::client())
        co_await store.flushIn(op);
    // Parked residents have left the queue, so true does not mean that the cloud accepted every
    // one.
    co_return op.writes().isEmpty();
}

// --- Single records --------------------------------------------------------------------------

QCoro::Task<void> DirectorySyncService::createApartment(QString apartmentNumber, QString unitType,
                                                        std::optional<qint64> squareFootage)
{
    const QString number = apartmentNumber.trimmed();
    // The type must match one of the seven exactly, as normalizeType() is not applied. A missing
    // footage is accepted, while 0 is refused.
    if (number.isEmpty() || !ApartmentTypeService::unitTypes().contains(unitType) ||
        (squareFootage && *squareFootage <= 0))
        throw AppError::generic(QStringLiteral("Enter a valid apartment number, type and size."));
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        throw AppError::state(SupabaseDirectoryRepository::NotConnected);
    QString buildingId = co_await cloud->buildingId();
    // The property settings are loaded only when a building has to be made. ensureBuilding() may
    // give none, so the id is tested once more before the insert.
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
    // The number is passed on untrimmed, unlike in createApartment(), so "12 " does not match an
    // apartment stored as "12".
    co_await cloud->updateApartmentMetadata(settings, apartmentNumber, unitType, squareFootage);
}

QCoro::Task<void> DirectorySyncService::saveCompanySettings(PropertySettings settings)
{
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return;
    co_await cloud->saveCompanySettings(settings);
    // Emptied only once the save has succeeded; otherwise a read within the cache's 30 seconds
    // could still return the settings from before it.
    m_state->settingsCache.clear();
}

QCoro::Task<std::optional<QString>> DirectorySyncService::downloadResidentPhoto(QString objectPath)
{
    std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        co_return std::nullopt;
    co_return co_await cloud->downloadResidentPhoto(objectPath);
}
