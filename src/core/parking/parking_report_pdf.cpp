/*
 * Builds the parking report as a PDF: a portrait page with the garage plan and its cars, then
 * landscape tables of spaces and documents. build() gathers the strings and fonts on the calling
 * thread and hands the rest to a worker, where write() runs. There the JSON rows are first
 * resolved into plain structs, and only then are pieces queued on a PdfFlow, which measures and
 * paints them. Each table row is measured by one function and painted by another, so both must use
 * the same fonts, paddings and column widths or text would leave its cell.
 */
#include "core/parking/parking_report_pdf.h"

#include "core/localization/app_strings.h"
#include "core/parking/parking_rules.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_palette.h"
#include "core/store/json_text.h"
#include "platform/run_on_worker.h"

#include <QImage>
#include <QPageSize>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr double ReportCellPoints = 7.5;
constexpr double ReportCellPadding = 5;
constexpr double ReportGridWidth = 1;
// Side of the square that holds the dot; painted with a corner radius of half the side, 4.5, it
// becomes a circle.
constexpr double ReportDotSide = 9;
constexpr double ReportDotGap = 4;
constexpr QColor ReportHeaderFill = PdfPalette::BlueBorder; // #BBDEFB
constexpr QColor ReportGrid = PdfPalette::SignatureLine;    // #BDBDBD
// Serves twice: as the colour for a vehicle colour name that is not in the list, and as the thin
// outline around each dot.
constexpr QColor ReportUnknownColor{0x75, 0x75, 0x75};

// Also used for assignment rows, whose id links them to their documents.
QString reportSpaceId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

// One table cell: text, or a colour dot before the text.
struct ReportCell {
    // Not explicit, so that the table code can write a cell as a braced list such as {text, true}.
    ReportCell(QString text, bool bold = false, std::optional<QColor> dot = std::nullopt)
        : text(std::move(text)), bold(bold), dot(dot)
    {
    }
    QString text;
    bool bold = false;
    std::optional<QColor> dot;
};
using ReportRow = std::vector<ReportCell>;

// The header and each row should have as many cells as there are shares. Measuring and painting
// stop at the shorter of the two, so a surplus cell would vanish without notice and a missing one
// would leave an empty column.
struct ReportTable {
    std::vector<double> shares; // relative column widths
    ReportRow header;
    std::vector<ReportRow> rows;
};

// The first page's content, resolved from the rows.
struct ReportMarker {
    // Position of the car's centre as a fraction of the plan box: x 0.5 and y 0.5 is the middle.
    double x = 0;
    double y = 0;
    QString tag;
    QString plate;
    QColor body;
    // Colour of the tag text, chosen to stand out against the body colour.
    QColor ink;
};
struct ReportFirstPage {
    QString title;
    QString buildingLine;
    QString countsLine;
    QString planHeading;
    QString noPlan;
    QString note;
    // Size of the plan area in points, set even when there is no plan, because the empty panel
    // takes the same place.
    QSizeF box;
    QImage plan; // null: no plan
    std::vector<ReportMarker> markers;
};

std::vector<double> reportColumnWidths(const std::vector<double>& shares, double width)
{
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
    std::vector<double> widths;
    for (double share : shares)
        widths.push_back(width * share / total);
    return widths;
}

// Width left for text after the padding and, if present, the dot. A column of 60 leaves 50, or 37
// with a dot. Measuring and painting both call this, so lines wrap alike in both. The floor of 1
// keeps the width positive in a very narrow column.
double reportCellTextWidth(const ReportCell& cell, double columnWidth)
{
    const double inner = columnWidth - 2 * ReportCellPadding;
    return std::max(1.0, cell.dot ? inner - ReportDotSide - ReportDotGap : inner);
}

// Height of the tallest wrapped cell plus padding above and below. A cell with a dot counts as at
// least 9 points high, so a row whose tallest text is 8 points becomes 19 high with a dot and 18
// without.
double reportRowHeight(const PdfCanvas& c, const ReportRow& row, const std::vector<double>& widths)
{
    double tallest = 0;
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
        const ReportCell& cell = row[i];
        double h = c.textHeight(cell.text, c.font(ReportCellPoints, cell.bold),
                                reportCellTextWidth(cell, widths[i]));
        if (cell.dot)
            h = std::max(h, ReportDotSide);
        tallest = std::max(tallest, h);
    }
    return tallest + 2 * ReportCellPadding;
}

