/*
 * Builds the inspection report and lays it out as a Letter-size document, either as PDF bytes or
 * as a print job. content() turns a record into an InspectionReport of findings grouped by section
 * with their photo paths, and compose() places the pieces on a PdfFlow in reading order. A piece
 * usually gives the flow two functions, one measuring its height for a width and one drawing into
 * a rectangle, and both must use the same fonts, paddings and gaps. buildPdf() and printJob()
 * prepare the report through InspectionReportSupport::onWorker() and share compose(), so both
 * outputs have the same layout.
 */
#include "core/inspections/inspection_pdf_service.h"

#include "core/inspections/inspection_report_support.h"
#include "core/inspections/inspection_terms.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/store/json_text.h"
#include "platform/app_error.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

constexpr double PageMarginLeft = 36;
constexpr double PageMarginTop = 30;
constexpr double PageMarginRight = 36;
constexpr double PageMarginBottom = 34;
// Photos are laid two to a row, so a full run holds four rows. compose() steps by two inside a
// run, so this should stay even.
constexpr int PhotosPerRun = 8;
constexpr double PictureHeight = 96;
constexpr double CellGapRight = 5;
constexpr double CellGapBelow = 6;
constexpr double CellInset = 5;

// These four are stored values that the code compares or fills in, not display text; they are
// translated when shown, so they must not follow the document's language.
const QString Other = QStringLiteral("OTHER");
const QString NotCompleted = QStringLiteral("Not completed");
const QString Defect = QStringLiteral("Defect");
const QString Satisfactory = QStringLiteral("Satisfactory");

// content() uses the flag to put in a default for a missing value, which is different from keeping
// a text that is present but empty.
QString text(const QJsonObject& item, const char* key, bool* present = nullptr)
{
    return jsonText(item.value(QLatin1String(key)), present);
}

// A stored status as the document's language names it.
QString statusShown(const QString& status, const AppStrings& s)
{
    return status == NotCompleted ? s.inspectionDetailNotCompleted() : InspectionTerms::shown(status, s);
}

// Takes the stored status, not the translated one. Whatever is neither a defect nor satisfactory,
// including "Not completed", is grey.
QColor statusColour(const QString& status)
{
    if (status == Defect)
        return PdfPalette::Red;
    if (status == Satisfactory)
        return PdfPalette::Teal;
    return PdfPalette::Grey;
}

// The picture area of a photo cell: half the content width less the cell's margins and border.
QSizeF pictureSize()
{
    // Letter is 612 points wide, so the content is 540, a cell 270 - 5 = 265 and the picture 265 -
    // 10 - 2 = 253 by 96. photoRow() works out the same width from the flow's rectangle; a change
    // to one has to be made in the other.
    const double content =
        QPageSize(QPageSize::Letter).size(QPageSize::Point).width() - PageMarginLeft - PageMarginRight;
    const double cell = content / 2 - CellGapRight;
    return {cell - 2 * CellInset - 2, PictureHeight};
}

// ---- Pieces of the document ------------------------------------------------------------

// The section heading style: capitals, bold 10, navy, letter spacing 1.
void sectionHeading(PdfFlow& flow, const QString& title)
{
    const QString caps = title.toUpper();
    // The measured font and the drawn font must be the same, or the block's height no longer fits
    // its line.
    flow.block([](const PdfCanvas& c, double) { return c.lineHeight(c.font(10, true, 1)); },
               [caps](const PdfCanvas& c, const QRectF& r) {
                   c.text(r, caps, c.font(10, true, 1), PdfPalette::Navy);
               });
}

