/*
 * Draws the foot of each page and tells the flow how much height to reserve for it. Measuring and
 * painting walk the same parts from top to bottom, so a part added to one must be added to the
 * other or the text row leaves its reserved space.
 */
#include "core/pdf/pdf_page_footer.h"

#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"

double PdfPageFooter::bandHeight(const PdfCanvas& c) const
{
    // With the default inset of 9 this is 18 points plus one line of the band's face; text that
    // wraps is not allowed for.
    return bandText.isEmpty() ? 0 : 2 * bandInset + c.lineHeight(c.font(bandPoints));
}

double PdfPageFooter::height(const PdfCanvas& c) const
{
    // For example, 10 above, a rule of 1 and a gap of 6 give 17 plus the text row, which counts
    // even when `left` is empty.
    double h = spaceAbove;
    if (ruleWidth > 0)
        h += ruleWidth + ruleGapBelow;
    if (!bandText.isEmpty())
        h += bandHeight(c) + bandGapBelow;
    return h + c.lineHeight(c.font(points));
}

void PdfPageFooter::paint(const PdfCanvas& c, const QRectF& rect, int page, int pages) const
{
    double y = rect.top() + spaceAbove;
    if (ruleWidth > 0) {
        c.box(QRectF(rect.left(), y, rect.width(), ruleWidth), ruleColour);
        y += ruleWidth + ruleGapBelow;
    }
    if (!bandText.isEmpty()) {
        const QRectF band(rect.left(), y, rect.width(), bandHeight(c));
        c.box(band, bandFill, bandRadius);
        // Taking the inset off all four sides leaves exactly the one line height that bandHeight()
        // added.
        c.text(band.adjusted(bandInset, bandInset, -bandInset, -bandInset), bandText, c.font(bandPoints),
               bandTextColour);
        y = band.bottom() + bandGapBelow;
    }
    const QFont font = c.font(points);
    const QRectF row(rect.left(), y, rect.width(), c.lineHeight(font));
    if (!left.isEmpty())
        c.text(row, left, font, colour);
    const AppStrings& s = strings;
    // Chained arg() calls fill the lowest-numbered marker first, so the page goes in before the
    // total.
    const QString number = !right.isEmpty() ? right
                           : pageOfPages    ? s.pdfPageOfPages().arg(page).arg(pages)
                                            : s.pdfPage().arg(page);
    c.text(row, number, font, colour, Qt::AlignRight | Qt::AlignTop);
}

void PdfPageFooter::install(PdfFlow& flow) const
{
    // The callbacks hold their own copy, so this object may be changed or destroyed after the call
    // without affecting the flow.
    const PdfPageFooter footer = *this;
    flow.setFooter([footer](const PdfCanvas& c, double) { return footer.height(c); },
                   [footer](const PdfCanvas& c, const QRectF& rect, int page, int pages) {
                       footer.paint(c, rect, page, pages);
                   });
}
