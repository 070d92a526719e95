/*
 * Turns a list of inventory items into an XLSX workbook by sending a JSON description of it to a
 * separate writer process over standard input. build() moves the work to a worker thread; there
 * write() makes a temporary folder, starts the program, sends what description() gives, waits for
 * the exit and moves the finished workbook up one folder. The one piece of shared state is the
 * override of the program's path, kept behind a mutex because a worker may read it while another
 * thread sets it. A step that fails on the way to the moved workbook throws an AppError.
 */
#include "core/inventory/inventory_excel_export_service.h"

#include "core/inventory/inventory_export.h"
#include "platform/app_error.h"
#include "platform/run_on_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// A thousand camera photos copied into a workbook take a while on a slow disk.
constexpr int WriterTimeoutMs = 10 * 60 * 1000;

// Guards writerOverride(). A function-local static is built on the first call, safely even when
// two threads make that call at once.
QMutex& writerMutex()
{
    static QMutex mutex;
    return mutex;
}

// The path given to setWriterProgram(); empty means the program beside the application. It returns
// a reference to the shared string, so a caller holds writerMutex() for as long as it uses it.
QString& writerOverride()
{
    static QString path;
    return path;
}

AppError notWritten(const QString& why)
{
    return AppError::generic(QStringLiteral("The workbook could not be written: %1").arg(why));
}

} // namespace

QJsonObject InventoryExcelExportService::description(const QList<InventoryItem>& items)
{
    using S = InventoryExcelExportService;
    QJsonArray widths;
    for (double width : S::Widths)
        widths.append(width);
    QJsonArray rows;
    for (const InventoryItem& item : items) {
        // The cells stand in the order of Headers and Widths, 14 of each, so a column added or
        // moved here must change in both lists too. The quantity goes in as a JSON number, the
        // others as strings.
        const QJsonArray cells{item.photos.isEmpty() ? QString() : QStringLiteral("See picture"),
                               item.name,
                               item.description,
                               item.brand,
                               item.category,
                               item.quantity,
                               item.unit,
                               item.scannedText,
                               item.location,
                               item.status,
                               item.model,
                               item.serialNumber,
                               item.assetTag,
                               item.notes};
        QJsonObject row{{"cells", cells}};
        // Only the photo's path is sent, not its bytes, which keeps the description small. A row
        // without a usable photo has neither of the two picture keys.
        if (const std::optional<QString> photo = InventoryExport::firstValidImage(item.photos)) {
            row.insert("picture", *photo);
            row.insert("pictureName", item.name.isEmpty() ? QStringLiteral("Item picture") : item.name);
        }
        rows.append(row);
    }
    return {{"widths", widths},
            {"header", QJsonArray::fromStringList(S::Headers)},
            {"rowHeight", S::RowPoints},
            {"numberFormat", "0.00"},
            {"pictureWidth", S::PicturePixelsWide},
            {"pictureHeight", S::PicturePixelsHigh},
            {"pictureTypes", QJsonArray::fromStringList(S::PictureExtensions)},
            {"rows", rows}};
}

InventoryExcelExportService& InventoryExcelExportService::instance()
{
    static InventoryExcelExportService service;
    return service;
}

QString InventoryExcelExportService::writerProgram()
{
    {
        // The inner block releases the lock before the default path is worked out. The override is
        // copied into the return value while the lock is still held.
        const QMutexLocker lock(&writerMutex());
        if (!writerOverride().isEmpty())
            return writerOverride();
    }
#ifdef Q_OS_WIN
    const QString name = WriterName + QStringLiteral(".exe");
#else
    const QString name = WriterName;
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// An empty path brings the default program back. A writer that is already running is not affected.
void InventoryExcelExportService::setWriterProgram(const QString& path)
{
    const QMutexLocker lock(&writerMutex());
    writerOverride() = path;
}

QCoro::Task<DocumentOnDisk> InventoryExcelExportService::build(QList<InventoryItem> items) const
{
    // The closure owns the items and does not capture the service, so the worker refers to nothing
    // of the caller's while the coroutine is suspended.
    std::function<DocumentOnDisk()> work = [items = std::move(items)] { return write(items); };
    co_return co_await runOnWorker<DocumentOnDisk>(std::move(work));
}

DocumentOnDisk InventoryExcelExportService::write(const QList<InventoryItem>& items)
{
    // The folder is deleted with its last owner, so a throw further down also clears away what the
    // writer left in it.
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid())
        throw notWritten(QStringLiteral("no temporary folder (%1)").arg(folder->errorString()));
    // The writer works in a folder of its own (its scratch files, the photos' names it reads at
    // the end), removed once the workbook is out of it.
    const QString work = folder->filePath(QStringLiteral("writer"));
    if (!QDir().mkpath(work))
        throw notWritten(QStringLiteral("no folder for the writer"));
    const QString written = QDir(work).filePath(QStringLiteral("inventory.xlsx"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    // The target path is the only argument. The description goes through standard input because a
    // long inventory could exceed the limit on a command line's length.
    writer.start(writerProgram(), {written});
    if (!writer.waitForStarted())
        throw notWritten(QStringLiteral("the workbook writer did not start (%1)").arg(writer.errorString()));
    writer.write(QJsonDocument(description(items)).toJson(QJsonDocument::Compact));
    // The end of input marks the description as complete; a program that reads to the end would
    // otherwise wait until the timeout.
    writer.closeWriteChannel();
    if (!writer.waitForFinished(WriterTimeoutMs)) {
        // kill() only asks for the end of the process, so the second wait lets it really stop
        // before its folder is deleted.
        writer.kill();
        writer.waitForFinished();
        throw notWritten(QStringLiteral("the workbook writer did not finish"));
    }
    // The exit code means something only after a normal exit, hence both tests. What the writer
    // printed to its error channel becomes the reason in the message.
    if (writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        throw notWritten(QString::fromUtf8(writer.readAllStandardError()).trimmed());
    const QString path = folder->filePath(QStringLiteral("inventory.xlsx"));
    // Both paths lie in the same temporary folder, so this is a rename and not a copy of a large
    // file. It must come before the writer's folder is removed with everything in it.
    if (!QFile::rename(written, path))
        throw notWritten(QStringLiteral("the workbook could not be moved out of the writer's folder"));
    QDir(work).removeRecursively();
    return DocumentOnDisk(std::move(folder), path);
}
