/*
 * Turns a common-area inspection into the bytes of a PDF. The record is first flattened into
 * findings, counts and photo paths; that content is then planned as sheets of measured units, and
 * the sheets are split into pages, which are drawn last. Each unit fixes its height and cut points
 * when it is made and carries a function that paints it later, so both halves must use the same
 * fonts, widths and insets. Photos have to be loaded after the content is made and before the
 * writer runs. Page breaks are decided here, and the PDF flow receives one finished page at a
 * time.
 */
#include "core/inspections/property_inspection_pdf_service.h"

#include "core/inspections/inspection_report_support.h"
#include "core/inspections/inspection_terms.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/store/json_text.h"
#include "platform/app_error.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Sizes here are in points. The margins go into contentWidth(), into the room that writePdf()
// computes and into the flow itself, so planned and drawn pages agree only while all three use
// these constants.
constexpr double MarginLeft = 34;
constexpr double MarginTop = 28;
constexpr double MarginRight = 34;
constexpr double MarginBottom = 32;
constexpr double HeaderGap = 10;
// Used both as the size loadPhotos() reduces the pictures to and as the rectangle photoBox()
// reserves for them.
const QSizeF PictureArea(190, 105);

// The status words as records store them. They are compared with stored text and translated only
// for display, so they must not follow the language in use.
const QString Satisfactory = QStringLiteral("Satisfactory");
const QString Issue = QStringLiteral("Issue");
const QString NotApplicable = QStringLiteral("N/A");

QPageSize letter()
{
    return QPageSize(QPageSize::Letter);
}

double contentWidth()
{
    // Letter is 612 points wide, which leaves 612 - 34 - 34 = 544 for the content.
    return letter().size(QPageSize::Point).width() - MarginLeft - MarginRight;
}

using Paint = std::function<void(const PdfCanvas& canvas, const QRectF& rect)>;

// A piece of a page's content, laid out at the content width. It is kept whole on its page
// unless it is taller than a page can hold; then it is cut at one of its breaks (offsets from
// its top between two lines of text) and goes on on the next page.
struct Unit {
    // Has to equal what `paint` really covers, because the paginator adds up heights and never
    // measures the drawing.
    double height = 0;
    // In rising order: the paginator takes the last one that fits, or the first one beyond the
    // current position.
    QList<double> breaks;
    Paint paint; // none: empty space
    // Makes the paginator put an area band above the unit where one is needed.
    bool finding = false;
    QString area; // a finding's area
};

// The offsets after each line but the last, from `top`.
QList<double> lineBreaks(double top, int lines, double lineHeight)
{
    // With top 6, three lines and a line height of 12 this gives 18 and 30. A single line gives no
    // break, so it cannot be cut.
    QList<double> breaks;
    for (int i = 1; i < lines; ++i)
        breaks.append(top + i * lineHeight);
    return breaks;
}

// Leaves `paint` unset, which is how the paginator tells space that may be dropped from content
// that may not.
Unit gap(double points)
{
    Unit u;
    u.height = points;
    return u;
}

// ---- The frame ---------------------------------------------------------------------------

PdfLetterhead letterheadOf(const PropertyInspectionReport& report)
{
    PdfLetterhead head;
    head.logo.size = 42;
    head.logo.radius = 6;
    head.logo.initialsFill = PdfPalette::DeepBlue;
    head.logo.initialsPoints = 11;
    head.picture = report.logo;
    head.column = {
        {report.settings.companyName.isEmpty() ? PropertySettings::DefaultCompanyName
                                               : report.settings.companyName,
         14, true, PdfPalette::DeepBlue},
        // Printed even when empty.
        {report.settings.buildingName, 8},
    };
    // Left out when empty, so that no blank line is reserved under the building name.
    if (!report.settings.address.isEmpty())
        head.column.append({report.settings.address, 7});
    head.title.lines = {
        {report.strings.pdfReportNumber().arg(report.reportNumber), 7, true, PdfPalette::Black, 0, 1},
        {report.strings.srLocationCommon(), 8, true, PdfPalette::DeepBlue, 0, 1},
    };
    head.ruleGap = 7;
    head.ruleWidth = 1.5;
    return head;
}

PdfPageFooter pageFooter(const AppStrings& s)
{
    PdfPageFooter footer;
    footer.spaceAbove = 7.5;
    footer.ruleWidth = 1;
    footer.ruleGapBelow = 7.5;
    footer.left = s.pdfGeneratedBy();
    footer.strings = s;
    footer.colour = PdfPalette::Grey;
    return footer;
}

// ---- Content pieces ----------------------------------------------------------------------

