#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QStringList>

namespace bench {

// What a report's pages hold, for the yardstick of its PDF.
struct PdfPages {
    int pages = 1;
    QStringList lines;  // the document's texts, spread over the pages in order
    QStringList photos; // image files, spread over the pages the same way
    QSizeF photoPoints; // the box each photo prints in
};

// The same pages drawn straight with QPdfWriter on the calling thread: US Letter, each text on a
// line of its own in the document face, each photo read at the size it prints at and drawn into
// its box. Answers the PDF's bytes.
QByteArray drawPagesStraight(const PdfPages& pages);

// The pages of a PDF file.
int pdfPageCount(const QByteArray& pdf);

} // namespace bench
