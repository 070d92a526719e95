/*
 * Both operations fail with an AppError carrying a fixed sentence.
 */
#include "platform/print/document_printer.h"

#include "platform/app_error.h"

DocumentPrinter::~DocumentPrinter() = default;

QString DocumentPrinter::noShareMessage()
{
    return QStringLiteral("This computer offers no share service.");
}

QCoro::Task<void> DocumentPrinter::share(QByteArray, QString)
{
    throw AppError::generic(noShareMessage());
    // Never reached, but it makes the body a coroutine, so the error surfaces when the task is
    // awaited.
    co_return;
}

QString NoDocumentPrinter::noPrinterMessage()
{
    return QStringLiteral("No printer is available on this computer.");
}

QCoro::Task<void> NoDocumentPrinter::print(PrintJob)
{
    throw AppError::generic(noPrinterMessage());
    co_return;
}
