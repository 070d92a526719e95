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
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

const QString PendingSuffix = QStringLiteral(".pending_writes.v1");

QStringList readIdList(const QString& key)
{
    QStringList ids;
    const QJsonDocument doc = QJsonDocument::fromJson(Environment::current().prefs().stringOr(key).toUtf8());
    for (const QJsonValue& v : doc.array()) {
        const QString id = jsonText(v);
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void writeIdList(const QString& key, const QStringList& ids)
{
    PreferencesStore& prefs = Environment::current().prefs();
    const bool written =
        ids.isEmpty()
            ? prefs.remove(key)
            : prefs.setString(
                  key, QString::fromUtf8(
                           QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
    if (!written)
        throw AppError::generic(QStringLiteral("The residents waiting for the cloud could not be saved."));
}

QString pendingKeyFor(const QString& organizationId)
{
    return ResidentDirectoryService::BaseKey + QStringLiteral(".org.") + organizationId + PendingSuffix;
}

// The organization's local directory, read under the key the directory store uses for it: an
// operation keeps to the organization it started with.
QList<Resident> localResidentsOf(const QString& organizationId)
{
    return ResidentDirectoryService::decode(Environment::current().prefs().stringOr(
        ResidentDirectoryService::BaseKey + QStringLiteral(".org.") + organizationId));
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
    if (!readIdList(pendingKeyFor(org)).isEmpty()) {
        try {
            co_await retryPendingIn(*cloud);
        } catch (...) {
            // Still pending: the snapshot below keeps them, and the next pull tries again.
        }
    }
    CloudDirectorySnapshot snapshot =
        co_await cloud->readSnapshot(localResidentsOf(org), preserveLocalPhotos);
    const QStringList pending = readIdList(pendingKeyFor(org));
    snapshot.residents = withPendingResidents(std::move(snapshot.residents), localResidentsOf(org), pending);
    co_return snapshot;
}

QCoro::Task<void> DirectorySyncService::applySnapshot(CloudDirectorySnapshot snapshot,
                                                      bool keepResidentsWhenEmpty)
{
    if (!snapshot.residents.isEmpty() || keepResidentsWhenEmpty)
        co_await replaceLocalResidents(snapshot.residents);
    co_await BuildingService(*m_state).saveExtraApartments(snapshot.apartmentsWithoutResidents());
    co_await ApartmentTypeService(*m_state).replaceWithCloudMetadata(snapshot.squareFootages,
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

QCoro::Task<void> DirectorySyncService::pushLocal()
{
    const std::optional<SupabaseDirectoryRepository> cloud = co_await SupabaseDirectoryRepository::open();
    if (!cloud)
        throw AppError::state(SupabaseDirectoryRepository::NotConnected);
    co_await pushResidents(*cloud, localResidentsOf(cloud->organizationId()), true);
    const std::optional<CloudDirectorySnapshot> snapshot = co_await pull(false);
    if (snapshot)
        co_await applySnapshot(*snapshot, false);
}

QCoro::Task<void> DirectorySyncService::pushResidents(SupabaseDirectoryRepository cloud,
                                                      QList<Resident> residents, bool allApartments)
{
    const PropertySettings settings = co_await PropertySettingsService(*m_state).load();
    const QString org = cloud.organizationId();

    // Apartments: every number of the local directory, or only those of these residents.
    SupabaseDirectoryRepository::LocalApartments local;
    local.residents = localResidentsOf(org);
    if (allApartments) {
        local.numbers = co_await BuildingService(*m_state).allApartmentNumbers(local.residents);
    } else {
        for (const Resident& r : std::as_const(residents)) {
            if (!local.numbers.contains(r.apartmentNumber))
                local.numbers.append(r.apartmentNumber);
        }
        std::sort(local.numbers.begin(), local.numbers.end(), apartmentLess);
    }
    ApartmentTypeService types(*m_state);
    local.unitTypes = co_await types.load();
    local.squareFootages = co_await types.loadSquareFootages();

    const QList<Resident> written = co_await cloud.pushResidents(settings, residents, local);

    // Written residents stop being pending, unless the local copy changed since it was read.
    const QString key = pendingKeyFor(org);
    QStringList pending = readIdList(key);
    if (pending.isEmpty())
        co_return;
    QHash<QString, Resident> current;
    for (const Resident& r : localResidentsOf(org))
        current.insert(r.id, r);
    for (const Resident& r : written) {
        const auto stored = current.constFind(r.id);
        if (stored == current.constEnd() || *stored == r)
            pending.removeAll(r.id);
    }
    writeIdList(key, pending);
}

// --- Pending residents -----------------------------------------------------------------------

QCoro::Task<QString> DirectorySyncService::pendingKey() const
{
    // Per organization only: the local mode's directory has no cloud to wait for.
    if (!SaasRuntime::cloudReady())
        co_return QString();
    const std::optional<QString> organization =
        co_await AppContext::current().tenantSession().activeOrganizationId();
    if (!organization || organization->isEmpty())
        co_return QString();
    co_return pendingKeyFor(*organization);
}

QCoro::Task<void> DirectorySyncService::markPending(QStringList residentIds)
{
    const QString key = co_await pendingKey();
    if (key.isEmpty())
        co_return;
    QStringList ids = readIdList(key);
    for (const QString& id : residentIds) {
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    writeIdList(key, ids);
}

QCoro::Task<bool> DirectorySyncService::isPending(QString residentId)
{
    const QString key = co_await pendingKey();
    co_return !key.isEmpty() && readIdList(key).contains(residentId);
}

QCoro::Task<QStringList> DirectorySyncService::pendingResidentIds()
{
    const QString key = co_await pendingKey();
    co_return key.isEmpty() ? QStringList() : readIdList(key);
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

QCoro::Task<void> DirectorySyncService::replaceLocalResidents(QList<Resident> pulled)
{
    const QString key = co_await pendingKey();
    co_await ResidentDirectoryService(*m_state).modify([&](QList<Resident> current) {
        // Read inside the write's turn: a resident saved and marked while the pull ran is kept.
        return withPendingResidents(pulled, current, key.isEmpty() ? QStringList() : readIdList(key));
    });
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
    const QString key = pendingKeyFor(cloud.organizationId());
    const QStringList ids = readIdList(key);
    if (ids.isEmpty())
        co_return true;
    const QSet<QString> waitingIds(ids.begin(), ids.end());
    QList<Resident> waiting;
    QSet<QString> present;
    for (const Resident& r : localResidentsOf(cloud.organizationId())) {
        present.insert(r.id);
        if (waitingIds.contains(r.id))
            waiting.append(r);
    }
    // Identifiers no longer in the local list have nothing left to push.
    QStringList left = readIdList(key);
    left.erase(
        std::remove_if(left.begin(), left.end(), [&](const QString& id) { return !present.contains(id); }),
        left.end());
    writeIdList(key, left);
    if (!waiting.isEmpty())
        co_await pushResidents(cloud, waiting, false);
    co_return readIdList(key).isEmpty();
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
