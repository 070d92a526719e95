#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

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
// One entry per embedded picture: "width x height".
QStringList imageSizes(const QString& path);
// pdfinfo's "Key: value" lines.
QString info(const QString& path);
// Renders every page to PNG files beside the PDF ("<path>-at<dpi>-N.png", in its temporary
// folder) at the given resolution; the files.
QStringList renderPages(const QString& path, int dpi = 60);
// One page (1-based) rendered at the given resolution; a null image when there is no such page.
QImage renderPage(const QString& path, int page, int dpi);

} // namespace pdf_text
