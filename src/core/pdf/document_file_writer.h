#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

class QTemporaryDir;

// The file system refused to write a document (missing folder, no permission, a full disk).
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A finished document kept in a file of its own until it is saved where the user chose: a large
// one (a workbook of a thousand camera photos) is never held whole in memory, but given the
// chosen name on the same disk or copied across in pieces. The temporary folder holding it goes with the last
// copy of the value.
class DocumentOnDisk {
public:
    DocumentOnDisk() = default;
    DocumentOnDisk(std::shared_ptr<QTemporaryDir> folder, QString path);

    QString path() const { return m_path; }
    qint64 size() const;
    // The whole file; for small documents and tests.
    QByteArray readAll() const;

private:
    std::shared_ptr<QTemporaryDir> m_folder;
    QString m_path;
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
    // The same for a document on disk: on the same disk its own file given the chosen name
    // (a hard link, flushed and renamed into place), else copied in pieces.
    static void write(const QString& path, const DocumentOnDisk& document);
    // write() at the path, then once at secondAttemptPath(); the path written. Throws the
    // second attempt's FileSystemError.
    static QString writeWithSecondAttempt(const QString& path, const QByteArray& bytes);
    static QString writeWithSecondAttempt(const QString& path, const DocumentOnDisk& document);
};

// writeWithSecondAttempt() on a worker thread; its failure is rethrown to the caller.
QCoro::Task<QString> writeDocumentFileInBackground(QString path, QByteArray bytes);
QCoro::Task<QString> writeDocumentFileInBackground(QString path, DocumentOnDisk document);
