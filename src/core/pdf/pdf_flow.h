#pragma once

#include "core/pdf/pdf_canvas.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;

// A flowing document: runs of content that fill a page and go on to the next, each run on a
// new page, under one page header and above one footer. Distances are in points. Content is
// a sequence of pieces: fixed blocks (kept whole), paragraphs (broken between lines), gaps
// and keep-space markers (a new page when less room than the marker's amount is left).
//
// A run may name a page format of its own (size, orientation, margins); its pages and those of
// the runs after it that name none take that format, the first ones the flow's own.
//
// Drawing is done in two passes over the same device: the first lays every page out, so the
// footer knows the number of pages ("Page n of m"), the second draws.
class PdfFlow {
public:
    using Measure = std::function<double(const PdfCanvas& canvas, double width)>;
    using Paint = std::function<void(const PdfCanvas& canvas, const QRectF& rect)>;
    using PaintFooter = std::function<void(const PdfCanvas& canvas, const QRectF& rect, int page, int pages)>;

    struct Metadata {
        QString title;
        QString author;
        QString subject;
    };

    PdfFlow(QPageSize pageSize, QMarginsF margins);

    // Header above the content of every page, `gapBelow` points above the content.
    void setHeader(Measure measure, Paint paint, double gapBelow);
    // Footer at the bottom margin of every page.
    void setFooter(Measure measure, PaintFooter paint);

    // Starts a run on a new page; content added before the first call opens the first run.
    void beginRun();
    // The same, on pages of this format from here on.
    void beginRun(const QPageSize& pageSize, QPageLayout::Orientation orientation, QMarginsF margins);
    void keepSpace(double points);
    void gap(double points);
    // A gap that is dropped at the top of a page that a break opened, and ends a page it does
    // not fit on: the space between sections, never at the top of a continued page.
    void spacer(double points);
    // A block kept whole; with `keepWithNext`, it goes to a new page unless the next piece's
    // first block or line fits after it (a title and what it heads).
    void block(Measure measure, Paint paint, bool keepWithNext = false);
    // A paragraph that may go on to the next page between its lines.
    void paragraph(const QString& text, double points, bool bold, const QColor& colour, double indent = 0);

    // Pages of the laid out document.
    int pageCount(QPagedPaintDevice& device);
    // Draws every page onto the device (a PDF writer, a printer), after setting its page size
    // and clearing its margins. Throws what a piece's paint throws.
    void draw(QPagedPaintDevice& device);
    // The document as PDF file bytes, at `resolution` device units per inch.
    QByteArray toPdf(const Metadata& metadata, int resolution = 1200);

    QPageSize pageSize() const { return m_formats.front().pageSize; }
    // The height a page of the flow's own format leaves its content, between the header (with
    // its gap) and the footer: the tallest block that is drawn whole above the footer.
    double bodyHeight(const PdfCanvas& canvas) const;

private:
    enum class Kind { Run, KeepSpace, Gap, Spacer, Block, Paragraph };
    struct Format {
        QPageSize pageSize;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QMarginsF margins;
        // The page in points, turned as the orientation says.
        QSizeF size() const;
        // The device's layout for it: the flow draws in the whole page.
        QPageLayout layout() const;
    };
    struct Piece {
        Kind kind = Kind::Gap;
        double amount = 0;
        Measure measure;
        Paint paint;
        QString text;
        double points = 0;
        bool bold = false;
        QColor colour;
        double indent = 0;
        bool keepWithNext = false;
        int format = -1; // a run's own page format, an index of m_formats; -1: the one before
    };
    struct Placed {
        int piece = 0;
        QRectF rect;
        QString line; // a paragraph's line
    };
    struct Page {
        int format = 0;
        std::vector<Placed> placed;
    };

    static Piece piece(Kind kind, double amount = 0);
    std::vector<Page> layout(const PdfCanvas& canvas) const;
    // The height of what piece `after` must keep with: the next block, or the next paragraph's
    // first line; 0 when a run or nothing follows.
    double followingHeight(const PdfCanvas& canvas, size_t after, double width) const;
    double bodyHeight(const PdfCanvas& canvas, const Format& format) const;

    std::vector<Format> m_formats; // the flow's own first
    Measure m_headerMeasure;
    Paint m_headerPaint;
    double m_headerGap = 0;
    Measure m_footerMeasure;
    PaintFooter m_footerPaint;
    std::vector<Piece> m_pieces;
};
