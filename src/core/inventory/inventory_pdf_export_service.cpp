/*
 * Lays an inventory out as a Letter-size PDF with a letterhead, a footer and one card per item, or
 * a single box when there are none. build() fixes the time, the strings and the fonts on the
 * caller's side and runs write() on a worker; write() pairs items with their photos, compose()
 * hands the pieces to a PdfFlow, and the flow gives the bytes. A card is measured by one closure
 * and painted by another, so both must use the same fonts and gaps: detailsHeight() mirrors
 * paintCard(), and both rely on layoutFacts().
 */
#include "core/inventory/inventory_pdf_export_service.h"

#include "core/inventory/inventory_export.h"
#include "core/localization/app_strings.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_on_worker.h"

#include <QPageSize>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace {

constexpr double InventoryMarginSide = 30;
constexpr double InventoryMarginTop = 28;
constexpr double InventoryMarginBottom = 34;
constexpr double CardInset = 10;
constexpr double CardGapBelow = 10;
constexpr double CardPictureGap = 12;
constexpr double FactGapAcross = 12;
constexpr double FactGapDown = 3;
// Measuring and painting both use this size; if they differed, facts would overlap or run past the
// edge.
constexpr double FactPoints = 7.5;

QString twoDigits(int n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// One fact of a card: "Label: " in bold, then the value.
struct InventoryFact {
    QString label;
    QString value;
};

// Facts with a blank value drop out, so a card shows only what is known. The quantity stays in any
// case, as its text has a number: 2.5 with the unit "each" reads "2.50 each".
QList<InventoryFact> cardFacts(const InventoryItem& item, const AppStrings& s)
{
    const QList<InventoryFact> all{
        {s.ownRequestCategory(), item.category},
        {s.invQuantity(), InventoryExport::quantityText(item.quantity) + u' ' + item.unit},
        {s.invBrand(), item.brand},
        {s.invPdfBarcode(), item.scannedText},
        {s.incidentLocationLabel(), item.location},
        {s.statusLabel(), item.status},
        {s.invModel(), item.model},
        {s.invSerialNumber(), item.serialNumber},
        {s.invAssetTag(), item.assetTag},
    };
    QList<InventoryFact> shown;
    for (const InventoryFact& fact : all) {
        if (!fact.value.trimmed().isEmpty())
            shown.append(fact);
    }
    return shown;
}

// Where each piece of the facts goes, from the top left of their area: facts left to right,
// wrapped onto further lines; a fact wider than a line starts one of its own and its value
// wraps under itself.
struct PlacedFactText {
    QPointF at;
    QString text;
    // Picks the font and the colour in paintCard(): bold grey for a label, plain ink for a value.
    bool label = false;
};
struct FactLayout {
    QList<PlacedFactText> pieces;
    // From the top of the first line to the bottom of the last, with no gap after it.
    double height = 0;
};

// Moves a pen (x, y) over the facts; lineUsed says whether the current line already holds one. At
// width 200, facts of 80, 90 and 60 go as follows: the first at 0, the second at 92 and ending at
// 182, while the third would end at 182 + 12 + 60 = 254 and so starts the next line.
FactLayout layoutFacts(const PdfCanvas& c, const QList<InventoryFact>& facts, double width)
{
    FactLayout out;
    if (facts.isEmpty())
        return out;
    const QFont labelFont = c.font(FactPoints, true);
    const QFont valueFont = c.font(FactPoints);
    // The taller of the two fonts sets the step, so a bold label and its plain value can share a
    // line without touching the next one.
    const double line = std::max(c.lineHeight(labelFont), c.lineHeight(valueFont));
    double x = 0;
    double y = 0;
    bool lineUsed = false;
    for (const InventoryFact& fact : facts) {
        const QString label = fact.label + QStringLiteral(": ");
        const double labelWidth = c.textWidth(label, labelFont);
        const double valueWidth = c.textWidth(fact.value, valueFont);
        const double needed = labelWidth + valueWidth;
        // A value of several lines (a scanned label's text) keeps them, on lines of its own.
        const bool severalLines = fact.value.contains(u'\n');
        // The 0.01 absorbs rounding in the measured widths, so a fact that fits exactly is not
        // pushed down. The test below uses the same tolerance, so a fact let onto a used line is
        // also placed there whole.
        if (lineUsed && (severalLines || x + FactGapAcross + needed > width + 0.01)) {
            y += line + FactGapDown;
            x = 0;
            lineUsed = false;
        }
        if (lineUsed)
            x += FactGapAcross;
        out.pieces.append({QPointF(x, y), label, true});
        if (!severalLines && x + needed <= width + 0.01) {
            out.pieces.append({QPointF(x + labelWidth, y), fact.value, false});
            x += needed;
            lineUsed = true;
            continue;
        }
        // Only on a line of its own is a fact this wide, or of several lines: its value wraps
        // beside the label.
        const double room = std::max(20.0, width - labelWidth);
        // The room is at least 20 even when the label nearly fills the line, so wrap() does not
        // get a width of zero or less.
        const QStringList lines = c.wrap(fact.value, valueFont, room);
        // The first line stands beside the label, so y moves only before the later ones; the step
        // after the loop then passes the last line and its gap.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                y += line;
            out.pieces.append({QPointF(labelWidth, y), lines[i], false});
        }
        y += line + FactGapDown;
        x = 0;
        lineUsed = false;
    }
    out.height = lineUsed ? y + line : y - FactGapDown;
    return out;
}

