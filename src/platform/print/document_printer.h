#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QPagedPaintDevice;

// A document to print: its pages are drawn onto whatever paged device the printer offers, in
// the same way they are drawn into the PDF file, so the printed pages are the file's pages.
struct PrintJob {
    QString name = QStringLiteral("Document");
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    // Draws every page; throws AppError when the document cannot be drawn.
    std::function<void(QPagedPaintDevice& device)> draw;
};

// The system's print and share service: a print dialog, then the job on the chosen printer;
// a finished PDF handed to the system's share sheet. Reached through Environment::printer();
// tests install one that records the job.
class DocumentPrinter {
public:
    virtual ~DocumentPrinter();
    // Completes when the job was handed over or the dialog cancelled; throws AppError when no
    // printer can be used. Never blocks the caller's thread.
    virtual QCoro::Task<void> print(PrintJob job) = 0;
    // Offers the PDF under that file name to the system's share service. The desktop systems we
    // run on offer none to Qt: the default fails with noShareMessage().
    virtual QCoro::Task<void> share(QByteArray pdf, QString fileName);
    static QString noShareMessage();
};

// The printer of an environment without a print service: every job fails with the sentence
// of a computer without printers.
class NoDocumentPrinter : public DocumentPrinter {
public:
    static QString noPrinterMessage();
    QCoro::Task<void> print(PrintJob job) override;
};
