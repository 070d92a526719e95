#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

// The file system refused to write a document (missing folder, no permission, a full disk).
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Saving a finished document where the user chose: the whole file replaced and flushed to
// disk. A refused write is tried once more beside it, with "_2.pdf" in place of a final ".pdf"
// (any case), since the chosen file is often one that another program holds open.
class DocumentFileWriter {
public:
    DocumentFileWriter() = delete;

    // The path of the second attempt; a path without a final ".pdf" is kept as it is.
    static QString secondAttemptPath(const QString& path);
    // Throws FileSystemError.
    static void write(const QString& path, const QByteArray& bytes);
    // write() at the path, then once at secondAttemptPath(); the path written. Throws the
    // second attempt's FileSystemError.
    static QString writeWithSecondAttempt(const QString& path, const QByteArray& bytes);
};

// writeWithSecondAttempt() on a worker thread; its failure is rethrown to the caller.
QCoro::Task<QString> writeDocumentFileInBackground(QString path, QByteArray bytes);