Unit heading(const PdfCanvas& c, const QString& title)
{
    // Put in capitals before it is measured, since capitals are usually wider and can wrap onto
    // more lines.
    const QString caps = title.toUpper();
    const double inner = contentWidth() - 16;
    const int lines = int(c.wrap(caps, c.font(10, true), inner).size());
    const double lh = c.lineHeight(c.font(10, true));
    Unit u;
    // The padding is 6 above and 6 below the text, so two lines of 12 make 36. The breaks start at
    // the same 6, and the painter insets by the same 8 and 6.
    u.height = 12 + lines * lh;
    u.breaks = lineBreaks(6, lines, lh);
    // Captures by value because it runs long after this function has returned, and draws on the
    // canvas it is given, not on the one used for measuring.
    u.paint = [caps](const PdfCanvas& c, const QRectF& r) {
        c.box(r, PdfPalette::DeepBlue, 5);
        c.paragraph(r.adjusted(8, 6, -8, -6), caps, c.font(10, true), PdfPalette::White);
    };
    return u;
}

// Wraps at the full content width both here and when painting, so the line count behind the height
// holds for the drawing.
Unit paragraphUnit(const PdfCanvas& c, const QString& text, const QFont& font, const QColor& colour)
{
    const int lines = int(c.wrap(text, font, contentWidth()).size());
    const double lh = c.lineHeight(font);
    Unit u;
    u.height = lines * lh;
    u.breaks = lineBreaks(0, lines, lh);
    u.paint = [text, font, colour](const PdfCanvas& c, const QRectF& r) {
        c.paragraph(r, text, font, colour);
    };
    return u;
}

// Builds the two-column table of labels and values. Column widths come from the widest text on
// each side, then each row is as high as the longer of its two wrapped cells. The painter walks
// the same rows with the same numbers.
Unit infoGrid(const PdfCanvas& c, const QList<std::pair<QString, QString>>& rows)
{
    constexpr double Inset = 6;
    const QFont font = c.font(9);
    const double width = contentWidth();
    double labelNeed = 0;
    double valueNeed = 0;
    for (const auto& [label, value] : rows) {
        labelNeed = std::max(labelNeed, c.textWidth(label, font));
        // Measured line by line, so a value with line breaks asks only for the width of its
        // longest line.
        for (const QString& line : value.split(u'\n'))
            valueNeed = std::max(valueNeed, c.textWidth(line, font));
    }
    labelNeed += 2 * Inset;
    valueNeed += 2 * Inset;
    // The columns share the width in proportion to their widest texts; a very long value still
    // leaves the labels room for themselves.
    double labelWidth = width * labelNeed / (labelNeed + valueNeed);
    // With labels needing 100 and values 2620, the proportional share of 544 would be 20, so the
    // labels get their 100. The cap of half the width keeps very long labels from squeezing out
    // the values.
    labelWidth = std::max(labelWidth, std::min(labelNeed, width / 2));
    const double valueWidth = width - labelWidth;
    const double lh = c.lineHeight(font);
    QList<int> lines;
    QList<double> breaks;
    double height = 0;
    for (const auto& [label, value] : rows) {
        const int n = int(std::max(c.wrap(label, font, labelWidth - 2 * Inset).size(),
                                   c.wrap(value, font, valueWidth - 2 * Inset).size()));
        // A cut is also allowed between two rows. Offset 0 is skipped because nothing lies above
        // it, and adding the boundary before the row's own line breaks keeps the list rising.
        if (height > 0)
            breaks.append(height);
        breaks.append(lineBreaks(height + Inset, n, lh));
        lines.append(n);
        height += n * lh + 2 * Inset;
    }
    Unit u;
    u.height = height;
    u.breaks = breaks;
    u.paint = [=](const PdfCanvas& c, const QRectF& r) {
        double y = r.top();
        const double split = r.left() + labelWidth;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const double h = lines[i] * lh + 2 * Inset;
            c.paragraph(QRectF(r.left() + Inset, y + Inset, labelWidth - 2 * Inset, 0), rows[i].first, font,
                        PdfPalette::Black);
            c.paragraph(QRectF(split + Inset, y + Inset, valueWidth - 2 * Inset, 0), rows[i].second, font,
                        PdfPalette::Black);
            y += h;
            if (i + 1 < rows.size())
                c.line(QPointF(r.left(), y), QPointF(r.right(), y), PdfPalette::Rule, 0.5);
        }
        c.line(QPointF(split, r.top()), QPointF(split, r.bottom()), PdfPalette::Rule, 0.5);
        c.box(r, QColor(), 0, PdfPalette::Rule, 0.5);
    };
    return u;
}

