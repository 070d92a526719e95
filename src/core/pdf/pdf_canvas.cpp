/*
 * Converts positions and sizes from points to device units, and draws or measures text, shapes and
 * pictures with them. Wrapped text takes one path: wrap() breaks it for the device, lineHeight()
 * gives the step, and paragraph() hands each line to text(), the one place that draws glyphs. The
 * drawing methods put back the painter state they change. Without a painter nothing is drawn, but
 * the heights returned stay the same, so one piece of layout code can measure first and draw
 * later.
 */
#include "core/pdf/pdf_canvas.h"

#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_palette.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

// The device is read here, so it must not be null, and both pointers are kept without being owned.
// At 144 dpi the scale is 144 / 72 = 2 device units a point; the horizontal resolution serves both
// axes.
PdfCanvas::PdfCanvas(QPaintDevice* device, QPainter* painter)
    : m_device(device), m_painter(painter), m_scale(device->logicalDpiX() / 72.0)
{
}

QFont PdfCanvas::font(double points, bool bold, double letterSpacing) const
{
    QFont f = PdfFonts::sans(points, bold);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

double PdfCanvas::textWidth(const QString& text, const QFont& font) const
{
    // Metrics made for the device answer in device units, so the scale is divided out again.
    return QFontMetricsF(font, m_device).horizontalAdvance(text) / m_scale;
}

double PdfCanvas::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font, m_device).height() / m_scale;
}

QStringList PdfCanvas::wrap(const QString& text, const QFont& font, double width, int maxLines) const
{
    if (maxLines > 0) {
        // This inner call leaves maxLines at 0, so it goes one level deep and returns the full
        // wrapping.
        QStringList all = wrap(text, font, width);
        if (all.size() <= maxLines)
            return all;
        // With five lines and maxLines 3, lines one and two stay and three to five are joined into
        // the last. simplified() closes the gaps that blank lines leave in the join.
        const QString rest = QStringList(all.mid(maxLines - 1)).join(u' ').simplified();
        all = all.mid(0, maxLines - 1);
        all.append(elided(rest, font, width));
        return all;
    }
    QStringList lines;
    const double limit = width * m_scale;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font, m_device);
        QTextOption option;
        // Without the "anywhere" part, a single word wider than the limit would run past it.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the line's start and length are read, since it decides
            // how many characters the line takes.
            line.setLineWidth(limit);
            // Trimming drops the space at the break, which would otherwise shift a right or
            // centred line.
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
            any = true;
        }
        layout.endLayout();
        // A blank paragraph still counts as a line, so the empty space it stands for keeps its
        // height.
        if (!any)
            lines.append(QString());
    }
    return lines;
}

QString PdfCanvas::elided(const QString& text, const QFont& font, double width) const
{
    return QFontMetricsF(font, m_device).elidedText(text, Qt::ElideRight, width * m_scale);
}

double PdfCanvas::lines(double x, double y, double width, const QStringList& lines, const QFont& font,
                        const QColor& colour) const
{
    const double height = lineHeight(font);
    for (const QString& line : lines) {
        // Lines are drawn as given, neither wrapped nor cut to the width.
        text(QRectF(x, y, width, height), line, font, colour);
        y += height;
    }
    return height * lines.size();
}

double PdfCanvas::textHeight(const QString& text, const QFont& font, double width) const
{
    // Same wrapping and step as paragraph(), so this equals the height it returns for the same
    // width.
    return wrap(text, font, width).size() * lineHeight(font);
}

QRectF PdfCanvas::device(const QRectF& points) const
{
    return {points.x() * m_scale, points.y() * m_scale, points.width() * m_scale, points.height() * m_scale};
}

void PdfCanvas::box(const QRectF& rect, const QColor& fill, double radius, const QColor& border,
                    double borderWidth) const
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing);
    QRectF r = device(rect);
    if (border.isValid() && borderWidth > 0) {
        const double w = borderWidth * m_scale;
        // A pen is centred on its path, so the rectangle shrinks by half the border on each side:
        // a 2 point border moves each edge in by 1 and its outer edge lies on the rectangle asked
        // for.
        r.adjust(w / 2, w / 2, -w / 2, -w / 2);
        m_painter->setPen(QPen(border, w));
    } else {
        m_painter->setPen(Qt::NoPen);
    }
    m_painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    if (radius > 0)
        m_painter->drawRoundedRect(r, radius * m_scale, radius * m_scale);
    else
        m_painter->drawRect(r);
    m_painter->restore();
}

