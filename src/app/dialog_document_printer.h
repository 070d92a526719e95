#pragma once

#include "platform/print/document_printer.h"

// The print dialog of Qt Print Support, then the job drawn onto the chosen printer. Without a
// printer on the computer it fails at once with the no-printer sentence; a cancelled dialog
// prints nothing. The dialog is a widget: the application runs a QApplication.
class DialogDocumentPrinter : public DocumentPrinter {
public:
    QCoro::Task<void> print(PrintJob job) override;
};