struct SummaryFigures {
    int total = 0;
    int satisfactory = 0;
    int issues = 0;
    int notApplicable = 0;
    int photos = 0;
};

// Draws the five figures side by side, each over its label. It has no breaks, so a row that does
// not fit moves to the next page in one piece.
Unit summaryRow(const PdfCanvas& c, const SummaryFigures& f, const AppStrings& s)
{
    struct Box {
        QString label;
        int value;
        QColor colour;
    };
    const QList<Box> boxes{
        {s.totalCaps(), f.total, PdfPalette::DeepBlue},
        {s.satisfactoryCaps(), f.satisfactory, PdfPalette::Teal},
        {s.piChipIssues(), f.issues, PdfPalette::Red},
        {s.notApplicable(), f.notApplicable, PdfPalette::Grey},
        {s.piChipPhotos(), f.photos, PdfPalette::Orange},
    };
    Unit u;
    u.height = 12 + c.lineHeight(c.font(13, true)) + c.lineHeight(c.font(6, true));
    u.paint = [boxes](const PdfCanvas& c, const QRectF& r) {
        const double slot = r.width() / double(boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            // Each box gives up 5 points of its slot as the space to its neighbour: 544 / 5 =
            // 108.8, of which 103.8 is filled.
            const QRectF box(r.left() + double(i) * slot, r.top(), slot - 5, r.height());
            c.box(box, PdfPalette::PanelFill, 5);
            const QRectF inner = box.adjusted(6, 6, -6, -6);
            c.text(inner, QString::number(boxes[i].value), c.font(13, true), boxes[i].colour,
                   Qt::AlignHCenter | Qt::AlignTop);
            c.text(inner.adjusted(0, c.lineHeight(c.font(13, true)), 0, 0), boxes[i].label, c.font(6, true),
                   boxes[i].colour, Qt::AlignHCenter | Qt::AlignTop);
        }
    };
    return u;
}

// The area's name on a light band as wide as its text, 4 of space above it.
Unit areaBand(const PdfCanvas& c, const QString& area)
{
    const QFont font = c.font(8, true);
    // A point of slack, so that the measured width itself does not wrap the name.
    const double inner = std::min(contentWidth() - 12, c.textWidth(area, font) + 1);
    const int lines = int(c.wrap(area, font, inner).size());
    const double lh = c.lineHeight(font);
    Unit u;
    // 4 of space, then 4 of padding above and below the text. The text therefore starts at 8,
    // where the breaks start too.
    u.height = 4 + 8 + lines * lh;
    u.breaks = lineBreaks(8, lines, lh);
    u.paint = [=](const PdfCanvas& c, const QRectF& r) {
        const QRectF band(r.left(), r.top() + 4, inner + 12, r.height() - 4);
        c.box(band, PdfPalette::BlueTint);
        c.paragraph(QRectF(band.left() + 6, band.top() + 4, inner, 0), area, font, PdfPalette::DeepBlue);
    };
    return u;
}

// Takes the stored status, not the translated one, so the colour does not depend on the language.
// Texts other than the two tested here get the teal.
QColor chipFill(const QString& status)
{
    if (status == Issue)
        return PdfPalette::RedTint;
    if (status == NotApplicable)
        return PdfPalette::GreyTint;
    return PdfPalette::TealTint;
}