void header(PdfFlow& flow, const InspectionReport& report)
{
    PdfLetterhead head;
    head.logo.size = 34;
    head.logo.inset = 2;
    head.logo.radius = 7;
    head.logo.initialsFill = PdfPalette::Navy;
    head.picture = report.logo;
    head.column.append({report.settings.companyName.isEmpty() ? QStringLiteral("VANTOREL")
                                                              : report.settings.companyName.toUpper(),
                        12, true, PdfPalette::Navy});
    // Empty settings are left out rather than added as blank lines in the letterhead.
    if (!report.settings.buildingName.isEmpty())
        head.column.append({report.settings.buildingName, 6.5, false, PdfPalette::Grey});
    if (!report.settings.website.isEmpty())
        head.column.append({report.settings.website, 6.5, false, PdfPalette::Blue});
    const AppStrings& s = report.strings;
    head.title.lines = {
        {s.pdfReportNumber().arg(report.reportNumber.toUpper()), 7.5, true, PdfPalette::Grey, 0, 1},
        {s.pdfInspectionHeadLine().arg(InspectionTerms::shown(report.record.inspectionType, s).toUpper(),
                                       report.record.apartmentNumber),
         9, true, PdfPalette::Navy, 2, 1},
    };
    head.centred = true;
    head.ruleGap = 10;
    head.ruleWidth = 1.2;
    head.install(flow, 8);
}

void footer(PdfFlow& flow, const AppStrings& s)
{
    PdfPageFooter footer;
    footer.ruleWidth = 1;
    footer.ruleGapBelow = 8;
    footer.left = s.pdfGeneratedBy();
    footer.strings = s;
    footer.pageOfPages = true;
    footer.install(flow);
}

// Draws a navy bar with the title and subtitle on the left and the report number in a white box on
// the right. The measuring lambdas are shared by the height function and the drawing function so
// that both reach the same sizes.
void titleBlock(PdfFlow& flow, const QString& reportNumber, const AppStrings& s)
{
    const QString title = s.pdfInspectionTitle();
    const QString subtitle = s.pdfInspectionSubtitle();
    const QString idLabel = s.pdfReportId();
    // The box is as wide as the wider of its two lines. The extra 20 and 14 are the paddings of 10
    // at each side and 7 above and below that the drawing takes off again for textArea.
    auto boxSize = [=](const PdfCanvas& c) {
        const double w =
            std::max(c.textWidth(idLabel, c.font(6, true)), c.textWidth(reportNumber, c.font(8, true)));
        return QSizeF(w + 20, c.lineHeight(c.font(6, true)) + c.lineHeight(c.font(8, true)) + 14);
    };
    // The title wraps rather than run under the identifier's box (the Spanish one is longer).
    auto leftWidth = [=](const PdfCanvas& c, double width) { return width - 32 - boxSize(c).width(); };
    auto leftHeight = [=](const PdfCanvas& c, double width) {
        const double w = leftWidth(c, width);
        return c.textHeight(title, c.font(18, true), w) + 4 + c.textHeight(subtitle, c.font(8.5), w);
    };
    // The 30 is 15 above and 15 below the taller of the two columns; the drawing subtracts it to
    // get the inner height.
    flow.block([=](const PdfCanvas& c,
                   double width) { return 30 + std::max(leftHeight(c, width), boxSize(c).height()); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   c.box(r, PdfPalette::Navy, 9);
                   const QSizeF box = boxSize(c);
                   const double inner = r.height() - 30;
                   // Starting 16 from the left edge, a text of this width ends where the white box
                   // begins, since the box stands 16 from the right edge.
                   const double w = leftWidth(c, r.width());
                   // Centres the left column: with an inner height of 60 and texts 40 high, the
                   // title starts 10 below the padding.
                   double y = r.top() + 15 + (inner - leftHeight(c, r.width())) / 2;
                   y += c.paragraph(QRectF(r.left() + 16, y, w, 0), title, c.font(18, true),
                                    PdfPalette::White);
                   y += 4;
                   c.paragraph(QRectF(r.left() + 16, y, w, 0), subtitle, c.font(8.5), PdfPalette::White);
                   const QRectF idBox(r.right() - 16 - box.width(), r.top() + 15 + (inner - box.height()) / 2,
                                      box.width(), box.height());
                   c.box(idBox, PdfPalette::White, 6);
                   const QRectF textArea = idBox.adjusted(10, 7, -10, -7);
                   c.text(textArea, idLabel, c.font(6, true), PdfPalette::Grey, Qt::AlignRight);
                   // The number shares the label's text area, moved down by one label line.
                   c.text(textArea.adjusted(0, c.lineHeight(c.font(6, true)), 0, 0), reportNumber,
                          c.font(8, true), PdfPalette::Navy, Qt::AlignRight);
               });
}

