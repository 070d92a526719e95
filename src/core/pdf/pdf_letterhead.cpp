/*
 * Lays out and paints a letterhead: a logo on the left, a column of lines beside it, a title block
 * on the right and a rule below. layout() fits the texts to the width, and both height() and
 * paint() go through it, so the space reserved and the space painted agree as long as they get the
 * same width. install() hands the two to a flow as its header.
 */
#include "core/pdf/pdf_letterhead.h"

#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"

#include <algorithm>

// Tries three things in turn: the line as it is, smaller type until the wrapped text keeps to
// maxLines, and at last cutting the text. A maxLines of 0 sets no limit, so such a line is only
// wrapped.
PdfLetterhead::Set PdfLetterhead::fit(const PdfCanvas& c, const Line& line, double width) const
{
    Set set;
    set.colour = line.colour;
    set.gapAbove = line.gapAbove;
    set.font = c.font(line.points, line.bold);
    // A line that fits as it is keeps it: a text measured exactly as wide as its room would
    // otherwise break on rounding.
    if (!line.text.contains(u'\n') && c.textWidth(line.text, set.font) <= width + 0.01) {
        set.lines = QStringList{line.text};
    } else {
        set.lines = c.wrap(line.text, set.font, width);
        const double smallest = line.points * smallestScale;
        // The small tolerance lets the smallest size itself be tried despite rounding in the
        // repeated subtraction. With a step of 0.5, a line of 10 points and a lower limit of 9
        // tries 9.5 and then 9.
        for (double points = line.points - ShrinkStep;
             line.maxLines > 0 && set.lines.size() > line.maxLines && points >= smallest - 1e-9;
             points -= ShrinkStep) {
            set.font = c.font(points, line.bold);
            set.lines = c.wrap(line.text, set.font, width);
        }
        // One line is cut from the text itself, not from its wrapped pieces joined again.
        if (line.maxLines > 0 && set.lines.size() > line.maxLines)
            set.lines = line.maxLines == 1 && !line.text.contains(u'\n')
                            ? QStringList{c.elided(line.text, set.font, width)}
                            : c.wrap(line.text, set.font, width, line.maxLines);
    }
    // Taken last, as the font may have shrunk above.
    set.lineHeight = c.lineHeight(set.font);
    return set;
}

PdfLetterhead::Layout PdfLetterhead::layout(const PdfCanvas& c, double width) const
{
    Layout l;
    // The widest part between forced line breaks, at full size, sets the width the title would
    // like.
    double natural = 0;
    for (const Line& line : title.lines) {
        for (const QString& part : line.text.split(u'\n'))
            natural = std::max(natural, c.textWidth(part, c.font(line.points, line.bold)));
    }
    // For a width of 500, a share of 0.5, a natural width of 300 and insets of 10, the title gets
    // 250 rather than 320, and its text 230.
    l.titleWidth = std::min(natural + 2 * title.insetAcross, width * title.maxShare);
    const double titleRoom = std::max(1.0, l.titleWidth - 2 * title.insetAcross);
    l.titleHeight = 2 * title.insetDown;
    for (const Line& line : title.lines) {
        l.title.append(fit(c, line, titleRoom));
        l.titleHeight += l.title.back().height();
    }
    const double titleRoomAcross = title.lines.isEmpty() ? 0 : l.titleWidth + titleGap;
    // The column takes what the logo and title leave, but at least 40 points, so the wrapping
    // never gets a zero or negative width.
    l.columnWidth = std::max(40.0, width - logoRoom() - titleRoomAcross);
    for (const Line& line : column) {
        l.column.append(fit(c, line, l.columnWidth));
        l.columnHeight += l.column.back().height();
    }
    l.row = std::max({logo.size, l.columnHeight, l.titleHeight});
    return l;
}

double PdfLetterhead::height(const PdfCanvas& c, double width) const
{
    return layout(c, width).row + ruleGap + ruleWidth;
}

void PdfLetterhead::paint(const PdfCanvas& c, const QRectF& rect) const
{
    const Layout l = layout(c, rect.width());
    // Centred parts share the row's middle: in a row of 80, a column 50 high starts 15 down.
    // Otherwise all start at the top.
    auto topOf = [&](double height) { return rect.top() + (centred ? (l.row - height) / 2 : 0); };

    const QRectF box(rect.left(), topOf(logo.size), logo.size, logo.size);
    if (logo.size > 0) {
        if (logo.frameFill.isValid() || logo.frameBorder.isValid())
            c.box(box, logo.frameFill, logo.radius, logo.frameBorder, logo.frameBorder.isValid() ? 1 : 0);
        if (picture) {
            c.image(box.adjusted(logo.inset, logo.inset, -logo.inset, -logo.inset), *picture);
        } else {
            if (logo.initialsFill.isValid())
                c.box(box, logo.initialsFill, logo.radius);
            c.text(box, logo.initials, c.font(logo.initialsPoints, true), logo.initialsColour,
                   Qt::AlignCenter);
        }
    }

    const double x = rect.left() + logoRoom();
    double y = topOf(l.columnHeight);
    for (const Set& set : l.column) {
        y += set.gapAbove;
        for (const QString& line : set.lines) {
            c.text(QRectF(x, y, l.columnWidth, set.lineHeight), line, set.font, set.colour);
            y += set.lineHeight;
        }
    }

    const QRectF block(rect.right() - l.titleWidth, topOf(l.titleHeight), l.titleWidth, l.titleHeight);
    if (title.fill.isValid())
        c.box(block, title.fill, title.radius);
    const double inner = block.width() - 2 * title.insetAcross;
    y = block.top() + title.insetDown;
    for (const Set& set : l.title) {
        y += set.gapAbove;
        for (const QString& line : set.lines) {
            c.text(QRectF(block.left() + title.insetAcross, y, inner, set.lineHeight), line, set.font,
                   set.colour, title.alignment | Qt::AlignTop);
            y += set.lineHeight;
        }
    }

    // Placed by the row height and gap that height() adds up, so the rule ends at the bottom of
    // the reserved space.
    c.box(QRectF(rect.left(), rect.top() + l.row + ruleGap, rect.width(), ruleWidth), ruleColour);
}

void PdfLetterhead::install(PdfFlow& flow, double gapBelow) const
{
    // The flow calls these functions later, when this object may be gone, so they hold a copy.
    // Changes made after install() do not reach the flow.
    const PdfLetterhead head = *this;
    flow.setHeader([head](const PdfCanvas& c, double width) { return head.height(c, width); },
                   [head](const PdfCanvas& c, const QRectF& rect) { head.paint(c, rect); }, gapBelow);
}