// Lays out one checklist item: name and notes wrapped on the left, the status on a tinted chip at
// the top right. The row is as high as the taller of the two sides.
Unit findingRow(const PdfCanvas& c, const PropertyInspectionReport::Finding& finding, const AppStrings& s)
{
    const QFont nameFont = c.font(8, true);
    const QFont notesFont = c.font(7);
    const QFont chipFont = c.font(7, true);
    const QString stored = finding.status;
    const QString status = InspectionTerms::shown(stored, s);
    const QString notes = finding.notes.isEmpty() ? QString() : s.pdfNotesLine().arg(finding.notes);
    const QString name = InspectionTerms::shown(finding.name, s);
    const double chipWidth = c.textWidth(status, chipFont) + 12;
    const double chipHeight = c.lineHeight(chipFont) + 6;
    // The chip is sized first and the text takes the rest: a 60-point chip leaves 544 - 60 - 8 =
    // 476. The lower limit of 40 keeps a very long status from leaving no width to wrap in.
    const double textWidth = std::max(40.0, contentWidth() - chipWidth - 8);
    const int nameLines = int(c.wrap(name, nameFont, textWidth).size());
    const int noteLines = notes.isEmpty() ? 0 : int(c.wrap(notes, notesFont, textWidth).size());
    const double nameHeight = nameLines * c.lineHeight(nameFont);
    const double text = nameHeight + noteLines * c.lineHeight(notesFont);
    Unit u;
    u.finding = true;
    // Shown as the band names it; two stored areas never share a shown name.
    u.area = InspectionTerms::shown(finding.area, s);
    u.height = 4 + std::max(text, chipHeight) + 4;
    u.breaks = lineBreaks(4, nameLines, c.lineHeight(nameFont));
    if (noteLines > 0) {
        // The boundary between name and notes is a break of its own, as lineBreaks() leaves out
        // the end of the name.
        u.breaks.append(4 + nameHeight);
        u.breaks.append(lineBreaks(4 + nameHeight, noteLines, c.lineHeight(notesFont)));
    }
    u.paint = [=](const PdfCanvas& c, const QRectF& r) {
        // The notes start below the height the name really took when drawn.
        const double used =
            c.paragraph(QRectF(r.left(), r.top() + 4, textWidth, 0), name, nameFont, PdfPalette::Black);
        if (!notes.isEmpty())
            c.paragraph(QRectF(r.left(), r.top() + 4 + used, textWidth, 0), notes, notesFont,
                        PdfPalette::Grey);
        const QRectF chip(r.right() - chipWidth, r.top() + 4, chipWidth, chipHeight);
        c.box(chip, chipFill(stored));
        c.text(chip, status, chipFont, PdfPalette::Black, Qt::AlignCenter);
        // Raised by half the line's thickness, so the rule lies wholly inside the row and is not
        // clipped or covered by the next one.
        const double y = r.bottom() - 0.25;
        c.line(QPointF(r.left(), y), QPointF(r.right(), y), PdfPalette::Rule, 0.5);
    };
    return u;
}

// Builds a framed box with the picture on the left and the area and item names on the right. Its
// usual height is 8 + 105 + 8 = 121; only a taller text column makes it grow.
Unit photoBox(const PdfCanvas& c, const PropertyInspectionReport::Photo& photo, const AppStrings& s)
{
    const QString area = InspectionTerms::shown(photo.area, s);
    const QString item = InspectionTerms::shown(photo.item, s);
    constexpr double Inset = 7 + 1;
    const QFont areaFont = c.font(9, true);
    const QFont itemFont = c.font(8);
    // What is left beside the picture: 544 - 16 - 190 - 10 = 328.
    const double column = contentWidth() - 2 * Inset - PictureArea.width() - 10;
    const int areaLines = int(c.wrap(area, areaFont, column).size());
    const int itemLines = int(c.wrap(item, itemFont, column).size());
    const double areaHeight = areaLines * c.lineHeight(areaFont);
    const double text = areaHeight + itemLines * c.lineHeight(itemFont);
    Unit u;
    u.height = 2 * Inset + std::max(PictureArea.height(), text);
    // Only a text column taller than the picture may be cut, below the picture.
    QList<double> breaks = lineBreaks(Inset, areaLines, c.lineHeight(areaFont));
    breaks.append(Inset + areaHeight);
    breaks.append(lineBreaks(Inset + areaHeight, itemLines, c.lineHeight(itemFont)));
    for (double b : breaks) {
        // Breaks at or above 8 + 105 = 113 are thrown away, since a cut there would slice the
        // picture.
        if (b > Inset + PictureArea.height())
            u.breaks.append(b);
    }
    // QImage shares its pixels between copies, so holding it in the painter costs little and keeps
    // the picture alive until the page is drawn.
    const QImage image = photo.image;
    const QString unreadable = photo.unreadable;
    u.paint = [=](const PdfCanvas& c, const QRectF& r) {
        c.box(r, QColor(), 5, PdfPalette::Rule, 1);
        // Both the picture and the reason it could not be read are passed on, so the reserved
        // space stays the same in either case.
        c.image(QRectF(r.left() + Inset, r.top() + Inset, PictureArea.width(), PictureArea.height()), image,
                unreadable);
        const double x = r.left() + Inset + PictureArea.width() + 10;
        const double used =
            c.paragraph(QRectF(x, r.top() + Inset, column, 0), area, areaFont, PdfPalette::DeepBlue);
        c.paragraph(QRectF(x, r.top() + Inset + used, column, 0), item, itemFont, PdfPalette::Black);
    };
    return u;
}