// Lays labelled fields out in as many fixed-width columns as fit, with each row as high as its
// tallest value. perRow and rowHeights are called by both the height function and the drawing,
// which keeps the two in step.
void detailsPanel(PdfFlow& flow, const InspectionReport& report)
{
    const InspectionRecord& record = report.record;
    const AppStrings& s = report.strings;
    const QList<std::pair<QString, QString>> fields{
        {s.apartmentLabel(), record.apartmentNumber},
        {s.amResidentLabel(), record.residentName.isEmpty() ? s.vacant() : record.residentName},
        {s.inspectorLabel(),
         record.inspector.isEmpty() ? s.pdfNotSpecified() : InspectionTerms::shown(record.inspector, s)},
        {s.pdfInspectionDate(), report.dateText},
        {s.pdfInspectionTimeEastern(), report.timeText},
    };
    constexpr double FieldWidth = 135;
    constexpr double Across = 22;
    constexpr double Down = 11;
    constexpr double Inset = 13;
    auto perRow = [](double width) {
        const double inner = width - 2 * Inset;
        // n fields need n widths but n - 1 gaps, so one gap is added before dividing. At a width
        // of 540 the inner width is 514, and 536 / 157 gives 3 columns. The minimum of 1 matters
        // on narrow widths: with 0 the loop in rowHeights would not advance and the drawing would
        // divide by zero.
        return std::max(1, int((inner + Across) / (FieldWidth + Across)));
    };
    auto fieldHeight = [](const PdfCanvas& c, const QString& value) {
        return c.lineHeight(c.font(6.5, true)) + 3 + c.textHeight(value, c.font(9, true), FieldWidth);
    };
    auto rowHeights = [=](const PdfCanvas& c, double width) {
        QList<double> heights;
        const int n = perRow(width);
        for (qsizetype i = 0; i < fields.size(); i += n) {
            // A long value wraps within its column, and the neighbours in the row get the same
            // height so that the next row starts level.
            double h = 0;
            for (qsizetype j = i; j < std::min(fields.size(), i + n); ++j)
                h = std::max(h, fieldHeight(c, fields[j].second));
            heights.append(h);
        }
        return heights;
    };
    auto height = [=](const PdfCanvas& c, double width) {
        double h = 2 * Inset + c.lineHeight(c.font(8, true, 1)) + 9;
        const QList<double> rows = rowHeights(c, width);
        for (double row : rows)
            h += row;
        // Gaps lie between rows only: five fields in three columns make two rows and one gap.
        return h + Down * double(rows.size() - 1);
    };
    flow.block(height, [=](const PdfCanvas& c, const QRectF& r) {
        const int n = perRow(r.width());
        // The panel ends after its last used column instead of filling the page: three columns
        // give 26 + 405 + 44 = 475 of 540 points.
        const int used = std::min(n, int(fields.size()));
        const double panelWidth = 2 * Inset + used * FieldWidth + (used - 1) * Across;
        c.box(QRectF(r.left(), r.top(), panelWidth, r.height()), PdfPalette::PanelFill, 8, PdfPalette::Rule,
              1);
        double y = r.top() + Inset;
        c.text(QRectF(r.left() + Inset, y, panelWidth, 0), s.pdfInspectionDetails(), c.font(8, true, 1),
               PdfPalette::Navy);
        y += c.lineHeight(c.font(8, true, 1)) + 9;
        const QList<double> rows = rowHeights(c, r.width());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // Fields fill row by row: with three columns, index 4 goes to row 1, column 1, counted
            // from 0.
            const int row = int(i) / n;
            const int column = int(i) % n;
            double top = y;
            // Rows differ in height, so a field's top is the sum of the rows above it and their
            // gaps.
            for (int k = 0; k < row; ++k)
                top += rows[k] + Down;
            const double x = r.left() + Inset + column * (FieldWidth + Across);
            c.text(QRectF(x, top, FieldWidth, 0), fields[i].first.toUpper(), c.font(6.5, true),
                   PdfPalette::Grey);
            c.paragraph(QRectF(x, top + c.lineHeight(c.font(6.5, true)) + 3, FieldWidth, 0), fields[i].second,
                        c.font(9, true), PdfPalette::Black);
        }
    });
}

