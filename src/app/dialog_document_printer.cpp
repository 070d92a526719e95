/*
 * Prints a job in one coroutine: it checks that a printer and a widget application exist, lets the
 * user adjust the printer in a dialog, then draws the job onto that same printer.
 */
#include "app/dialog_document_printer.h"

#include "platform/app_error.h"

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <qcoro/qcorosignal.h>

#include <memory>

QCoro::Task<void> DialogDocumentPrinter::print(PrintJob job)
{
    if (QPrinterInfo::availablePrinters().isEmpty())
        throw AppError::generic(NoDocumentPrinter::noPrinterMessage());
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw AppError::state(QStringLiteral("The print dialog cannot be shown here."));

    // The dialog gets only a raw pointer, so the coroutine keeps the printer alive across the wait
    // and for the drawing after it.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(job.pageSize);
    printer->setDocName(job.name);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Opened without a nested event loop: the page goes on drawing while the dialog is up.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return;
    job.draw(*printer);
}