// Expects a rectangle of the height reportRowHeight gave for the same width. The fill goes down
// first, since it would otherwise cover the text and the grid.
void paintReportRow(const PdfCanvas& c, const QRectF& r, const ReportRow& row,
                    const std::vector<double>& shares, const std::optional<QColor>& fill)
{
    const std::vector<double> widths = reportColumnWidths(shares, r.width());
    if (fill)
        c.box(r, *fill);
    double x = r.left();
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
        const ReportCell& cell = row[i];
        const QFont font = c.font(ReportCellPoints, cell.bold);
        double textLeft = x + ReportCellPadding;
        const double top = r.top() + ReportCellPadding;
        if (cell.dot) {
            // The dot sits on the first line of its text.
            const double lineHeight = c.lineHeight(font);
            // Centres the dot on the line height: 11 points of line put it 1 point down, and a
            // line lower than the dot leaves it at the top.
            const double dotTop = top + std::max(0.0, (lineHeight - ReportDotSide) / 2);
            // The outline keeps a white car's dot visible on white paper.
            c.box(QRectF(textLeft, dotTop, ReportDotSide, ReportDotSide), *cell.dot, ReportDotSide / 2,
                  ReportUnknownColor, 0.4);
            textLeft += ReportDotSide + ReportDotGap;
        }
        c.paragraph(QRectF(textLeft, top, reportCellTextWidth(cell, widths[i]), 0), cell.text, font,
                    PdfPalette::Black);
        x += widths[i];
    }
    // Every grid line of the row, centred on its edges: the line a row shares with the next is
    // drawn twice in one place.
    c.line(r.topLeft(), r.topRight(), ReportGrid, ReportGridWidth);
    c.line(r.bottomLeft(), r.bottomRight(), ReportGrid, ReportGridWidth);
    x = r.left();
    // One line more than there are columns, so that the right edge is closed: 7 columns take 8
    // lines. Each runs half a line width past the row at both ends, which fills the corners where
    // it meets the horizontal lines.
    for (size_t i = 0; i <= widths.size(); ++i) {
        c.line(QPointF(x, r.top() - ReportGridWidth / 2), QPointF(x, r.bottom() + ReportGridWidth / 2),
               ReportGrid, ReportGridWidth);
        if (i < widths.size())
            x += widths[i];
    }
}

// Queues one row as a measure function and a paint function. Both own copies of the row and share
// ownership of the column shares, so they do not depend on the caller's table still existing when
// the flow uses them.
void reportTableRow(PdfFlow& flow, ReportRow row, std::shared_ptr<const std::vector<double>> shares,
                    std::optional<QColor> fill, bool keepWithNext)
{
    flow.block(
        [row, shares](const PdfCanvas& c, double width) {
            return reportRowHeight(c, row, reportColumnWidths(*shares, width));
        },
        [row, shares, fill](const PdfCanvas& c, const QRectF& r) {
            paintReportRow(c, r, row, *shares, fill);
        },
        keepWithNext);
}

// An empty table still gets its header, which is then not tied to whatever follows the table.
void reportTable(PdfFlow& flow, const ReportTable& table)
{
    const auto shares = std::make_shared<const std::vector<double>>(table.shares);
    // The header goes with the first row to the page it lands on.
    reportTableRow(flow, table.header, shares, ReportHeaderFill, !table.rows.empty());
    for (const ReportRow& row : table.rows)
        reportTableRow(flow, row, shares, std::nullopt, false);
}

// Reserves the height of a single line, so the text has to fit the width without wrapping. The
// last argument keeps the heading on the page of the piece after it.
void reportHeading(PdfFlow& flow, const QString& text, double points)
{
    flow.block([points](const PdfCanvas& c, double) { return c.lineHeight(c.font(points, true)); },
               [text, points](const PdfCanvas& c, const QRectF& r) {
                   c.text(r, text, c.font(points, true), PdfPalette::Black);
               },
               true);
}