QString cardName(const InventoryItem& item, const AppStrings& s)
{
    return item.name.isEmpty() ? s.invUnnamedItem() : item.name;
}

QString notesLine(const InventoryItem& item, const AppStrings& s)
{
    return s.notes() + QStringLiteral(": ") + item.notes;
}

// Adds up the same texts, fonts and gaps that paintCard() draws: 4 above the description, 6 above
// the facts, 5 above the notes. A change to either must be made in both, or the text leaves its
// box or a blank strip remains.
double detailsHeight(const PdfCanvas& c, const InventoryItem& item, const AppStrings& s, double width)
{
    double h = c.textHeight(cardName(item, s), c.font(13, true), width);
    // Trimmed only to see whether there is anything to show; the untrimmed text is measured, as it
    // is the one drawn.
    const QString description = item.description.trimmed();
    if (!description.isEmpty())
        h += 4 + c.textHeight(item.description, c.font(8.5), width);
    h += 6;
    h += layoutFacts(c, cardFacts(item, s), width).height;
    if (!item.notes.trimmed().isEmpty())
        h += 5 + c.textHeight(notesLine(item, s), c.font(FactPoints), width);
    return h;
}

// What the insets, the picture and the gap beside it leave for text: a card 552 wide gives 552 -
// 20 - 12 = 520, less the picture's side. The floor of 40 keeps the width positive on a very
// narrow card.
double detailsWidth(double cardWidth)
{
    return std::max(40.0,
                    cardWidth - 2 * CardInset - InventoryPdfExportService::PictureSide - CardPictureGap);
}

// The card's box and content inside `card` (its gap below not included).
void paintCard(const PdfCanvas& c, const QRectF& card, const PdfInventoryItem& entry, const AppStrings& s)
{
    const InventoryItem& item = entry.item;
    c.box(card, PdfPalette::White, 7, PdfPalette::Rule, 1);
    const double side = InventoryPdfExportService::PictureSide;
    const QRectF picture(card.left() + CardInset, card.top() + CardInset, side, side);
    c.box(picture, PdfPalette::PanelFill, 5, PdfPalette::Rule, 1);
    // One unit less on each side keeps the picture inside the frame's border and matches the
    // PictureSide - 2 that withImages() loads it for.
    if (!entry.image.isNull())
        c.image(picture.adjusted(1, 1, -1, -1), entry.image);
    else
        c.text(picture, s.invPdfNoPicture(), c.font(8), PdfPalette::MutedGrey, Qt::AlignCenter);

    const double width = detailsWidth(card.width());
    const double x = picture.right() + CardPictureGap;
    double y = picture.top();
    // The rectangle gives the place and the width, with its height left at 0; the height that
    // comes back moves y to the next piece.
    y += c.paragraph(QRectF(x, y, width, 0), cardName(item, s), c.font(13, true), PdfPalette::Navy);
    if (!item.description.trimmed().isEmpty()) {
        y += 4;
        y += c.paragraph(QRectF(x, y, width, 0), item.description, c.font(8.5), PdfPalette::DarkGrey);
    }
    y += 6;
    const FactLayout facts = layoutFacts(c, cardFacts(item, s), width);
    const QFont labelFont = c.font(FactPoints, true);
    const QFont valueFont = c.font(FactPoints);
    for (const PlacedFactText& piece : facts.pieces) {
        const QFont& font = piece.label ? labelFont : valueFont;
        // The piece may reach from its own left edge to the right edge of the column;
        // layoutFacts() has already broken long values into lines.
        const QRectF at(x + piece.at.x(), y + piece.at.y(), width - piece.at.x(), c.lineHeight(font));
        c.text(at, piece.text, font, piece.label ? PdfPalette::Grey : PdfPalette::Ink);
    }
    y += facts.height;
    if (!item.notes.trimmed().isEmpty()) {
        y += 5;
        c.paragraph(QRectF(x, y, width, 0), notesLine(item, s), c.font(FactPoints), PdfPalette::Grey);
    }
}