// The figures are the record's own counters. They are not counted from the findings, which is
// where the defect register gets its entries.
void summary(PdfFlow& flow, const InspectionRecord& record, const AppStrings& s)
{
    sectionHeading(flow, s.pdfInspectionSummary());
    flow.gap(8);
    struct Box {
        QString label;
        int count;
        QColor colour;
        QColor fill;
    };
    const QList<Box> boxes{
        {s.pdfTotalItems(), record.total, PdfPalette::Blue, PdfPalette::BlueTint},
        {s.satisfactoryCaps(), record.satisfactory, PdfPalette::Teal, PdfPalette::TealTint},
        {s.newInspectionDefectsCaption(), record.defects, PdfPalette::Red, PdfPalette::RedTint},
        {s.notApplicable(), record.na, PdfPalette::Grey, PdfPalette::GreyTint},
    };
    // The 18 is the inset of 9 above and below, and the 2 separates the figure from its label; the
    // drawing uses the same numbers.
    auto boxHeight = [](const PdfCanvas& c) {
        return 18 + c.lineHeight(c.font(15, true)) + 2 + c.lineHeight(c.font(6.5, true));
    };
    flow.block([=](const PdfCanvas& c, double) { return boxHeight(c); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   // Four boxes and three gaps of 7 share the width, 129.75 each at 540. The 4 and
                   // 3 are fixed, so another entry in the list needs them changed too.
                   const double width = (r.width() - 3 * 7) / 4;
                   for (qsizetype i = 0; i < boxes.size(); ++i) {
                       const QRectF box(r.left() + double(i) * (width + 7), r.top(), width, r.height());
                       c.box(box, boxes[i].fill, 7);
                       const QRectF inner = box.adjusted(7, 9, -7, -9);
                       c.text(inner, QString::number(boxes[i].count), c.font(15, true), boxes[i].colour,
                              Qt::AlignHCenter | Qt::AlignTop);
                       c.text(inner.adjusted(0, c.lineHeight(c.font(15, true)) + 2, 0, 0), boxes[i].label,
                              c.font(6.5, true), boxes[i].colour, Qt::AlignHCenter | Qt::AlignTop);
                   }
               });
    flow.gap(9);
    // One defect has its own sentence, because singular and plural cannot be made from a single
    // text.
    const QString note = record.defects == 0   ? s.pdfNoDefects()
                         : record.defects == 1 ? s.pdfDefectsRecordedOne().arg(record.defects)
                                               : s.pdfDefectsRecordedMany().arg(record.defects);
    // The 20 stands for the padding of 10 on both sides, once in the height and once in the width
    // the text wraps at.
    flow.block(
        [=](const PdfCanvas& c, double width) { return 20 + c.textHeight(note, c.font(8.5), width - 20); },
        [=](const PdfCanvas& c, const QRectF& r) {
            c.box(r, PdfPalette::NoteFill, 6);
            c.paragraph(r.adjusted(10, 10, -10, -10), note, c.font(8.5), PdfPalette::DarkGrey);
        });
}

void divider(PdfFlow& flow)
{
    // The block is one point high and the half-point rule runs through its middle, so the stroke
    // stays inside the block.
    flow.block([](const PdfCanvas&, double) { return 1.0; },
               [](const PdfCanvas& c, const QRectF& r) {
                   const double y = r.top() + 0.5;
                   c.line(QPointF(r.left(), y), QPointF(r.right(), y), PdfPalette::Rule, 0.5);
               });
}

