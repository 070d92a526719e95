/*
 * Puts a SQLite connection into write-ahead-log mode and takes over the log's flushes and
 * checkpoints. After takeCheckpoints() a hook notes the log's length in frames at each commit;
 * checkpointDue() compares that count with two bounds, and checkpoint() copies the log into the
 * database and resets it. flushLog() reaches the log by its path, without the connection.
 */
#include "platform/files/record_file.h"

#include "platform/files/durable_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcRecordFile, "korvalinde.files.records")

namespace {

FlushWatch<RecordFile::Flushed> flushes;

// The first argument is the counter registered by takeCheckpoints(), which must outlive the hook.
// Another result than SQLITE_OK would surface as an error of the committing statement.
int noteLogLength(void* frames, sqlite3*, const char*, int length)
{
    *static_cast<int*>(frames) = length;
    return SQLITE_OK;
}

} // namespace

RecordFile::RecordFile(QString databasePath) : m_path(std::move(databasePath)) {}

// Returns an empty string on success, otherwise the database's error text.
QString RecordFile::useLog(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // The first read takes the file's shared lock, which rolls back a hot journal.
    if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
        return q.lastError().text();
    // A read still active would keep the journal mode from changing.
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return q.lastError().text();
    q.finish();
    // The flush after an acknowledged commit stands for synchronous=FULL's; the other commits
    // need not wait for the disk.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return q.lastError().text();
    return {};
}

bool RecordFile::flushLog()
{
    const QString log = m_path + QStringLiteral("-wal");
#ifdef Q_OS_WIN
    QFile file(log);
    bool ok = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && ::_commit(file.handle()) == 0;
    if (ok)
        flushes.notify(Flushed::Log, log);
#else
    // Opened without O_CREAT, so a missing log is a failure and is not created.
    const int fd = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcRecordFile) << "The log could not be opened to flush it:" << log;
        return false;
    }
#ifdef Q_OS_LINUX
    // fdatasync() skips metadata such as times but flushes the file size needed to read the data
    // back.
    bool ok = ::fdatasync(fd) == 0;
#else
    bool ok = ::fsync(fd) == 0;
#endif
    ::close(fd);
    if (ok)
        flushes.notify(Flushed::Log, log);
    // The log's name needs flushing once per object. A failure leaves the flag unset, so the next
    // call tries again.
    if (ok && !m_folderFlushed) {
        const QString folder = QFileInfo(m_path).absolutePath();
        ok = DurableFile::flushFolder(folder);
        if (ok)
            flushes.notify(Flushed::Folder, folder);
    }
#endif
    if (!ok) {
        qCWarning(lcRecordFile) << "The log could not be flushed to the disk:" << log;
        return false;
    }
    m_folderFlushed = true;
    return true;
}

sqlite3* RecordFile::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The type name is checked before the cast; another driver's handle gives null, and
    // takeCheckpoints() then installs nothing.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

void RecordFile::takeCheckpoints(QSqlDatabase& db)
{
    // The hook replaces SQLite's automatic checkpoint, which is itself such a hook.
    if (sqlite3* handle = handleOf(db))
        sqlite3_wal_hook(handle, noteLogLength, m_logFrames.get());
}

RecordFile::Checkpoint RecordFile::checkpointDue() const
{
    // The larger demand is tested first, so a log past both bounds answers Now.
    if (*m_logFrames >= BoundFrames)
        return Checkpoint::Now;
    return *m_logFrames >= SoonFrames ? Checkpoint::Soon : Checkpoint::None;
}

bool RecordFile::checkpoint(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // PASSIVE does not wait for readers or writers. On an error the count stays, so
    // checkpointDue() keeps its answer.
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))) {
        qCWarning(lcRecordFile) << "The log could not be checkpointed:" << m_path << q.lastError().text();
        return false;
    }
    // The next commit starts the log over and notes its length again.
    *m_logFrames = 0;
    flushes.notify(Flushed::Checkpoint, m_path);
    return true;
}

void RecordFile::setFlushObserver(FlushObserver next)
{
    flushes.set(std::move(next));
}
