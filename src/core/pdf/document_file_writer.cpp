#include "core/pdf/document_file_writer.h"

#include "platform/run_on_worker.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A finished document given the chosen name rather than copied, where the disk allows: linked
// beside the chosen file under a name of its own, flushed, then renamed over it, as a save does
// with the copy it writes (the replaced file's permissions kept). A workbook of thousands of
// camera photos is gigabytes, which a copy would read and write again. Only a document no save
// has linked yet (a second save is a copy of its own), and never through a link at the chosen
// path (a save writes where it leads). False when it was not done, nothing left behind.
bool linkIntoPlace(const QString& path, const QString& document)
{
#ifdef Q_OS_UNIX
    const QFileInfo chosen(path);
    if (chosen.isSymLink() || (chosen.exists() && (!chosen.isFile() || !chosen.isWritable())))
        return false;
    const QByteArray source = QFile::encodeName(document);
    struct stat held {};
    if (::stat(source.constData(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1)
        return false;
    const QByteArray target = QFile::encodeName(path);
    QByteArray beside;
    for (int attempt = 0;; ++attempt) {
        beside = target + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 36);
        if (::link(source.constData(), beside.constData()) == 0)
            break;
        if (errno != EEXIST || attempt == 8)
            return false; // another disk, or one without links: copied
    }
    const auto undone = [&] {
        ::unlink(beside.constData());
        return false;
    };
    if (chosen.exists() && !QFile::setPermissions(QFile::decodeName(beside), chosen.permissions()))
        return undone();
    const int file = ::open(beside.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return undone();
    const bool flushed = ::fsync(file) == 0;
    ::close(file);
    if (!flushed || ::rename(beside.constData(), target.constData()) != 0)
        return undone();
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(document);
    return false;
#endif
}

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
    if (linkIntoPlace(path, document.path()))
        return;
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
