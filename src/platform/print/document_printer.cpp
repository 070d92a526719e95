#include "platform/print/document_printer.h"

#include "platform/app_error.h"

DocumentPrinter::~DocumentPrinter() = default;

QString NoDocumentPrinter::noPrinterMessage()
{
    return QStringLiteral("No printer is available on this computer.");
}

QCoro::Task<void> NoDocumentPrinter::print(PrintJob)
{
    throw AppError::generic(noPrinterMessage());
    co_return;
}