// One car on the plan, in a box of its own, everything cut at the box.
void paintReportMarker(const PdfCanvas& c, const QRectF& m, const ReportMarker& marker)
{
    c.clipped(m, [&] {
        c.box(m, marker.body, 6, PdfPalette::DarkGrey, 0.7);
        const QFont tagFont = c.font(5, true);
        c.text(QRectF(m.left() + 3, m.top() + 2, m.width() - 3, c.lineHeight(tagFont)), marker.tag, tagFont,
               marker.ink);
        // Leaves 29 percent free on both sides: on a marker 40 wide the inset is 11.6 and the
        // shape in the middle is 16.8 wide.
        const double inset = 0.29 * m.width();
        c.box(QRectF(m.left() + inset, m.top() + 3, std::max(0.0, m.width() - 2 * inset), 15),
              PdfPalette::Rule, 5, PdfPalette::Grey, 0.4);
        // The plate is 11 high and ends 3 above the bottom edge. On a marker narrower than 14 its
        // width stops at 0 instead of turning negative.
        const QRectF plate(m.left() + 7, m.bottom() - 3 - 11, std::max(0.0, m.width() - 14), 11);
        c.box(plate, PdfPalette::White, 2, PdfPalette::DarkGrey, 0.5);
        const QFont plateFont = c.font(5.5, true);
        // Shortened to 2 points less than the plate, so that a long number keeps clear of the
        // plate's outline.
        c.text(plate, c.elided(marker.plate, plateFont, std::max(0.0, plate.width() - 2)), plateFont,
               PdfPalette::Black, Qt::AlignCenter);
        // These two come after the plate on purpose of order: each covers a lower corner of it, 3
        // points wide and 2 high.
        c.box(QRectF(m.left() + 3, m.bottom() - 5, 7, 5), PdfPalette::Black, 2);
        c.box(QRectF(m.right() - 3 - 7, m.bottom() - 5, 7, 5), PdfPalette::Black, 2);
    });
}

// Lays the page out from both ends: title, lines and heading run down from the top, the note is
// measured and set against the bottom, and the plan gets what remains.
void paintReportFirstPage(const PdfCanvas& c, const QRectF& r, const ReportFirstPage& page)
{
    double y = r.top();
    const QFont title = c.font(22, true);
    c.text(QRectF(r.left(), y, r.width(), c.lineHeight(title)), page.title, title, PdfPalette::Black);
    y += c.lineHeight(title) + 6;
    const QFont line = c.font(10);
    // The paragraph returns the height it took, so a building name that wraps pushes everything
    // below it down.
    y += c.paragraph(QRectF(r.left(), y, r.width(), 0), page.buildingLine, line, PdfPalette::Black);
    y += c.paragraph(QRectF(r.left(), y, r.width(), 0), page.countsLine, line, PdfPalette::Black);
    y += 12;
    const QFont heading = c.font(13, true);
    c.text(QRectF(r.left(), y, r.width(), c.lineHeight(heading)), page.planHeading, heading,
           PdfPalette::Black);
    y += c.lineHeight(heading) + 8;

    // The note closes the page; the plan sits in the middle of the room between.
    const QFont noteFont = c.font(8);
    const double noteHeight = c.textHeight(page.note, noteFont, r.width());
    const double noteTop = r.bottom() - noteHeight;
    // Keeps 8 points free above the note. With 500 points of room and a box 400 high, the box
    // starts 50 below y; with less room than the box needs, it starts right at y.
    const double room = noteTop - 8 - y;
    const QRectF box(r.left() + (r.width() - page.box.width()) / 2,
                     y + std::max(0.0, (room - page.box.height()) / 2), page.box.width(), page.box.height());
    c.box(box, PdfPalette::PanelFill, 8);
    // Covers both a report without drawing bytes and bytes that gave no image. Cars are painted
    // only on a plan, since their positions mean nothing without one.
    if (page.plan.isNull()) {
        c.text(box, page.noPlan, c.font(10), PdfPalette::Grey, Qt::AlignCenter);
    } else {
        c.imageFilled(box, page.plan, 8);
        // markerRect works from the box's own corner, so the result is moved to where the box lies
        // on the page.
        for (const ReportMarker& marker : page.markers)
            paintReportMarker(
                c, ParkingReportPdf::markerRect(marker.x, marker.y, box.size()).translated(box.topLeft()),
                marker);
    }
    // Drawn last, so that neither the image nor a car at the edge covers the outline.
    c.box(box, QColor(), 8, PdfPalette::SignatureLine, 1);
    c.paragraph(QRectF(r.left(), noteTop, r.width(), noteHeight), page.note, noteFont, PdfPalette::DarkGrey);
}