// How a card taller than a page's body is made to fit it: laid out on a wider virtual width, so
// its text takes fewer lines, and drawn scaled down by `scale`. 1 for a card that fits as it is.
struct CardFit {
    double scale = 1;
    double width = 0;  // the virtual width the card is laid out on
    double height = 0; // the card's height as drawn, without its gap below
};

// `room` is the greatest height the card may have. Say it is 600 and a card 552 wide needs 700: at
// 0.95 it is laid out 581 wide, and if that takes 660, it draws at 627, still too high; at 0.9 it
// is 613 wide, and if that takes 640, it draws at 576 and is taken.
CardFit fitCard(const PdfCanvas& c, const InventoryItem& item, const AppStrings& s, double width, double room)
{
    // The full height of a card of width w: the taller of picture and text, plus the inset above
    // and below.
    const auto natural = [&](double w) {
        return std::max(InventoryPdfExportService::PictureSide, detailsHeight(c, item, s, detailsWidth(w))) +
               2 * CardInset;
    };
    const double whole = natural(width);
    if (whole <= room)
        return {1, width, whole};
    // Wider and smaller in steps down to half size; past that the half-size layout shrinks to fit.
    constexpr double SmallestWidening = 0.5;
    // 0.05 has no exact binary form, so repeated subtraction may land a hair below 0.5; the 1e-9
    // keeps that last step in the loop.
    for (double scale = 0.95; scale >= SmallestWidening - 1e-9; scale -= 0.05) {
        // Laid out at width / scale and drawn at scale, the card is again exactly as wide as its
        // neighbours.
        const double h = natural(width / scale);
        if (h * scale <= room)
            return {scale, width / scale, h * scale};
    }
    const double wide = width / SmallestWidening;
    // Reached when half size is still too high, so the scale falls below 0.5 and the card also
    // gets narrower than the others. With a room of 600 and a layout 1500 high it is 0.4, and the
    // drawn width is 0.4 * 2 = 0.8 of the usual.
    return {room / natural(wide), wide, room};
}

void inventoryCard(PdfFlow& flow, const PdfInventoryItem& entry, const AppStrings& s)
{
    // The flow outlives its pieces: it draws them.
    const PdfFlow* const pages = &flow;
    // The item and the strings are captured by value because the closure stays with the flow after
    // this call returns. The gap is taken off the room here since the measured height adds it
    // back; otherwise a shrunken card and its gap would be higher than the page's body.
    const auto fit = [pages, item = entry.item, s](const PdfCanvas& c, double width) {
        return fitCard(c, item, s, width, pages->bodyHeight(c) - CardGapBelow);
    };
    flow.block([fit](const PdfCanvas& c, double width) { return fit(c, width).height + CardGapBelow; },
               [fit, entry, s](const PdfCanvas& c, const QRectF& r) {
                   // Worked out again from the drawn width, which gives the measured result as
                   // long as both passes get the same width.
                   const CardFit f = fit(c, r.width());
                   if (f.scale >= 1 || !c.painter()) {
                       paintCard(c, QRectF(r.left(), r.top(), r.width(), f.height), entry, s);
                       return;
                   }
                   QPainter& painter = *c.painter();
                   painter.save();
                   // The painter's own units need the factor c.scale(). The card is then drawn
                   // from (0, 0) at its virtual size, and f.height / f.scale undoes the shrinking
                   // so that the box comes out f.height high. save() and restore() keep the
                   // transform off the pieces that follow.
                   painter.translate(r.left() * c.scale(), r.top() * c.scale());
                   painter.scale(f.scale, f.scale);
                   paintCard(c, QRectF(0, 0, f.width, f.height / f.scale), entry, s);
                   painter.restore();
               });
}

void emptyInventoryBox(PdfFlow& flow, const AppStrings& s)
{
    const QString text = s.invPdfNoItems();
    // The height is one line plus 18 above and below, the same 18 by which the text is set in when
    // drawn.
    flow.block([](const PdfCanvas& c, double) { return 2 * 18 + c.lineHeight(c.font(10)); },
               [text](const PdfCanvas& c, const QRectF& r) {
                   c.box(r, PdfPalette::PanelFill, 6);
                   c.text(r.adjusted(18, 18, -18, -18), text, c.font(10), PdfPalette::DarkGrey);
               });
}

} // namespace

InventoryPdfExportService& InventoryPdfExportService::instance()
{
    static InventoryPdfExportService service;
    return service;
}

// Hours and minutes are padded, month and day are not: month 3, day 5, 9 hours and 7 minutes give
// "3/5/" and the year, then "09:07". The time is not converted here; build() has already made it
// local.
QString InventoryPdfExportService::dateTime(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.month())
        .arg(d.day())
        .arg(d.year())
        .arg(twoDigits(t.hour()), twoDigits(t.minute()));
}