// Used for both lists. In the findings list the title is the item with its status, and empty
// descriptions and actions are skipped. In the register (defect is true) the title names the
// section, since no section bars stand above it, and an empty text is shown as not provided.
void findingDetail(PdfFlow& flow, const InspectionReport::Finding& finding, bool defect, const AppStrings& s)
{
    // The space is asked for before the gap and the title, so the request covers the start of the
    // finding.
    flow.keepSpace(60);
    flow.gap(6);
    const QString item = InspectionTerms::shown(finding.item, s);
    const QString title = defect ? InspectionTerms::shown(finding.section, s) + QStringLiteral(" | ") + item
                                 : item + QStringLiteral(" - ") + statusShown(finding.status, s);
    flow.paragraph(title, 9, true, statusColour(finding.status));
    // A priority stored on a finding that is not a defect is not printed.
    if (!finding.priority.isEmpty() && finding.status == Defect)
        flow.paragraph(s.pdfPriorityLine().arg(finding.priority), 8, false, PdfPalette::Red);
    if (defect || !finding.description.isEmpty())
        flow.paragraph(s.inspectionDetailDescription().arg(
                           finding.description.isEmpty() ? s.notProvided() : finding.description),
                       8, false, PdfPalette::Black);
    if (defect || !finding.actionRequired.isEmpty())
        flow.paragraph(s.inspectionDetailAction().arg(
                           finding.actionRequired.isEmpty() ? s.notProvided() : finding.actionRequired),
                       8, false, PdfPalette::Black);
    // The photo count is left out of the register, where the finding appears for the second time.
    if (!defect && finding.photoCount > 0)
        flow.paragraph(s.pdfAttachedPhotos().arg(finding.photoCount), 7, false, PdfPalette::Blue);
    flow.gap(4);
    divider(flow);
}

void findings(PdfFlow& flow, const QList<InspectionReport::Finding>& list, const AppStrings& s)
{
    // No previous section is different from one with an empty name, so a first section whose name
    // is empty still gets its bar.
    std::optional<QString> previous;
    for (const InspectionReport::Finding& finding : list) {
        // A bar is drawn whenever the section changes, so the list must hold a section's findings
        // together, as content() arranges. Otherwise the same bar would appear again further down.
        if (!previous || *previous != finding.section) {
            flow.keepSpace(100);
            flow.gap(6);
            const QString name = InspectionTerms::shown(finding.section, s);
            flow.block([=](const PdfCanvas& c,
                           double width) { return 10 + c.textHeight(name, c.font(9, true), width - 16); },
                       [=](const PdfCanvas& c, const QRectF& r) {
                           c.box(r, PdfPalette::Navy);
                           c.paragraph(r.adjusted(8, 5, -8, -5), name, c.font(9, true), PdfPalette::White);
                       });
        }
        previous = finding.section;
        findingDetail(flow, finding, false, s);
    }
}