// Resolves all text, the image and the markers up front, so that painting needs neither the JSON
// rows nor the strings.
ReportFirstPage reportFirstPage(const ParkingReportInput& in, const AppStrings& s)
{
    ReportFirstPage page;
    page.title = s.parkReportTitle();
    page.buildingLine =
        ParkingReportPdf::buildingName(in, s) + QStringLiteral(" · ") + ParkingReportPdf::stamp(in.builtAt);
    int available = 0;
    for (const QJsonValue& v : in.spaces) {
        if (!ParkingRules::assignmentOf(in.assignments, reportSpaceId(v.toObject())))
            ++available;
    }
    // Assigned counts the assignments read, so it and available need not add up to the spaces.
    page.countsLine = s.parkReportCounts().arg(in.spaces.size()).arg(in.assignments.size()).arg(available);
    page.planHeading = s.parkReportPlanHeading();
    page.noPlan = s.parkReportNoPlan();
    page.note = s.parkReportPlanNote();
    page.box = ParkingReportPdf::planBox(in.planAspectRatio);
    // Returning here leaves the plan null and the marker list empty, which makes the painter show
    // the noPlan text.
    if (in.planBytes.isEmpty())
        return page;
    page.plan = PdfImages::decodeStretched(in.planBytes, page.box);
    for (const QJsonValue& v : in.spaces) {
        const QJsonObject space = v.toObject();
        const QJsonValue x = space.value(QStringLiteral("plan_x"));
        const QJsonValue y = space.value(QStringLiteral("plan_y"));
        const std::optional<QJsonObject> a = ParkingRules::assignmentOf(in.assignments, reportSpaceId(space));
        // Only an assigned space with two numeric coordinates gets a car. A null or textual
        // coordinate skips the space, while 0 is a valid position at the edge.
        if (!a || !x.isDouble() || !y.isDouble())
            continue;
        const QString colorName = jsonText(a->value(QStringLiteral("vehicle_color")));
        const QString plate = jsonText(a->value(QStringLiteral("vehicle_plate"))).trimmed();
        // White and Silver bodies are too pale for white lettering, so their tag is printed in
        // black.
        const bool light = colorName == QLatin1String("White") || colorName == QLatin1String("Silver");
        page.markers.push_back({x.toDouble(), y.toDouble(),
                                s.parkPlanSpaceLine().arg(jsonText(space.value(QStringLiteral("label")))),
                                plate.isEmpty() ? s.parkNoPlate() : plate,
                                ParkingReportPdf::vehicleColor(colorName),
                                light ? PdfPalette::Black : PdfPalette::White});
    }
    return page;
}

// Lists what the space offers first, then what its assignment asks for, so a request can be
// compared with the space in one cell. An available space can only show the first two entries.
QString reportAccess(const QJsonObject& space, const std::optional<QJsonObject>& a, const AppStrings& s)
{
    using ParkingRules::isTrue;
    QStringList access;
    if (isTrue(space, QStringLiteral("is_accessible")))
        access.append(s.parkAccessibleSwitch());
    if (isTrue(space, QStringLiteral("near_entrance")))
        access.append(s.parkNearPill());
    if (a && isTrue(*a, QStringLiteral("needs_accessible_space")))
        access.append(s.parkReportAccessibleRequested());
    if (a && isTrue(*a, QStringLiteral("needs_near_entrance")))
        access.append(s.parkNearRequested());
    return access.isEmpty() ? s.parkReportNone() : access.join(QStringLiteral(", "));
}

// Three outcomes: the not-assigned text without an assignment, the bare status when there is no
// document or it has no expiry, and otherwise the status together with the expiry as stored.
QString reportDocumentSummary(const ParkingReportInput& in, const std::optional<QJsonObject>& a,
                              const QString& typeKey, const AppStrings& s)
{
    if (!a)
        return s.srNotAssigned();
    const std::optional<QJsonObject> doc = ParkingRules::latestDoc(in.documents, reportSpaceId(*a), typeKey);
    // Judged on the day the report was built, so that the status agrees with the stamp on the
    // first page.
    const QString status = ParkingRules::statusLabel(ParkingRules::docStatus(doc, in.builtAt.date()));
    const QString expires = doc ? jsonText(doc->value(QStringLiteral("expires_on"))) : QString();
    return expires.isEmpty() ? status : s.parkReportThrough().arg(status, expires);
}

