/*
 * Draws a report's texts and photos straight onto Letter pages, and counts the page objects in
 * finished PDF bytes. Positions are given in points and multiplied by one scale. On each page the
 * lines come first, and the photos follow below them in rows, left to right.
 */
#include "pdf_reference.h"

#include "core/pdf/pdf_fonts.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace bench {

QByteArray drawPagesStraight(const PdfPages& pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    const double scale = writer.resolution() / 72.0; // device units per point
    PdfFonts::ensureLoaded();
    QFont font(PdfFonts::SansFamily);
    font.setPointSizeF(10);
    painter.setFont(font);

    const int count = std::max(pages.pages, 1);
    // Rounded up, so nothing is left over: 10 lines on 4 pages make 3 per page, split as 3, 3, 3
    // and 1.
    const qsizetype linesPerPage = (pages.lines.size() + count - 1) / count;
    const qsizetype photosPerPage = (pages.photos.size() + count - 1) / count;
    const QSize photoPixels = (pages.photoPoints * scale).toSize();
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            writer.newPage();
        double y = 54 * scale;
        for (qsizetype i = page * linesPerPage; i < std::min(pages.lines.size(), (page + 1) * linesPerPage);
             ++i) {
            painter.drawText(QPointF(54 * scale, y), pages.lines[i]);
            y += 14 * scale;
        }
        double x = 54 * scale;
        for (qsizetype i = page * photosPerPage;
             i < std::min(pages.photos.size(), (page + 1) * photosPerPage); ++i) {
            QImageReader reader(pages.photos[i]);
            reader.setAutoTransform(true);
            const QSize size = reader.size().scaled(photoPixels, Qt::KeepAspectRatio);
            // Must come before read(), which then delivers the picture at this size instead of its
            // full one.
            reader.setScaledSize(size);
            const QImage photo = reader.read();
            // Starts a new row when a whole box would cross the right margin at 558 points, even
            // if this photo is narrower than its box.
            if (x + photoPixels.width() > (612 - 54) * scale) {
                x = 54 * scale;
                y += photoPixels.height() + 8 * scale;
            }
            painter.drawImage(QRectF(QPointF(x, y), QSizeF(size)), photo);
            x += photoPixels.width() + 8 * scale;
        }
    }
    // Completes the PDF, so the buffer is read only after it.
    painter.end();
    return buffer.data();
}

int pdfPageCount(const QByteArray& pdf)
{
    // The lookahead leaves out /Type /Pages, the nodes of the page tree.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int count = 0;
    for (auto found = page.globalMatch(QString::fromLatin1(pdf)); found.hasNext(); found.next())
        ++count;
    return count;
}

} // namespace bench