// Draws two lines of equal length 20 points apart, 262 each at a width of 544, with the signature
// label under the first and the date label under the second.
Unit signatureLines(const PdfCanvas& c, const AppStrings& s)
{
    Unit u;
    u.height = 1 + 4 + c.lineHeight(c.font(9));
    const QStringList labels{s.pdfInspectorSignature(), s.pdfDate()};
    u.paint = [labels](const PdfCanvas& c, const QRectF& r) {
        const double width = (r.width() - 20) / 2;
        for (int i = 0; i < 2; ++i) {
            const double x = r.left() + i * (width + 20);
            c.line(QPointF(x, r.top() + 0.5), QPointF(x + width, r.top() + 0.5), PdfPalette::SignatureLine,
                   1);
            c.text(QRectF(x, r.top() + 5, width, 0), labels[i], c.font(9), PdfPalette::Black);
        }
    };
    return u;
}

// ---- Pages ---------------------------------------------------------------------------------

// One page of the report as the report is planned: its content, and what a further page of the
// same kind starts with when the content does not fit.
struct Sheet {
    // Placed from the top of a new page, with the sheet's own heading as the first unit.
    std::vector<Unit> units;
    // Put at the top of each further page and not used on the first one, whose heading is already
    // among `units`.
    std::vector<Unit> continuation;
};

// A slice of a unit, from offset `from` to offset `to` within it. The unit is shared because a cut
// one appears on several pages, and because the drawing functions still need it after the plan is
// gone.
struct Placed {
    std::shared_ptr<const Unit> unit;
    double from = 0;
    double to = 0;
};
using Page = std::vector<Placed>;

// Lays the sheets out on pages whose content runs from `top` to `bottom`. Every finding that is
// the first on its page, or whose area differs from the finding above it, gets its area band.
class Paginator {
public:
    // `room` is the height left for content once margins, letterhead and footer are taken off. The
    // canvas is kept by reference and must outlive the paginator.
    Paginator(const PdfCanvas& canvas, double room) : m_canvas(canvas), m_room(room) {}

    std::vector<Page> pages;

    // Each sheet opens a new page, even when the one before has space left. The sheet has to live
    // for the duration of the call, since its continuation is kept as a pointer; its units are
    // copied.
    void add(const Sheet& sheet)
    {
        m_continuation = &sheet.continuation;
        startPage(true);
        for (const Unit& unit : sheet.units)
            place(std::make_shared<const Unit>(unit));
    }

private:
    // Resets what is known about the page. Forgetting the last area is what makes the band appear
    // again at the top of a continued page.
    void startPage(bool first)
    {
        pages.emplace_back();
        m_used = 0;
        m_hasContent = false;
        m_lastArea.reset();
        if (!first) {
            // Goes through put() and not finish(), so the repeated heading does not count as
            // content. Otherwise a piece too large for any page would ask for new pages without
            // end.
            for (const Unit& unit : *m_continuation)
                put(std::make_shared<const Unit>(unit), 0, unit.height);
        }
    }
    // Adds a slice without testing whether it fits; place() and startPage() decide that
    // beforehand.
    void put(std::shared_ptr<const Unit> unit, double from, double to)
    {
        pages.back().push_back({std::move(unit), from, to});
        m_used += to - from;
    }
    double left() const { return m_room - m_used; }

    // Places one unit, over as many pages as it needs. Each turn of the loop tries the rest of the
    // unit here, then whole on a new page, then the largest slice that fits, and at last a forced
    // slice. Each turn either places something or moves to a page without content, so the loop
    // ends.
    void place(const std::shared_ptr<const Unit>& unit)
    {
        if (!unit->paint) {
            // Space that does not fit is dropped: the next piece starts the new page, and a
            // sheet never ends on a page of its heading alone.
            if (unit->height <= left())
                put(unit, 0, unit->height);
            return;
        }
        double from = 0;
        while (true) {
            std::shared_ptr<const Unit> band;
            // Worked out again on each turn, because a new page has no last area and therefore
            // needs the band even within the same area.
            if (unit->finding && (!m_lastArea || *m_lastArea != unit->area))
                band = std::make_shared<const Unit>(areaBand(m_canvas, unit->area));
            const double bandHeight = band ? band->height : 0;
            const double rest = unit->height - from;
            if (bandHeight + rest <= left()) {
                finish(band, unit, from, unit->height);
                return;
            }
            // Whole on a fresh page when it fits there.
            if (m_hasContent && bandHeight + rest <= m_room - preambleHeight()) {
                startPage(false);
                continue;
            }
            // Else as much as fits here, cut between two lines.
            std::optional<double> cut;
            // Keeps the last break that fits, which is the largest slice because the breaks rise.
            // The small tolerance stops a break equal to `from` from giving an empty slice.
            for (double b : unit->breaks) {
                if (b > from + 1e-6 && bandHeight + (b - from) <= left())
                    cut = b;
            }
            // Nothing can be cut off here, so the unit tries a page without content. There
            // m_hasContent is false and this branch cannot be taken a second time in a row.
            if (!cut && m_hasContent) {
                startPage(false);
                continue;
            }
            if (!cut) {
                // Not even one line fits on an empty page: place the next line regardless.
                cut = unit->height;
                // Takes the shortest slice beyond `from`, or the whole rest if no break is left.
                // It may run over the room, but it guarantees progress.
                for (double b : unit->breaks) {
                    if (b > from + 1e-6) {
                        cut = b;
                        break;
                    }
                }
            }
            finish(band, unit, from, *cut);
            if (*cut >= unit->height - 1e-6)
                return;
            // The rest goes on at the cut on the next page: a unit cut at 300 is placed there from
            // 300, under the continuation heading and, for a finding, a repeated band.
            from = *cut;
            startPage(false);
        }
    }
    void finish(const std::shared_ptr<const Unit>& band, const std::shared_ptr<const Unit>& unit, double from,
                double to)
    {
        if (band)
            put(band, 0, band->height);
        put(unit, from, to);
        // Set only here, so it means that the page holds a piece of the sheet itself and not just
        // a repeated heading.
        m_hasContent = true;
        // Other units leave the last area alone, so only findings decide when a new band is due.
        if (unit->finding)
            m_lastArea = unit->area;
    }
    // The height a further page loses before its first unit. The area band is not included;
    // place() adds it.
    double preambleHeight() const
    {
        double h = 0;
        for (const Unit& unit : *m_continuation)
            h += unit.height;
        return h;
    }