// Appends to both tables in a single pass over the spaces, so the same row number in each belongs
// to the same space. The tables are expected to come in without rows.
void reportTables(const ParkingReportInput& in, const AppStrings& s, ReportTable& spaces,
                  ReportTable& documents)
{
    // Seven shares for the seven header cells and the seven cells of each row; a new column has to
    // be added in all three places. They add up to 7.35, so a table 735 wide gives the last column
    // 155.
    spaces.shares = {0.6, 0.7, 1.35, 1.35, 0.9, 0.9, 1.55};
    spaces.header = {{s.parkReportSpace(), true}, {s.statusLabel(), true},    {s.parkReportResident(), true},
                     {s.parkReportModel(), true}, {s.parkPlateField(), true}, {s.parkReportColor(), true},
                     {s.parkReportAccess(), true}};
    documents.shares = {0.6, 1.4, 1.4, 1.4};
    documents.header = {{s.parkReportSpace(), true},
                        {s.parkDocDriverLicense(), true},
                        {s.parkReportRegistration(), true},
                        {s.parkDocInsurance(), true}};
    // The order must match the header above, because a document cell is tied to its column only by
    // position.
    const QStringList typeKeys{QStringLiteral("driver_license"), QStringLiteral("registration"),
                               QStringLiteral("insurance")};
    for (const QJsonValue& v : in.spaces) {
        const QJsonObject space = v.toObject();
        const QString tag = s.parkPlanSpaceLine().arg(jsonText(space.value(QStringLiteral("label"))));
        const std::optional<QJsonObject> a = ParkingRules::assignmentOf(in.assignments, reportSpaceId(space));
        QString who = s.srNotAssigned();
        // Stays empty for an available space, whose dot therefore gets the unknown colour.
        QString colorName;
        if (a) {
            const auto resident =
                ParkingRules::rowById(in.residents, jsonText(a->value(QStringLiteral("resident_id"))));
            // An assignment whose resident is not among the rows leaves the name empty instead of
            // claiming that the space is not assigned; the apartment can still be added below.
            who = resident ? jsonText(resident->value(QStringLiteral("name"))) : QString();
            const QString apartment =
                ParkingRules::apartmentNumber(in.apartments, a->value(QStringLiteral("apartment_id")));
            if (!apartment.isEmpty())
                who = s.parkReportWithApartment().arg(who, apartment);
            colorName = jsonText(a->value(QStringLiteral("vehicle_color")));
        }
        // Stands in for the vehicle fields of an available space, so that reportText handles both
        // cases.
        const QJsonValue none;
        spaces.rows.push_back({
            {tag},
            {a ? s.parkLegendAssigned() : s.parkStatusAvailable()},
            {who},
            {ParkingReportPdf::reportText(a ? a->value(QStringLiteral("vehicle_model")) : none, s)},
            {ParkingReportPdf::reportText(a ? a->value(QStringLiteral("vehicle_plate")) : none, s)},
            {ParkingReportPdf::reportText(a ? a->value(QStringLiteral("vehicle_color")) : none, s), false,
             ParkingReportPdf::vehicleColor(colorName)},
            {reportAccess(space, a, s)},
        });
        // Starts with the same tag as the row in the spaces table, which lets a reader match the
        // two.
        ReportRow docs{{tag}};
        for (const QString& key : typeKeys)
            docs.push_back({reportDocumentSummary(in, a, key, s)});
        documents.rows.push_back(std::move(docs));
    }
}

} // namespace

// Fits the drawing into PlanWidth by PlanMaxHeight at its own ratio. If those were 500 and 400, a
// ratio of 2 would give 500 by 250 and a ratio of 1 would give 400 by 400. Ratios outside 0.2 to 5
// are pulled to the nearest limit, which also rules out a division by zero, and a missing ratio
// counts as square.
QSizeF ParkingReportPdf::planBox(std::optional<double> aspectRatio)
{
    const double r = std::clamp(aspectRatio.value_or(1.0), 0.2, 5.0);
    const double height = std::min(PlanWidth / r, PlanMaxHeight);
    return {height * r, height};
}

// Centres the marker on the planned point, then pushes it back inside the box. With a marker 40
// wide in a box of 400, planX 0.5 gives a left edge of 180, 0 gives 0 instead of -20, and 1 gives
// 360 instead of 380. The inner max keeps the upper limit from falling below 0, which std::clamp
// does not allow. Only the width shrinks in a small box, not the height.
QRectF ParkingReportPdf::markerRect(double planX, double planY, QSizeF box)
{
    const double width = std::min(box.width(), MarkerWidth);
    const double left =
        std::clamp(planX * box.width() - MarkerWidth / 2, 0.0, std::max(box.width() - MarkerWidth, 0.0));
    const double top =
        std::clamp(planY * box.height() - MarkerHeight / 2, 0.0, std::max(box.height() - MarkerHeight, 0.0));
    return {left, top, width, MarkerHeight};
}

