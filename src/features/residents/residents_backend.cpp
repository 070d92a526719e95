#include "features/residents/residents_backend.h"

#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

namespace ResidentsBackend {

namespace {
// A photo larger than this is refused before it is read.
constexpr qint64 MaxPhotoBytes = 20LL * 1024 * 1024;
} // namespace

QCoro::Task<std::optional<Snapshot>> pull(bool preserveLocalPhotos)
{
    const auto snapshot = co_await DirectorySyncService().pull(preserveLocalPhotos);
    if (!snapshot)
        co_return std::nullopt;
    co_return Snapshot{snapshot->buildingName, snapshot->residents, int(snapshot->apartments.size())};
}

QCoro::Task<void> storePulledResidents(QList<Resident> residents)
{
    co_await DirectorySyncService().replaceLocalResidents(std::move(residents));
}

QCoro::Task<void> pushLocal()
{
    co_await DirectorySyncService().pushLocal();
}

QCoro::Task<void> importCloudIntoLocal()
{
    co_await DirectorySyncService().importCloudIntoLocal();
}

QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString path)
{
    co_return co_await DirectorySyncService().downloadResidentPhoto(std::move(path));
}

QCoro::Task<void> markPending(QStringList residentIds)
{
    co_await DirectorySyncService().markPending(std::move(residentIds));
}

QCoro::Task<QSet<QString>> pendingIds()
{
    const QStringList ids = co_await DirectorySyncService().pendingResidentIds();
    co_return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel()
{
    co_return co_await ResidentDirectoryService().pickAndImportExcel();
}

QCoro::Task<std::optional<QByteArray>> pickImage()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Choose the resident photo");
    request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QByteArray bytes = co_await readFileInBackground(*path, MaxPhotoBytes);
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return bytes;
}

} // namespace ResidentsBackend