// The right photo is null when a run ends on an odd photo; compose() passes a left photo for each
// row.
void photoRow(PdfFlow& flow, const InspectionReport::Photo* left, const InspectionReport::Photo* right,
              const AppStrings& s)
{
    auto caption = [&s](const InspectionReport::Photo* photo) {
        return photo ? InspectionTerms::shown(photo->section, s) + QStringLiteral(" | ") +
                           InspectionTerms::shown(photo->item, s)
                     : QString();
    };
    // Captions, images and messages are copied out here, so the functions given to the flow hold
    // neither the photo pointers nor the reference to the strings. Copying a QImage shares its
    // pixels and costs little.
    const QString leftCaption = caption(left);
    const QString rightCaption = caption(right);
    const QImage leftImage = left ? left->image : QImage();
    const QImage rightImage = right ? right->image : QImage();
    const QString leftUnreadable = left ? left->unreadable : QString();
    const QString rightUnreadable = right ? right->unreadable : QString();
    const bool hasRight = right != nullptr;
    auto captionHeight = [=](const PdfCanvas& c, double cell) {
        const double inner = cell - 2 * CellInset - 2;
        // Captions wrap at the picture's width, and the longer one sets the height of both cells
        // so that the frames line up.
        double h = c.textHeight(leftCaption, c.font(6.8, true), inner);
        if (hasRight)
            h = std::max(h, c.textHeight(rightCaption, c.font(6.8, true), inner));
        return h;
    };
    auto cellWidth = [](double width) { return width / 2 - CellGapRight; };
    flow.block(
        [=](const PdfCanvas& c, double width) {
            // Border 2, insets 10, picture 96, space 4 and the gap below 6 come to 118 points,
            // plus the caption.
            return 2 + 2 * CellInset + PictureHeight + 4 + captionHeight(c, cellWidth(width)) + CellGapBelow;
        },
        [=](const PdfCanvas& c, const QRectF& r) {
            const double cell = cellWidth(r.width());
            // The gap below belongs to the block but not to the frame, which is what keeps the
            // rows apart.
            const double height = r.height() - CellGapBelow;
            auto draw = [&](double x, const QImage& image, const QString& unreadable, const QString& text) {
                const QRectF frame(x, r.top(), cell, height);
                c.box(frame, QColor(), 0, PdfPalette::Rule, 1);
                // Takes 6 points off each side, the border and the inset, leaving 253 of a
                // 265-point cell as in pictureSize().
                const QRectF inner =
                    frame.adjusted(1 + CellInset, 1 + CellInset, -1 - CellInset, -1 - CellInset);
                c.image(QRectF(inner.left(), inner.top(), inner.width(), PictureHeight), image, unreadable);
                c.paragraph(QRectF(inner.left(), inner.top() + PictureHeight + 4, inner.width(), 0), text,
                            c.font(6.8, true), PdfPalette::Navy);
            };
            draw(r.left(), leftImage, leftUnreadable, leftCaption);
            // A row with one photo has no empty second frame.
            if (hasRight)
                draw(r.left() + cell + CellGapRight, rightImage, rightUnreadable, rightCaption);
        });
}

void signatureBlock(PdfFlow& flow, const AppStrings& s)
{
    sectionHeading(flow, s.pdfAcknowledgment());
    flow.gap(12);
    const QStringList labels{s.pdfInspectorSignature(), s.pdfManagerSignature()};
    // 28 points of blank room for signing, the line's thickness of 0.7, a space of 5 and the
    // label; the drawing adds up the same numbers.
    flow.block([](const PdfCanvas& c, double) { return 28 + 0.7 + 5 + c.lineHeight(c.font(7.5)); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   const double width = (r.width() - 28) / 2;
                   for (int i = 0; i < 2; ++i) {
                       const double x = r.left() + i * (width + 28);
                       // A line is drawn centred on its coordinate, so half the thickness is added
                       // to make it start just under the signing room.
                       const double y = r.top() + 28 + 0.35;
                       c.line(QPointF(x, y), QPointF(x + width, y), PdfPalette::Grey, 0.7);
                       c.text(QRectF(x, r.top() + 28 + 0.7 + 5, width, 0), labels[i], c.font(7.5),
                              PdfPalette::Grey);
                   }
               });
    flow.gap(18);
    flow.paragraph(s.pdfInspectionDisclaimer(), 7.5, false, PdfPalette::Grey);
}

} // namespace

QList<InspectionReport::Finding> InspectionReport::defects() const
{
    // Filters on the stored status and keeps the order of the findings, so the register follows
    // the same section order.
    QList<Finding> list;
    for (const Finding& finding : findings) {
        if (finding.status == Defect)
            list.append(finding);
    }
    return list;
}

void InspectionReport::loadPhotos()
{
    // Passes on the size at which the pictures are drawn, so a change to the cell layout reaches
    // the loading as well.
    InspectionReportSupport::loadPhotos(photos, pictureSize());
}

QString InspectionPdfService::reportNumber(const InspectionRecord& record)
{
    QString suffix;
    // Only ASCII letters and digits are kept; underscores, hyphens and letters of other scripts
    // drop out of the suffix.
    for (const QChar c : record.id) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            suffix.append(c);
    }
    // The end of the identifier is used: "1700000000000000_ab12cd" loses its underscore and gives
    // "00ab12cd". A shorter identifier is kept whole.
    if (suffix.size() > 8)
        suffix = suffix.right(8);
    // The year is New York's, so an inspection at 02:00 UTC on 1 January carries the previous
    // year.
    const int year = InspectionDateTime::toEastern(record.inspectedAt).year;
    return ReportNumberPrefix + QString::number(year) + u'-' + record.apartmentNumber + u'-' + suffix;
}

