#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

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
    // What a flush wrote to the disk, in its order: the log, then (first time only) the folder.
    enum class Flushed { Log, Folder };
    using FlushObserver = std::function<void(Flushed what, const QString& path)>;

    explicit RecordFile(QString databasePath);

    QString path() const { return m_path; }

    // Puts an open connection on the file on the promise's journal. The file is read before the
    // switch, so a hot rollback journal an older version left is rolled back first. An error
    // text on failure, empty on success.
    static QString useLog(QSqlDatabase& db);

    // Flushes the log (and the first time, the folder): every commit made so far on the file
    // survives a power cut. False, with a warning, when the disk refused.
    bool flushLog();

    // Tests see each flush as it is made (on the thread that makes it); an empty one stops.
    static void setFlushObserver(FlushObserver observer);

private:
    QString m_path;
    bool m_folderFlushed = false;
};