    const PdfCanvas& m_canvas;
    double m_room;
    const std::vector<Unit>* m_continuation = nullptr;
    double m_used = 0;
    bool m_hasContent = false;
    std::optional<QString> m_lastArea;
};

// Used for a sheet's opening and for its continuation alike, so further pages start exactly like
// the first one of a list.
std::vector<Unit> headed(const PdfCanvas& c, const QString& title, double below)
{
    std::vector<Unit> units;
    units.push_back(heading(c, title));
    units.push_back(gap(below));
    return units;
}

// Splits the list from index `from` on: 25 entries from 10 in sixes give 10 to 15, 16 to 21 and 22
// to 24. A start past the end gives no runs, and `size` must be above zero or the loop would not
// advance.
template <typename T> QList<QList<T>> runs(const QList<T>& list, qsizetype from, qsizetype size)
{
    QList<QList<T>> out;
    for (qsizetype i = from; i < list.size(); i += size)
        out.append(list.mid(i, size));
    return out;
}

// Decides the order of the report: overview with the first findings, the remaining findings, the
// issues once more on their own, the photos and the completion page. Units are measured on `c`, so
// it must measure as the final writer does.
std::vector<Sheet> plan(const PdfCanvas& c, const PropertyInspectionReport& report)
{
    using Service = PropertyInspectionPdfService;
    // The total is the number of findings, not the sum of the three counts; a status that is none
    // of the known words is in the total alone.
    const SummaryFigures figures{int(report.findings.size()), report.satisfactory, report.issues,
                                 report.notApplicable, int(report.photos.size())};
    const AppStrings& s = report.strings;
    const QString findingsTitle = s.pdfInspectionFindings();
    const QString inspector = InspectionTerms::shown(report.record.inspector, s);
    std::vector<Sheet> sheets;

    Sheet overview;
    overview.units.push_back(
        paragraphUnit(c, s.pdfCommonAreaTitle(), c.font(16, true), PdfPalette::DeepBlue));
    overview.units.push_back(gap(8));
    overview.units.push_back(infoGrid(c, {{s.pdfPropertyCaps(), report.record.propertyName},
                                          {s.inspectionDetailInspector(), inspector},
                                          {s.dateCaps(), report.dateText},
                                          {s.pdfTimeEasternCaps(), report.timeText}}));
    overview.units.push_back(gap(10));
    overview.units.push_back(summaryRow(c, figures, s));
    overview.units.push_back(gap(12));
    for (Unit& unit : headed(c, findingsTitle, 6))
        overview.units.push_back(std::move(unit));
    for (const auto& finding : report.findings.mid(0, Service::OverviewFindings))
        overview.units.push_back(findingRow(c, finding, s));
    overview.continuation = headed(c, findingsTitle, 6);
    sheets.push_back(std::move(overview));

    auto listSheets = [&](const QList<PropertyInspectionReport::Finding>& list, qsizetype from,
                          qsizetype size, const QString& title) {
        for (const auto& run : runs(list, from, size)) {
            Sheet sheet;
            sheet.units = headed(c, title, 6);
            for (const auto& finding : run)
                sheet.units.push_back(findingRow(c, finding, s));
            sheet.continuation = headed(c, title, 6);
            sheets.push_back(std::move(sheet));
        }
    };
    // Starts where the overview stopped, so each finding is listed once in this part. When all of
    // them fit the overview, no sheet is added.
    listSheets(report.findings, Service::OverviewFindings, Service::FindingsPerPage, findingsTitle);
    // The heading for issues appears only if there are some. content() raises the count and fills
    // the list under the same condition, so they agree.
    if (report.issues > 0)
        listSheets(report.issueFindings, 0, Service::IssuesPerPage, s.pdfIssuesRequiringAttention());

    for (const auto& run : runs(report.photos, 0, Service::PhotosPerPage)) {
        Sheet sheet;
        sheet.units = headed(c, s.pdfPhotoAppendix(), 6);
        for (const auto& photo : run) {
            sheet.units.push_back(photoBox(c, photo, s));
            // Follows the last photo as well; if it does not fit at the foot of a page, the
            // paginator drops it.
            sheet.units.push_back(gap(10));
        }
        sheet.continuation = headed(c, s.pdfPhotoAppendix(), 6);
        sheets.push_back(std::move(sheet));
    }

    Sheet completion;
    const QString completionTitle = s.pdfInspectionCompletion();
    completion.units = headed(c, completionTitle, 12);
    completion.units.push_back(
        paragraphUnit(c, s.pdfCommonAreaCompleted().arg(inspector, report.dateText, report.timeText),
                      c.font(11), PdfPalette::Black));
    completion.units.push_back(gap(18));
    completion.units.push_back(summaryRow(c, figures, s));
    completion.units.push_back(gap(35));
    completion.units.push_back(signatureLines(c, s));
    completion.continuation = headed(c, completionTitle, 12);
    sheets.push_back(std::move(completion));
    return sheets;
}

} // namespace

