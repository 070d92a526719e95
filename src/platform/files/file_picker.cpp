#include "platform/files/file_picker.h"

#include "platform/app_error.h"
#include "platform/run_on_worker.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <variant>

FilePicker::~FilePicker() = default;

QCoro::Task<std::optional<QString>> FilePicker::pickSaveFile(SaveFileRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> FilePicker::pickOpenFiles(OpenFileRequest request)
{
    const std::optional<QString> one = co_await pickOpenFile(std::move(request));
    if (!one)
        co_return std::nullopt;
    co_return QStringList{*one};
}

QCoro::Task<std::optional<QString>> NoFilePicker::pickOpenFile(OpenFileRequest)
{
    co_return std::nullopt;
}

namespace {

// The bytes, or the sentence that says why there are none.
using ReadOutcome = std::variant<QByteArray, QString>;

ReadOutcome readWhole(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file %1 could not be opened.").arg(QFileInfo(path).fileName());
    if (file.size() > maxBytes)
        return QStringLiteral("The file %1 is too large (over %2 MB).")
            .arg(QFileInfo(path).fileName(), QString::number(maxBytes / (1024 * 1024)));
    // Read with a cap rather than trusting size(): a special file may report 0 and go on.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return QStringLiteral("The file %1 is too large (over %2 MB).")
            .arg(QFileInfo(path).fileName(), QString::number(maxBytes / (1024 * 1024)));
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The file %1 could not be read.").arg(QFileInfo(path).fileName());
    return bytes;
}

} // namespace

QCoro::Task<QByteArray> readFileInBackground(QString path, qint64 maxBytes)
{
    // Named, not a temporary in the co_await expression: g++ 12 destroys those twice.
    std::function<ReadOutcome()> reading = [path, maxBytes] { return readWhole(path, maxBytes); };
    ReadOutcome outcome = co_await runOnWorker<ReadOutcome>(std::move(reading));
    if (auto* failure = std::get_if<QString>(&outcome))
        throw AppError::generic(*failure);
    co_return std::get<QByteArray>(std::move(outcome));
}
