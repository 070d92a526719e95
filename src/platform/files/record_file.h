#pragma once

#include "platform/files/flush_watch.h"

#include <QString>

#include <functional>
#include <memory>

class QSqlDatabase;
struct sqlite3;

// Every SQLite file the application keeps records in opens through a RecordFile, and they all
// keep one promise:
//
//   The file runs in WAL mode with synchronous=NORMAL, so each commit survives a crash of the
//   program. A write acknowledged as saved survives a power cut too: after its commit the log
//   (the -wal file) is flushed to the disk, and the first flush of a file also flushes its
//   folder, which holds the names of the log and of a new file. A power cut can undo commits
//   made after the last flush, never one before it: each flush takes the whole log.
//
// A file written without the flush (a preference that may be lost) skips only the last step.
class RecordFile {
public:
    // What a flush wrote to the disk, in its order: the log, then (first time only) the folder;
    // apart from those, a checkpoint of the log into the file.
    enum class Flushed { Log, Folder, Checkpoint };
    using FlushObserver = FlushWatch<Flushed>::Observer;

    explicit RecordFile(QString databasePath);

    QString path() const { return m_path; }

    // Puts an open connection on the file on the promise's journal. The file is read before the
    // switch, so a hot rollback journal an older version left is rolled back first. An error
    // text on failure, empty on success.
    static QString useLog(QSqlDatabase& db);

    // Flushes the log (and the first time, the folder): every commit made so far on the file
    // survives a power cut. False, with a warning, when the disk refused.
    bool flushLog();

    // The connection's own SQLite handle (null when it is no SQLite connection).
    static sqlite3* handleOf(const QSqlDatabase& db);

    // Tests see each flush as it is made (on the thread that makes it); an empty one stops.
    static void setFlushObserver(FlushObserver observer);

    // Checkpoints (the log copied into the file) left to the owner of a connection: SQLite's
    // automatic one runs inside the commit that crosses its threshold, and that save waits for
    // the copy and two more flushes. After each commit, checkpointDue() says when the next is
    // owed: Soon once the log passes SQLite's usual length (run it when the file is idle), Now
    // past a bound the log never outgrows, however busy the file. A checkpoint only copies what
    // the log already holds on the disk: the promise above does not depend on it.
    enum class Checkpoint { None, Soon, Now };
    static constexpr int SoonFrames = 1000;
    static constexpr int BoundFrames = 8000;
    // Takes over the connection's checkpoints (on the thread that uses it, before its first write).
    void takeCheckpoints(QSqlDatabase& db);
    Checkpoint checkpointDue() const;
    // A passive checkpoint: what no reader still needs is copied. False, with a warning, on failure.
    bool checkpoint(QSqlDatabase& db);

private:
    QString m_path;
    bool m_folderFlushed = false;
    // The log's length in frames after the connection's last commit (SQLite's log hook sets it).
    std::shared_ptr<int> m_logFrames = std::make_shared<int>(0);
};