// Must run before writePdf(), because photoBox() copies the image and the reason for a failure
// into its painter while the pages are planned.
void PropertyInspectionReport::loadPhotos()
{
    InspectionReportSupport::loadPhotos(photos, PictureArea);
}

// Pads with a zero on the left: 3 becomes "03", while 12 stays as it is.
QString PropertyInspectionPdfService::two(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

// An identifier of "a1b2-30" inspected on 7 March 2025 Eastern time gives the prefix and then
// "20250307-1230". Without the padding, January 12 and November 2 would both read "2025112". An
// identifier with no digits leaves the part after the dash empty.
QString PropertyInspectionPdfService::reportNumber(const PropertyInspectionRecord& record)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    QString digits;
    for (const QChar ch : record.id) {
        if (ch >= u'0' && ch <= u'9')
            digits.append(ch);
    }
    return ReportNumberPrefix + QString::number(eastern.year) + two(eastern.month) + two(eastern.day) + u'-' +
           digits;
}

QString PropertyInspectionPdfService::dateText(InspectionDateTime::Instant instant)
{
    // Both inspection reports date their pages alike.
    return InspectionReportSupport::dateText(instant);
}

// Flattens the record's areas into one list of findings and counts them by status along the way.
// Photo files are only listed here, with empty images. A malformed area or item throws, so no
// report is made from part of a record.
PropertyInspectionReport PropertyInspectionPdfService::content(const PropertyInspectionRecord& record,
                                                               const PropertySettings& settings)
{
    PropertyInspectionReport report;
    InspectionReportSupport::setHeading(report, record, settings, reportNumber(record));

    for (const QString& area : PropertyInspectionCatalogue::inCatalogueOrder(record.areas.keys())) {
        const QJsonValue list = record.areas.value(area);
        // An area without a list is passed over and leaves no trace in the report, unlike one
        // holding some other type, which throws.
        if (list.isNull() || list.isUndefined())
            continue;
        if (!list.isArray())
            throw AppError::format(QStringLiteral("The items of the area %1 are not a list.").arg(area));
        for (const QJsonValue& value : list.toArray()) {
            if (!value.isObject())
                throw AppError::format(QStringLiteral("An item of the area %1 is not a map.").arg(area));
            const QJsonObject item = value.toObject();
            PropertyInspectionReport::Finding finding;
            finding.area = area;
            finding.name = jsonText(item.value(QStringLiteral("name")));
            bool hasStatus = false;
            finding.status = jsonText(item.value(QStringLiteral("status")), &hasStatus);
            finding.notes = jsonText(item.value(QStringLiteral("notes")));
            // An item without a status counts as satisfactory. A status that matches none of the
            // three words raises no count but is still listed.
            if (!hasStatus || finding.status == Satisfactory)
                ++report.satisfactory;
            else if (finding.status == Issue)
                ++report.issues;
            else if (finding.status == NotApplicable)
                ++report.notApplicable;
            report.findings.append(finding);
            if (hasStatus && finding.status == Issue)
                report.issueFindings.append(finding);
            // One entry per file, so an item with three local photos gives three photo boxes. The
            // stored words go in untranslated; photoBox() translates them.
            for (const QString& file : InspectionReportSupport::localPhotoFiles(item))
                report.photos.append({area, finding.name, file, {}, {}});
        }
    }
    return report;
}

