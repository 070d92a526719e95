#include "core/pdf/document_file_writer.h"

#include "platform/run_on_worker.h"

#include <QRegularExpression>
#include <QSaveFile>

QString DocumentFileWriter::secondAttemptPath(const QString& path)
{
    static const QRegularExpression finalPdf(QStringLiteral("\\.pdf$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString second = path;
    return second.replace(finalPdf, QStringLiteral("_2.pdf"));
}

void DocumentFileWriter::write(const QString& path, const QByteArray& bytes)
{
    // No in-place fallback: a write that fails half way must leave no partial file behind.
    QSaveFile file(path);
    const auto fail = [&] {
        throw FileSystemError(QStringLiteral("Cannot write file, path = '%1' (%2)")
                                  .arg(path, file.errorString())
                                  .toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        fail();
    }
    if (!file.commit())
        fail();
}

QString DocumentFileWriter::writeWithSecondAttempt(const QString& path, const QByteArray& bytes)
{
    try {
        write(path, bytes);
        return path;
    } catch (const FileSystemError&) {
        const QString second = secondAttemptPath(path);
        write(second, bytes);
        return second;
    }
}

QCoro::Task<QString> writeDocumentFileInBackground(QString path, QByteArray bytes)
{
    std::function<QString()> work = [path, bytes] {
        return DocumentFileWriter::writeWithSecondAttempt(path, bytes);
    };
    co_return co_await runOnWorker<QString>(std::move(work));
}