QString InspectionPdfService::dateText(InspectionDateTime::Instant instant)
{
    return InspectionReportSupport::dateText(instant);
}

// Gathers the report's data without drawing anything. Photos are added with their path and an
// empty image, and buildPdf() and printJob() put the strings in afterwards.
InspectionReport InspectionPdfService::content(const InspectionRecord& record,
                                               const PropertySettings& settings)
{
    InspectionReport report;
    InspectionReportSupport::setHeading(report, record, settings, reportNumber(record));

    // Sections in the order their first item appears; items keep their order inside them.
    QStringList sections;
    // A QHash has no dependable order, so the separate list of sections carries it. The two hashes
    // are filled in step: entry i of a section's photos belongs to entry i of its findings.
    QHash<QString, QList<InspectionReport::Finding>> groups;
    QHash<QString, QList<QStringList>> groupPhotos;
    for (const QJsonValue& value : record.orderedItems()) {
        // One malformed item fails the whole report rather than being dropped from it unnoticed.
        if (!value.isObject())
            throw AppError::format(QStringLiteral("An inspection item is not a map."));
        const QJsonObject item = value.toObject();
        InspectionReport::Finding finding;
        bool hasSection = false;
        finding.section = text(item, "section", &hasSection);
        // Only a missing section becomes "OTHER". Grouping goes by this stored text, and the name
        // is translated when it is drawn.
        if (!hasSection)
            finding.section = Other;
        finding.item = text(item, "item");
        bool hasStatus = false;
        finding.status = text(item, "status", &hasStatus);
        if (!hasStatus)
            finding.status = NotCompleted;
        finding.description = text(item, "description");
        finding.actionRequired = text(item, "actionRequired");
        finding.priority = text(item, "priority");
        const QStringList usable = InspectionReportSupport::localPhotoFiles(item);
        // Counts the files localPhotoFiles() returned, the same ones that go into the appendix.
        finding.photoCount = int(usable.size());
        // This test has to come before the next line, because operator[] creates the entry and the
        // section would then seem to be known already.
        if (!groups.contains(finding.section))
            sections.append(finding.section);
        groups[finding.section].append(finding);
        groupPhotos[finding.section].append(usable);
    }
    // Items in the sections A, B, A come out as both of A's and then B's. Photos are added in the
    // same pass, so the appendix follows the order of the findings.
    for (const QString& section : sections) {
        const QList<InspectionReport::Finding>& group = groups.value(section);
        const QList<QStringList>& photos = groupPhotos.value(section);
        for (qsizetype i = 0; i < group.size(); ++i) {
            report.findings.append(group[i]);
            for (const QString& path : photos[i])
                report.photos.append({section, group[i].item, path, {}, {}});
        }
    }
    return report;
}