// The stored type is compared with the fixed English names and shown in the report's language; a
// type that is neither appears as it is stored.
QString InventoryPdfExportService::typeTitle(const QString& inventoryType, const AppStrings& strings)
{
    if (inventoryType == InventoryItem::CleaningSupplies)
        return strings.invCleaningSupplies();
    if (inventoryType == InventoryItem::MaintenanceTools)
        return strings.invMaintenanceToolsEquipment();
    return inventoryType;
}

QCoro::Task<QByteArray> InventoryPdfExportService::build(QList<InventoryItem> items,
                                                         QString inventoryType) const
{
    // The time and the strings are settled before the switch of thread and passed by value, so the
    // worker looks up neither, and the report shows when it was asked for, not when it was
    // finished.
    const QDateTime builtAt = Environment::current().clock().now().toLocalTime();
    const AppStrings strings = stringsOf();
    // Faces are registered where the application's fonts are: on its own thread.
    PdfFonts::ensureLoaded();
    std::function<QByteArray()> work = [items = std::move(items), inventoryType, builtAt, strings] {
        return write(items, inventoryType, builtAt, strings);
    };
    co_return co_await runOnWorker<QByteArray>(std::move(work));
}

// Collects the usable photos first and loads them in one call. paths and owners grow together: if
// items 0 and 2 of three have a photo, owners is {0, 2}, and the second picture goes to entry 2.
QList<PdfInventoryItem> InventoryPdfExportService::withImages(const QList<InventoryItem>& items)
{
    QStringList paths;
    QList<qsizetype> owners;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const std::optional<QString> photo = InventoryExport::firstValidImage(items[i].photos)) {
            paths.append(*photo);
            owners.append(i);
        }
    }
    QList<PdfInventoryItem> entries;
    entries.reserve(items.size());
    for (const InventoryItem& item : items)
        entries.append({item, {}});
    // Unreadable photos leave their item without a picture.
    const QList<PdfImages::Printable> printed =
        PdfImages::loadAllForPrint(paths, QSizeF(PictureSide - 2, PictureSide - 2));
    // Relies on one result per path, in the order of the paths; a result dropped for a bad photo
    // would shift the later pictures to the wrong items.
    for (qsizetype k = 0; k < printed.size(); ++k)
        entries[owners[k]].image = printed[k].image;
    return entries;
}

void InventoryPdfExportService::compose(const QList<PdfInventoryItem>& items, const QString& inventoryType,
                                        const QDateTime& builtAt, const AppStrings& strings, PdfFlow& flow)
{
    const qsizetype count = items.size();
    // Only a count of exactly 1 takes the singular text, so an empty list uses the plural with 0.
    const QString countText = (count == 1 ? strings.invOneItem() : strings.invItems()).arg(count);
    PdfLetterhead head;
    head.logo.size = 0;
    head.column = {
        {Brand, 10, true, PdfPalette::Blue},
        {typeTitle(inventoryType, strings).toUpper(), 18, true, PdfPalette::Navy, 2},
        {strings.invPdfReportLine().arg(dateTime(builtAt), countText), 8.5, false, PdfPalette::Grey, 3},
    };
    head.ruleGap = 8;
    head.ruleWidth = 1.5;
    head.ruleColour = PdfPalette::Blue;
    head.install(flow, 10);

    PdfPageFooter footer;
    footer.spaceAbove = 4;
    footer.points = 7;
    footer.colour = PdfPalette::MutedGrey;
    footer.strings = strings;
    footer.install(flow);

    // The letterhead and the footer are installed by now, so an empty inventory still gets both
    // around its box.
    if (items.isEmpty()) {
        emptyInventoryBox(flow, strings);
        return;
    }
    for (const PdfInventoryItem& entry : items)
        inventoryCard(flow, entry, strings);
}

QByteArray InventoryPdfExportService::write(const QList<InventoryItem>& items, const QString& inventoryType,
                                            const QDateTime& builtAt, const AppStrings& strings)
{
    // QMarginsF takes left, top, right and bottom in that order, so the side margin is given
    // twice.
    PdfFlow flow(QPageSize(QPageSize::Letter), QMarginsF(InventoryMarginSide, InventoryMarginTop,
                                                         InventoryMarginSide, InventoryMarginBottom));
    // The photos are read here, which for build() means on the worker, so slow files do not hold
    // up the caller.
    compose(withImages(items), inventoryType, builtAt, strings, flow);
    // Comes last, once compose() has given the flow all its pieces. The title in the file's
    // properties uses the same translated type name as the letterhead.
    return flow.toPdf({strings.invPdfDocumentTitle().arg(typeTitle(inventoryType, strings)), Author,
                       strings.invPdfSubject()});
}
