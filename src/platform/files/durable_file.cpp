/*
 * Writes files so that their bytes and names are flushed to the disk before success is reported.
 * copy() and write() differ in the fill callback and the replace flag they hand to writeWhole().
 * Outside Windows that makes the folder, fills and flushes a part file beside the target, gives it
 * the target's name and flushes the folder; on Windows QSaveFile does the writing and folder
 * flushes do nothing. A shared watch is told of flushes that succeed.
 */
#include "platform/files/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcDurableFile, "korvalinde.files.durable")

namespace {

// The watch calls its observer with its mutex held, so an observer must not write through
// DurableFile or set another observer: either would deadlock.
FlushWatch<DurableFile::Flushed> flushes;

// Removes dots and a trailing slash so that makeFolder() can climb the path one folder at a time:
// in /w, "a/../b/" becomes "/w/b".
QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Fills an open file; false when it failed.
using Fill = std::function<bool(QIODevice& into)>;

#ifdef Q_OS_WIN

// Folders cannot be flushed here; the file's data is, by the save file's commit.
bool writeWhole(const QString& path, const Fill& fill, bool replace)
{
    // The commit below replaces an existing file, so the refusal has to come first.
    if (!replace && QFileInfo::exists(path))
        return false;
    QSaveFile file(path);
    // A QSaveFile destroyed without a commit discards its temporary file and leaves the target as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || !fill(file) || !file.commit())
        return false;
    flushes.notify(DurableFile::Flushed::Data, path);
    return true;
}

#else

// An open file descriptor as a device, so that a fill writes the same way on every system.
class Descriptor : public QIODevice {
public:
    // Unbuffered, so no bytes wait in Qt's buffer when the descriptor is flushed. The descriptor
    // is not owned; writeWhole() closes it.
    explicit Descriptor(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 done = 0;
        // write() may take fewer bytes than asked: if 6 of 10 go out, the next round sends 4 from
        // offset 6.
        while (done < length) {
            const ssize_t wrote = ::write(m_fd, data + done, size_t(length - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            // Zero counts as a failure too, so the loop cannot spin without progress.
            if (wrote <= 0)
                return -1;
            done += wrote;
        }
        return done;
    }

private:
    int m_fd;
};

bool flushDescriptor(int fd)
{
    int rc = 0;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The data goes to a new file beside the target, flushed, then takes the target's name; the
// folder holding the name is flushed last.
bool writeWhole(const QString& path, const Fill& fill, bool replace)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!DurableFile::makeFolder(folder))
        return false;
    if (!replace && QFileInfo::exists(path))
        return false;
    QString part;
    int fd = -1;
    // O_EXCL ensures the part file is new. Only a taken name is worth another random one; other
    // errors end the loop. For "a.jpg" and the number 0x1a2b the name is ".a.jpg.00001a2b.part".
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        part =
            QDir(folder).filePath(QStringLiteral(".%1.%2.part")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        qCWarning(lcDurableFile).noquote() << "Could not create a file in" << folder;
        return false;
    }
    bool ok = false;
    {
        Descriptor device(fd);
        ok = fill(device) && flushDescriptor(fd);
    }
    // close() stands first so that it runs even after a failed fill; its own error also fails the
    // write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        flushes.notify(DurableFile::Flushed::Data, path);
    const QByteArray partName = QFile::encodeName(part);
    const QByteArray target = QFile::encodeName(path);
    if (ok && !replace) {
        // A link fails when the name is taken: never over a file there. A file system without
        // links takes the name by a rename, the name checked just before.
        ok = ::link(partName.constData(), target.constData()) == 0;
        // A successful rename has already removed the part name, so the unlink below finds
        // nothing; after a link it drops the second name.
        if (!ok && errno != EEXIST && !QFileInfo::exists(path))
            ok = ::rename(partName.constData(), target.constData()) == 0;
        ::unlink(partName.constData());
    } else if (ok) {
        ok = ::rename(partName.constData(), target.constData()) == 0;
    }
    if (!ok) {
        ::unlink(partName.constData());
        qCWarning(lcDurableFile).noquote() << "Could not write" << path;
        return false;
    }
    if (!DurableFile::flushFolder(folder)) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

#endif

} // namespace

bool DurableFile::makeFolder(const QString& folder)
{
    const QString wanted = absoluteClean(folder);
    QStringList missing; // outermost first
    QString at = wanted;
    // With /a present and /a/b/c wanted, the list becomes /a/b, /a/b/c; the flushes then go c, b,
    // a.
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    if (missing.isEmpty())
        return QFileInfo(wanted).isDir();
    for (const QString& made : std::as_const(missing)) {
        // A failed mkdir() is accepted when the folder is there after all, for instance made by
        // another thread.
        if (!QDir().mkdir(made) && !QFileInfo(made).isDir()) {
            qCWarning(lcDurableFile).noquote() << "Could not create" << made;
            return false;
        }
    }
    // Innermost first: each folder made, then the one holding the outermost one's name.
    for (qsizetype i = missing.size() - 1; i >= 0; --i) {
        if (!flushFolder(missing[i]))
            return false;
    }
    return flushFolder(QFileInfo(missing.first()).absolutePath());
}

bool DurableFile::copy(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcDurableFile).noquote() << "Could not read" << from;
        return false;
    }
    return writeWhole(
        to,
        [&source](QIODevice& into) {
            QByteArray chunk;
            // Chunks of 1 MiB keep a large file out of memory.
            while (!(chunk = source.read(1 << 20)).isEmpty()) {
                if (into.write(chunk) != chunk.size())
                    return false;
            }
            // An empty read means the end or an error; only error() tells them apart.
            return source.error() == QFileDevice::NoError;
        },
        false);
}

bool DurableFile::write(const QString& path, const QByteArray& bytes)
{
    // A short write counts as failed. Capturing by reference works because the fill runs before
    // writeWhole() returns.
    return writeWhole(
        path, [&bytes](QIODevice& into) { return into.write(bytes) == bytes.size(); }, true);
}

bool DurableFile::flushFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    // O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && flushDescriptor(fd);
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        qCWarning(lcDurableFile).noquote() << "The folder could not be flushed to the disk:" << folder;
        return false;
    }
    flushes.notify(Flushed::Folder, absoluteClean(folder));
    return true;
#endif
}

void DurableFile::setFlushObserver(FlushObserver next)
{
    flushes.set(std::move(next));
}