// Places the whole document on the flow; the caller then writes or draws that flow. Header and
// footer are installed before the first run begins.
void InspectionPdfService::compose(const InspectionReport& report, PdfFlow& flow)
{
    const AppStrings& s = report.strings;
    header(flow, report);
    footer(flow, s);

    flow.beginRun();
    titleBlock(flow, report.reportNumber, s);
    flow.gap(8);
    detailsPanel(flow, report);
    flow.gap(8);
    summary(flow, report.record, s);
    if (!report.findings.isEmpty()) {
        flow.keepSpace(90);
        flow.gap(9);
        sectionHeading(flow, s.pdfInspectionFindings());
        findings(flow, report.findings, s);
    }
    // Defects are printed twice on purpose of the layout: among the findings of their section and
    // again together in the register.
    const QList<InspectionReport::Finding> defects = report.defects();
    if (!defects.isEmpty()) {
        flow.keepSpace(100);
        flow.gap(10);
        sectionHeading(flow, s.pdfDefectRegister());
        for (const InspectionReport::Finding& defect : defects)
            findingDetail(flow, defect, true, s);
    }
    // Without photos the signatures close the first run. With photos they follow the last row of
    // the appendix, so either way they appear once.
    if (report.photos.isEmpty()) {
        flow.keepSpace(125);
        flow.gap(10);
        signatureBlock(flow, s);
        return;
    }
    // With 19 photos the runs start at 0, 8 and 16 and hold 8, 8 and 3, each under its own
    // appendix heading.
    for (qsizetype start = 0; start < report.photos.size(); start += PhotosPerRun) {
        flow.beginRun();
        sectionHeading(flow, s.pdfInspectionPhotoAppendix());
        flow.gap(7);
        const qsizetype end = std::min(report.photos.size(), start + PhotosPerRun);
        // In a run of three photos the second row starts at the last one and has no right
        // neighbour, hence the null.
        for (qsizetype i = start; i < end; i += 2)
            photoRow(flow, &report.photos[i], i + 1 < end ? &report.photos[i + 1] : nullptr, s);
        // True in the last run only, because end is capped at the number of photos.
        if (end == report.photos.size()) {
            flow.keepSpace(125);
            flow.gap(10);
            signatureBlock(flow, s);
        }
    }
}

QByteArray InspectionPdfService::writePdf(const InspectionReport& report)
{
    // printJob() sets up its flow with the same page size and margins, and pictureSize() assumes
    // them too; they need to change together.
    PdfFlow flow(QPageSize(QPageSize::Letter),
                 QMarginsF(PageMarginLeft, PageMarginTop, PageMarginRight, PageMarginBottom));
    compose(report, flow);
    PdfFlow::Metadata metadata;
    metadata.title = report.strings.pdfApartmentDocumentTitle().arg(
        InspectionTerms::shown(report.record.inspectionType, report.strings), report.record.apartmentNumber);
    metadata.author = Author;
    metadata.subject = Subject;
    return flow.toPdf(metadata);
}

QCoro::Task<QByteArray> InspectionPdfService::buildPdf(InspectionRecord record)
{
    // The strings are fetched before the work is handed over and then copied into the function, so
    // the report keeps the language in force when it was asked for.
    const AppStrings strings = stringsOf();
    std::function<InspectionReport(const PropertySettings&)> read =
        [record, strings](const PropertySettings& settings) {
            InspectionReport report = content(record, settings);
            report.strings = strings;
            return report;
        };
    std::function<QByteArray(std::shared_ptr<InspectionReport>)> write =
        [](std::shared_ptr<InspectionReport> report) { return writePdf(*report); };
    // The settings reach read() as an argument, and write() gets the finished report through a
    // shared pointer, so neither function touches the service object.
    co_return co_await InspectionReportSupport::onWorker(read, write);
}

QCoro::Task<PrintJob> InspectionPdfService::printJob(InspectionRecord record)
{
    const AppStrings strings = stringsOf();
    std::function<InspectionReport(const PropertySettings&)> read =
        [record, strings](const PropertySettings& settings) {
            InspectionReport report = content(record, settings);
            report.strings = strings;
            return report;
        };
    // The photos are read on the worker; the pages are drawn where the printer asks for them.
    std::function<std::shared_ptr<InspectionReport>(std::shared_ptr<InspectionReport>)> loaded =
        [](std::shared_ptr<InspectionReport> report) { return report; };
    // Here the second function passes the report through unchanged, so what comes back is the
    // loaded report and not PDF bytes.
    const std::shared_ptr<InspectionReport> report = co_await InspectionReportSupport::onWorker(read, loaded);
    PrintJob job;
    job.pageSize = QPageSize(QPageSize::Letter);
    // The job may be drawn after this coroutine has ended, so the function shares ownership of the
    // report. It builds a new flow at each call and leaves the report unchanged, so drawing again
    // gives the same pages.
    job.draw = [report](QPagedPaintDevice& device) {
        PdfFlow flow(QPageSize(QPageSize::Letter),
                     QMarginsF(PageMarginLeft, PageMarginTop, PageMarginRight, PageMarginBottom));
        compose(*report, flow);
        flow.draw(device);
    };
    co_return job;
}
