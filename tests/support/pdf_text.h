#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// Reads PDF files the way a reader does, through poppler's command-line tools (pdftotext,
// pdfinfo, pdfimages, pdftoppm), so tests check the document itself and not our own writer.
namespace pdf_text {

// Writes the bytes into a temporary file that lives as long as the process (into the folder
// KORVALINDE_PDF_DIR names, when set, to be looked at); its path.
QString keep(const QByteArray& bytes, const QString& name = QStringLiteral("document.pdf"));
int pageCount(const QString& path);
// The text of one page (1-based), or of every page when page is 0.
QString text(const QString& path, int page = 0);
// The same as pdftotext -layout lays it out: a label and its value on one line.
QString layoutText(const QString& path, int page = 0);
// pdftotext -bbox of one page: every word with its box, in points from the page's top left.
QString wordBoxes(const QString& path, int page);
struct Word {
    QString text;
    QRectF box; // in points from the page's top left
};
// The words of one page (1-based) with their boxes, as pdftotext -bbox reads them.
QList<Word> words(const QString& path, int page);
// One entry per embedded picture: "width x height".
QStringList imageSizes(const QString& path);
// pdfinfo's "Key: value" lines.
QString info(const QString& path);
// Each page's size as pdfinfo reads it, "width x height" in points ("595.276 x 841.89").
QStringList pageSizes(const QString& path);
// Renders every page to PNG files beside the PDF ("<path>-at<dpi>-N.png", in its temporary
// folder) at the given resolution; the files.
QStringList renderPages(const QString& path, int dpi = 60);
// One page (1-based) rendered at the given resolution; a null image when there is no such page.
QImage renderPage(const QString& path, int page, int dpi);
// The rectangle, in points, around the pixels of a page rendered at `dpi` that have the colour
// (each channel within 3), looking only inside `within` (points; empty: the whole page); none
// when no pixel has it. Borders and text blend at their edges: a box's inside is what is found.
std::optional<QRectF> colourArea(const QImage& page, const QColor& colour, int dpi,
                                 const QRectF& within = {});

} // namespace pdf_text