// Plans the pages on a measuring canvas first and then hands them to the flow. The photos of the
// report must be loaded by then.
QByteArray PropertyInspectionPdfService::writePdf(const PropertyInspectionReport& report)
{
    const PdfLetterhead letterhead = letterheadOf(report);
    const PdfPageFooter footer = pageFooter(report.strings);

    PdfFlow flow(letter(), QMarginsF(MarginLeft, MarginTop, MarginRight, MarginBottom));
    letterhead.install(flow, HeaderGap);
    footer.install(flow);

    // The pages are planned here, measured as the writer below measures (same resolution), and
    // handed to the flow one page per run, so the flow never breaks a page itself.
    constexpr int Resolution = 1200;
    // This writer exists only to give the canvas its font metrics; its bytes are never used.
    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter measuring(&buffer);
    measuring.setResolution(Resolution);
    const PdfCanvas canvas(&measuring);
    const double pageHeight = letter().size(QPageSize::Point).height();
    // A little short of the flow's own room, so that rounding never moves a piece on.
    const double room = pageHeight - MarginTop - MarginBottom - letterhead.height(canvas, contentWidth()) -
                        HeaderGap - footer.height(canvas) - 0.5;
    Paginator paginator(canvas, room);
    // Sheets are placed in order and read straight from the temporary plan, which lives until the
    // loop ends. The pages keep their own copies of the units.
    for (const Sheet& sheet : plan(canvas, report))
        paginator.add(sheet);

    for (const Page& page : paginator.pages) {
        flow.beginRun();
        for (const Placed& placed : page) {
            const double height = placed.to - placed.from;
            std::shared_ptr<const Unit> unit = placed.unit;
            const double from = placed.from;
            // An uncut unit is painted directly; only slices need the clipping below.
            const bool whole = from <= 0 && placed.to >= unit->height;
            flow.block([height](const PdfCanvas&, double) { return height; },
                       [unit, from, whole](const PdfCanvas& c, const QRectF& r) {
                           if (!unit->paint)
                               return;
                           if (whole) {
                               unit->paint(c, r);
                               return;
                           }
                           // save() and restore() keep the clip of one slice from cutting off what
                           // is drawn after it.
                           QPainter* painter = c.painter();
                           painter->save();
                           // The canvas works in points while QPainter clips in its own units, so
                           // the rectangle is scaled by hand.
                           const double s = c.scale();
                           painter->setClipRect(
                               QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s));
                           // Paints the whole unit, moved up by `from`, so that the wanted part
                           // lands in `r`: a slice from 300 starts 300 above it and the clip hides
                           // the rest.
                           unit->paint(c, QRectF(r.left(), r.top() - from, r.width(), unit->height));
                           painter->restore();
                       });
        }
    }
    PdfFlow::Metadata metadata;
    metadata.title = report.strings.pdfPropertyDocumentTitle().arg(report.record.propertyName);
    metadata.author = report.settings.companyName;
    metadata.subject = Subject;
    // Uses the resolution the pages were measured with; another one could round text widths
    // differently and wrap lines that were planned as one.
    return flow.toPdf(metadata, Resolution);
}

// Takes the record by value, because a coroutine may be suspended after the caller's own object is
// gone.
QCoro::Task<QByteArray> PropertyInspectionPdfService::buildPdf(PropertyInspectionRecord record)
{
    // Fetched before the first suspension, so a change of language while the settings load does
    // not reach this report.
    const AppStrings strings = stringsOf();
    std::function<PropertyInspectionReport(const PropertySettings&)> read =
        [record, strings](const PropertySettings& settings) {
            PropertyInspectionReport report = content(record, settings);
            report.strings = strings;
            return report;
        };
    std::function<QByteArray(std::shared_ptr<PropertyInspectionReport>)> write =
        [](std::shared_ptr<PropertyInspectionReport> report) { return writePdf(*report); };
    // onWorker() calls `read` once the settings are loaded, then loads the photos and runs `write`
    // on the worker. An exception from any of these steps comes out of this co_await.
    co_return co_await InspectionReportSupport::onWorker(read, write);
}
