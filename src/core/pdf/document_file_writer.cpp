#include "core/pdf/document_file_writer.h"

#include "platform/run_on_worker.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Writes the whole file through `fill` or leaves none: a write that fails half way must leave no
// partial file behind (no in-place fallback). `fill` answers false when a piece was not written.
void writeWhole(const QString& path, const std::function<bool(QSaveFile&)>& fill)
{
    QSaveFile file(path);
    QString why;
    const auto fail = [&](const QString& reason) {
        throw FileSystemError(
            QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, reason).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (!fill(file)) {
        why = file.errorString();
        file.cancelWriting();
        fail(why);
    }
    if (!file.commit())
        fail(file.errorString());
}

template <typename Document> QString writeOnceMore(const QString& path, const Document& document)
{
    try {
        DocumentFileWriter::write(path, document);
        return path;
    } catch (const FileSystemError&) {
        const QString second = DocumentFileWriter::secondAttemptPath(path);
        DocumentFileWriter::write(second, document);
        return second;
    }
}

} // namespace

DocumentOnDisk::DocumentOnDisk(std::shared_ptr<QTemporaryDir> folder, QString path)
    : m_folder(std::move(folder)), m_path(std::move(path))
{
}

qint64 DocumentOnDisk::size() const
{
    return m_path.isEmpty() ? 0 : QFile(m_path).size();
}

QByteArray DocumentOnDisk::readAll() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DocumentFileWriter::secondAttemptPath(const QString& path)
{
    static const QRegularExpression finalPdf(QStringLiteral("\\.pdf$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString second = path;
    return second.replace(finalPdf, QStringLiteral("_2.pdf"));
}

void DocumentFileWriter::write(const QString& path, const QByteArray& bytes)
{
    writeWhole(path, [&](QSaveFile& file) { return file.write(bytes) == bytes.size(); });
}

void DocumentFileWriter::write(const QString& path, const DocumentOnDisk& document)
{
    QFile source(document.path());
    if (!source.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the document, path = '%1' (%2)")
                                  .arg(document.path(), source.errorString())
                                  .toStdString());
    writeWhole(path, [&](QSaveFile& file) {
        // A megabyte at a time: the document may be far larger than what a save should hold.
        QByteArray piece(1 << 20, Qt::Uninitialized);
        while (true) {
            const qint64 read = source.read(piece.data(), piece.size());
            if (read < 0)
                return false;
            if (read == 0)
                return true;
            if (file.write(piece.constData(), read) != read)
                return false;
        }
    });
}

QString DocumentFileWriter::writeWithSecondAttempt(const QString& path, const QByteArray& bytes)
{
    return writeOnceMore(path, bytes);
}

QString DocumentFileWriter::writeWithSecondAttempt(const QString& path, const DocumentOnDisk& document)
{
    return writeOnceMore(path, document);
}

QCoro::Task<QString> writeDocumentFileInBackground(QString path, QByteArray bytes)
{
    std::function<QString()> work = [path, bytes] {
        return DocumentFileWriter::writeWithSecondAttempt(path, bytes);
    };
    co_return co_await runOnWorker<QString>(std::move(work));
}

QCoro::Task<QString> writeDocumentFileInBackground(QString path, DocumentOnDisk document)
{
    std::function<QString()> work = [path, document] {
        return DocumentFileWriter::writeWithSecondAttempt(path, document);
    };
    co_return co_await runOnWorker<QString>(std::move(work));
}
