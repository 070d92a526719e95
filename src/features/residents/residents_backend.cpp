/*
 * Gives the resident screens plain coroutine functions over the directory services and the file
 * picker. Calls into the cloud directory build a short-lived DirectorySyncService, move their
 * arguments into it and hand back its answer; pull() and pendingIds() also reshape id lists into
 * sets for quick lookup. Nothing is kept here between calls. pickImage() goes to the platform's
 * file picker instead and reads the chosen file under a size limit.
 */
#include "features/residents/residents_backend.h"

#include "core/app_error.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <algorithm>

namespace ResidentsBackend {

namespace {
// A photo larger than this is refused before it is read.
constexpr qint64 MaxPhotoBytes = 20LL * 1024 * 1024;
} // namespace

QCoro::Task<std::optional<Snapshot>> pull(bool preserveLocalPhotos)
{
    // The temporary service lives until the end of the full expression, so it outlasts the
    // suspension of the task awaited on it.
    const auto snapshot = co_await DirectorySyncService().pull(preserveLocalPhotos);
    if (!snapshot)
        co_return std::nullopt;
    Snapshot pulled;
    pulled.organizationId = snapshot->organizationId;
    pulled.buildingName = snapshot->buildingName;
    pulled.residents = snapshot->residents;
    pulled.apartmentCount = int(snapshot->apartments.size());
    // Pending and refused ids are read after the pull, and for the organization the snapshot
    // names, so they belong to the residents copied above.
    const QStringList pending = DirectorySyncService::pendingResidentIdsOf(snapshot->organizationId);
    pulled.pending = QSet<QString>(pending.begin(), pending.end());
    pulled.refused = DirectorySyncService::parkedResidentsOf(snapshot->organizationId);
    co_return pulled;
}

QCoro::Task<void> storePulledResidents(QString organizationId, QList<Resident> residents)
{
    co_await DirectorySyncService().replaceLocalResidents(std::move(organizationId), std::move(residents));
}

QCoro::Task<QMap<QString, QString>> pushLocal()
{
    co_return co_await DirectorySyncService().pushLocal();
}

QCoro::Task<void> importCloudIntoLocal()
{
    co_await DirectorySyncService().importCloudIntoLocal();
}

QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString path)
{
    co_return co_await DirectorySyncService().downloadResidentPhoto(std::move(path));
}

QCoro::Task<QStringList> saveForCloud(std::function<QList<Resident>(QList<Resident>)> change,
                                      QStringList saved)
{
    co_return co_await DirectorySyncService().saveForCloud(std::move(change), std::move(saved));
}

QCoro::Task<QList<Resident>> importResidents(QList<Resident> imported)
{
    co_return co_await DirectorySyncService().importResidents(std::move(imported));
}

QCoro::Task<void> saveResident(Resident resident)
{
    co_await DirectorySyncService().saveResident(std::move(resident));
}

QCoro::Task<void> markPending(QStringList residentIds)
{
    co_await DirectorySyncService().markPending(std::move(residentIds));
}

QCoro::Task<QSet<QString>> pendingIds()
{
    // The list gets a name because begin() and end() must come from one and the same list.
    const QStringList ids = co_await DirectorySyncService().pendingResidentIds();
    co_return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<QMap<QString, QString>> refusedResidents()
{
    co_return co_await DirectorySyncService().parkedResidents();
}

QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel()
{
    co_return co_await ResidentDirectoryService().pickAndImportExcel();
}

QCoro::Task<std::optional<QByteArray>> pickImage()
{
    OpenFileRequest request;
    const AppStrings strings = stringsOf();
    request.title = strings.residentPhotoPickTitle();
    request.nameFilters = {strings.piPickPhotosFilter()};
    request.startIn = OpenFileRequest::Start::Pictures;
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // No path and an empty path both count as no choice.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QByteArray bytes = co_await readFileInBackground(*path, MaxPhotoBytes);
    // Empty bytes become none, so a caller that gets a value has at least one byte to work with.
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return bytes;
}

} // namespace ResidentsBackend