void PdfCanvas::line(QPointF from, QPointF to, const QColor& colour, double width) const
{
    if (!m_painter)
        return;
    m_painter->save();
    // The flat cap ends the line exactly at its points; QPen's default square cap would add half
    // the width at each end.
    m_painter->setPen(QPen(colour, width * m_scale, Qt::SolidLine, Qt::FlatCap));
    m_painter->drawLine(from * m_scale, to * m_scale);
    m_painter->restore();
}

void PdfCanvas::text(const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                     Qt::Alignment alignment) const
{
    if (!m_painter)
        return;
    // One line: a line break inside the text (typed or scanned) parts words, it never joins them.
    QString shown = text;
    for (QChar& ch : shown) {
        if (ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = u' ';
    }
    const QFontMetricsF metrics(font, m_device);
    const QRectF r = device(rect);
    // Only a right or centred line is measured: shaping a text costs as much as drawing it.
    double x = r.left();
    // Text wider than the rectangle is not cut: right-aligned it spills over the left edge,
    // centred over both.
    if (alignment & Qt::AlignRight)
        x = r.right() - metrics.horizontalAdvance(shown);
    else if (alignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - metrics.horizontalAdvance(shown)) / 2;
    double top = r.top();
    if (alignment & Qt::AlignVCenter)
        top = r.top() + (r.height() - metrics.height()) / 2;
    // The pen and font are put back by hand: a painter's restore() makes a PDF writer write its
    // whole graphics state (clip included) again, for every line of text.
    const QFont oldFont = m_painter->font();
    const QPen oldPen = m_painter->pen();
    m_painter->setFont(font);
    m_painter->setPen(colour);
    // drawText() at a point takes the baseline, hence the ascent added to the top.
    m_painter->drawText(QPointF(x, top + metrics.ascent()), shown);
    m_painter->setPen(oldPen);
    m_painter->setFont(oldFont);
}

double PdfCanvas::paragraph(const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                            Qt::Alignment alignment) const
{
    // Only the rectangle's width limits the text; its height is not checked, so a long text runs
    // on below the bottom.
    const QStringList lines = wrap(text, font, rect.width());
    const double height = lineHeight(font);
    double y = rect.top();
    for (const QString& line : lines) {
        this->text(QRectF(rect.left(), y, rect.width(), height), line, font, colour, alignment);
        y += height;
    }
    return y - rect.top();
}

void PdfCanvas::image(const QRectF& rect, const QImage& image, const QString& unreadable) const
{
    if (!image.isNull() || unreadable.isEmpty()) {
        this->image(rect, image);
        return;
    }
    box(rect, PdfPalette::PanelFill, 0, PdfPalette::Rule, 0.5);
    const QFont small = font(7);
    const QRectF inner = rect.adjusted(6, 6, -6, -6);
    // Capped at the room inside, so an overlong sentence starts at the top of the panel and not
    // above it. A 16 point sentence in 40 points of room starts 12 down.
    const double height = std::min(textHeight(unreadable, small, inner.width()), inner.height());
    paragraph(QRectF(inner.left(), inner.top() + (inner.height() - height) / 2, inner.width(), height),
              unreadable, small, PdfPalette::Grey, Qt::AlignHCenter);
}

void PdfCanvas::image(const QRectF& rect, const QImage& image) const
{
    if (!m_painter || image.isNull() || rect.isEmpty())
        return;
    // A 400 x 300 image in a 200 x 200 rectangle becomes 200 x 150, set 25 down.
    const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.left() + (rect.width() - fitted.width()) / 2,
                        rect.top() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(device(target), PdfImages::printable(image));
    m_painter->restore();
}

void PdfCanvas::imageFilled(const QRectF& rect, const QImage& image, double radius) const
{
    if (!m_painter || image.isNull() || rect.isEmpty())
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = device(rect);
    if (radius > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(target, radius * m_scale, radius * m_scale);
        // Intersecting keeps the picture inside a cut already made by clipped(); replacing the
        // clip would undo that cut.
        m_painter->setClipPath(rounded, Qt::IntersectClip);
    }
    m_painter->drawImage(target, PdfImages::printable(image));
    m_painter->restore();
}

void PdfCanvas::clipped(const QRectF& rect, const std::function<void()>& draw) const
{
    if (!m_painter) {
        // The callback still runs when only measuring, so whatever it works out is there in both
        // passes.
        draw();
        return;
    }
    m_painter->save();
    m_painter->setClipRect(device(rect), Qt::IntersectClip);
    // The callback must balance its own saves and restores, or the restore() below takes back the
    // wrong state.
    draw();
    m_painter->restore();
}