// Names are compared exactly, including case, so "red" or an empty name ends in the unknown
// colour. The light check in reportFirstPage relies on the same spellings.
QColor ParkingReportPdf::vehicleColor(const QString& colorName)
{
    static const QList<std::pair<QString, QColor>> colors{
        {QStringLiteral("Black"), QColor(0x21, 0x21, 0x21)},
        {QStringLiteral("White"), QColor(0xFF, 0xFF, 0xFF)},
        {QStringLiteral("Silver"), QColor(0xBD, 0xBD, 0xBD)},
        {QStringLiteral("Gray"), QColor(0x61, 0x61, 0x61)},
        {QStringLiteral("Red"), QColor(0xF4, 0x43, 0x36)},
        {QStringLiteral("Blue"), QColor(0x21, 0x96, 0xF3)},
        {QStringLiteral("Green"), QColor(0x4C, 0xAF, 0x50)},
        {QStringLiteral("Tan"), QColor(0x79, 0x55, 0x48)},
        {QStringLiteral("Other"), QColor(0x9C, 0x27, 0xB0)},
    };
    for (const auto& [name, color] : colors) {
        if (name == colorName)
            return color;
    }
    return ReportUnknownColor;
}

// Trims before testing, so a value made only of spaces counts as not entered.
QString ParkingReportPdf::reportText(const QJsonValue& value, const AppStrings& strings)
{
    const QString text = jsonText(value).trimmed();
    return text.isEmpty() ? strings.parkNotEntered() : text;
}

QString ParkingReportPdf::stamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Falls back to the general building label both when no building is selected and when the selected
// id is not in the list.
QString ParkingReportPdf::buildingName(const ParkingReportInput& input, const AppStrings& strings)
{
    if (input.selectedBuildingId) {
        if (const auto row = ParkingRules::rowById(input.buildings, *input.selectedBuildingId))
            return jsonText(row->value(QStringLiteral("name")));
    }
    return strings.parkBuildingLabel();
}

QCoro::Task<QByteArray> ParkingReportPdf::build(ParkingReportInput input)
{
    // A copy of its own, taken before the work leaves this thread, so the whole report uses one
    // set of strings.
    const AppStrings strings = stringsOf();
    // Faces are registered where the application's fonts are: on its own thread.
    PdfFonts::ensureLoaded();
    // The input is moved into the closure, which owns it while the worker runs. The function is a
    // named variable because a temporary inside the co_await would meet the g++ 12 problem noted
    // in GarageSnapshot::readPlanAspectRatio.
    std::function<QByteArray()> work = [input = std::move(input), strings] { return write(input, strings); };
    co_return co_await runOnWorker<QByteArray>(std::move(work));
}

// Runs on the worker and uses only its arguments and the fonts that build() has already loaded.
// Pieces appear in the PDF in the order they are queued here.
QByteArray ParkingReportPdf::write(const ParkingReportInput& input, const AppStrings& strings)
{
    const ReportFirstPage first = reportFirstPage(input, strings);
    ReportTable spaces;
    ReportTable documents;
    reportTables(input, strings, spaces, documents);

    PdfFlow flow(QPageSize(QPageSize::A4), QMarginsF(PageMargin, PageMargin, PageMargin, PageMargin));
    const PdfFlow* const pages = &flow; // the flow outlives its pieces: it draws them
    // Claims the full body height, so the first page holds nothing else. The page content is
    // captured by value and stays available to the paint function.
    flow.block([pages](const PdfCanvas& c, double) { return pages->bodyHeight(c); },
               [first](const PdfCanvas& c, const QRectF& r) { paintReportFirstPage(c, r, first); });

    // From here on the pages are landscape with the table margins, which gives the seven columns
    // more width.
    flow.beginRun(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                  QMarginsF(TableMargin, TableMargin, TableMargin, TableMargin));
    reportHeading(flow, strings.parkReportSpacesHeading(), 17);
    flow.gap(10);
    reportTable(flow, spaces);
    flow.spacer(18);
    reportHeading(flow, strings.parkReportDocumentsHeading(), 14);
    flow.gap(8);
    reportTable(flow, documents);
    flow.spacer(10);
    flow.paragraph(strings.parkReportPrivacyNote(), 8, false, PdfPalette::DarkGrey);
    // Reuses the first page's building line, so the document properties carry the same name and
    // time as the printed page.
    return flow.toPdf({strings.parkReportTitle(), Author, first.buildingLine});
}
