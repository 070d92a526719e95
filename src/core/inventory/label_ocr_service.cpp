/*
 * Runs the Tesseract program on one image file and returns what it prints. recognizeText() first
 * has findTesseract() locate the program, then starts it, waits within the configured time limit
 * and turns each outcome into either text or an AppError with a localized sentence. The process
 * belongs to the coroutine, so it lives across the waits and ends with the call.
 */
#include "core/inventory/label_ocr_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "platform/programs/program_locator.h"

#include <QDir>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

LabelOcrService& LabelOcrService::instance()
{
    return AppContext::current().attached<LabelOcrService>();
}

std::optional<QString> LabelOcrService::findTesseract() const
{
    QStringList installed;
    // The candidates keep the order of the install roots.
    for (const QString& root : m_options.installRoots)
        installed.append(
            QDir(QDir::fromNativeSeparators(root)).filePath(QStringLiteral("Tesseract-OCR/tesseract.exe")));
    return locateProgram(installed, QStringLiteral("tesseract"), m_options.searchPath);
}

QCoro::Task<QString> LabelOcrService::recognizeText(QString imagePath)
{
    const std::optional<QString> program = findTesseract();
    if (!program)
        throw AppError::generic(stringsOf().ocrNotInstalled());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // One label is a small image: its worker threads spin against each other on a busy computer
    // until the limit passes, where one thread reads it in a few seconds.
    if (!environment.contains(QStringLiteral("OMP_THREAD_LIMIT")))
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    const QStringList arguments{imagePath,
                                QStringLiteral("stdout"),
                                QStringLiteral("-l"),
                                QStringLiteral("eng"),
                                QStringLiteral("--psm"),
                                QStringLiteral("6")};
    if (!co_await qCoro(process).start(*program, arguments))
        throw AppError::generic(stringsOf().ocrCouldNotStart() + process.errorString());
    // Closing standard input gives the program end-of-file, so it cannot sit waiting for input.
    process.closeWriteChannel();
    const bool finished = co_await qCoro(process).waitForFinished(m_options.timeout);
    // The wait can also return false because the process ended before it began; only a process
    // still running has timed out.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        // Waits up to 5 seconds for the killed process to end, since destroying a running QProcess
        // blocks.
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(5000));
        throw AppError::generic(stringsOf().ocrTimedOut());
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return output.trimmed();
    const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (error.isEmpty())
        throw AppError::generic(stringsOf().ocrUnreadable());
    throw AppError::generic(stringsOf().ocrFailed() + error);
}
