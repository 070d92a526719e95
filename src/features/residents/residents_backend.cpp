#include "features/residents/residents_backend.h"

#include "core/app_error.h"

namespace ResidentsBackend {

QCoro::Task<std::optional<Snapshot>> pull(bool)
{
    co_return std::nullopt;
}

QCoro::Task<void> pushLocal()
{
    throw AppError::state(QStringLiteral("Cloud workspace is not connected."));
    co_return;
}

QCoro::Task<void> importCloudIntoLocal()
{
    throw AppError::state(QStringLiteral("No cloud directory data is available to download."));
    co_return;
}

QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString)
{
    co_return std::nullopt;
}

QCoro::Task<void> markPending(QStringList)
{
    co_return;
}

QCoro::Task<QSet<QString>> pendingIds()
{
    co_return {};
}

QCoro::Task<std::optional<Import>> pickAndImportExcel()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> pickImage()
{
    co_return std::nullopt;
}

} // namespace ResidentsBackend
