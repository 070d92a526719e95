/*
 * Renders the request analytics as a Letter-size PDF. buildPdf first gathers what depends on the
 * application (property settings, strings, date and fonts), then passes copies to render on a
 * worker. render computes the figures and adds blocks to a PdfFlow in reading order: heading,
 * tiles, two bar tables and the time to complete. A block is a pair of callbacks, one measuring
 * its height and one drawing into the rectangle it is given, so both must use the same fonts,
 * widths and gaps.
 */
#include "core/work_orders/service_request_analytics_pdf_service.h"

#include "core/directory/property_settings_service.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/work_orders/service_request_analytics.h"
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/work_order_presentation.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_on_worker.h"

#include <QPageSize>

#include <algorithm>
#include <functional>

namespace {

// Lengths are in points, 72 to the inch: 612 is the 8.5 inch width of a Letter page and must fit
// the page size that render gives to PdfFlow.
constexpr double PageWidth = 612;
constexpr double MarginLeft = 40;
constexpr double MarginTop = 34;
constexpr double MarginRight = 40;
constexpr double MarginBottom = 38;
constexpr double ContentWidth = PageWidth - MarginLeft - MarginRight; // 532
constexpr double FooterGap = 6;
constexpr int Resolution = 1200;

// Bar table columns: name (weight 2.5), count (36), bar (weight 5).
constexpr double CountColumn = 36;
constexpr double NameColumn = (ContentWidth - CountColumn) * 2.5 / 7.5;
constexpr double BarColumn = ContentWidth - CountColumn - NameColumn;
constexpr int NameLineLimit = 4;

constexpr double TileWidth = 164;
constexpr double TileSpacing = 8;

// One figure of the tile grid. The accent colours the value and also selects the tile's background
// and border.
struct Tile {
    QString label;
    QString value;
    QColor accent;
};

} // namespace

// The orders are taken by value because the coroutine suspends while the settings load, and a
// reference to the caller's list might not last that long.
QCoro::Task<QByteArray> ServiceRequestAnalyticsPdfService::buildPdf(QList<WorkOrder> orders)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // Strings and date are fetched once, before the worker starts, so the whole document agrees on
    // one language and one day.
    const AppStrings strings = stringsOf();
    const Letterhead letterhead = letterheadFor(settings, strings);
    const QDate generated = Environment::current().clock().now().toLocalTime().date();
    // Faces are registered where the application's fonts are: on its own thread.
    PdfFonts::ensureLoaded();
    // Captured by copy, so the worker does not reach into the coroutine's variables while it
    // waits. Nor is `this` captured, so the service object is not needed during rendering.
    std::function<QByteArray()> work = [orders, letterhead, generated, strings] {
        return render(orders, letterhead, generated, strings);
    };
    co_return co_await runOnWorker<QByteArray>(std::move(work));
}

ServiceRequestAnalyticsPdfService::Letterhead
ServiceRequestAnalyticsPdfService::letterheadFor(const PropertySettings& settings, const AppStrings& strings)
{
    // Company and building fall back to a default only when empty, while an address of white space
    // alone also counts as absent; render then leaves its line out.
    Letterhead head;
    head.companyLine =
        settings.companyName.isEmpty() ? PropertySettings::DefaultCompanyName : settings.companyName;
    head.buildingLine =
        settings.buildingName.isEmpty() ? strings.srDetailBuildingFallback() : settings.buildingName;
    head.addressLine = settings.address.trimmed().isEmpty() ? QString() : settings.address;
    head.logo = logo(settings.logoBase64);
    return head;
}

// Blank text, broken Base64, empty data and an unreadable picture all give none instead of
// throwing, so a bad logo does not stop the report.
std::optional<QImage> ServiceRequestAnalyticsPdfService::logo(const QString& base64)
{
    if (base64.trimmed().isEmpty())
        return std::nullopt;
    // Decoding stops at the first illegal character instead of skipping it, so text that still
    // carries a "data:image/png;base64," prefix gives none.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(decoded.decoded))
        return std::nullopt;
    // Printed 36 points wide at most: a few hundred pixels are plenty.
    if (image.width() > 400 || image.height() > 400)
        image = image.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Neither side is above 400 pixels by now and the proportions are kept: 1200 by 600 has become
    // 400 by 200, while smaller pictures are not enlarged.
    return image;
}

QString ServiceRequestAnalyticsPdfService::durationText(qint64 ms)
{
    // Whole seconds lose nothing: the text stops at minutes.
    return workOrderDurationText(ms / 1000);
}

// The full length scaled by the count's share of the largest: 2 of 8 gives a quarter of
// FullBarPoints. With a largest of 0 the width is 0.
double ServiceRequestAnalyticsPdfService::barWidth(int count, int largest)
{
    return FullBarPoints * ServiceRequestAnalytics::barFraction(count, largest);
}

// Accents are matched by exact colour, and blue has no case of its own: it takes the last line, as
// does an accent not listed. A new accent needs a case here and in metricBorder, or it gets the
// blue pair.
QColor ServiceRequestAnalyticsPdfService::metricBackground(const QColor& accent)
{
    if (accent == PdfPalette::Orange)
        return PdfPalette::OrangeTint;
    if (accent == PdfPalette::Green)
        return PdfPalette::GreenTint;
    if (accent == PdfPalette::Red)
        return PdfPalette::RedTint;
    if (accent == PdfPalette::Purple)
        return PdfPalette::PurpleTint;
    return PdfPalette::BlueTint;
}

QColor ServiceRequestAnalyticsPdfService::metricBorder(const QColor& accent)
{
    if (accent == PdfPalette::Orange)
        return PdfPalette::OrangeBorder;
    if (accent == PdfPalette::Green)
        return PdfPalette::GreenBorder;
    if (accent == PdfPalette::Red)
        return PdfPalette::RedBorder;
    if (accent == PdfPalette::Purple)
        return PdfPalette::PurpleBorder;
    return PdfPalette::BlueBorder;
}

// Settings, strings and date come in as arguments rather than from the environment, since buildPdf
// runs this on a worker thread.
QByteArray ServiceRequestAnalyticsPdfService::render(const QList<WorkOrder>& orders, const Letterhead& head,
                                                     const QDate& generated, const AppStrings& s)
{
    const ServiceRequestAnalytics figures(orders);
    // These margins are the ones ContentWidth is derived from. Tiles and bar rows are placed from
    // MarginLeft directly, so different margins here would shift them against the rest of the
    // page.
    PdfFlow flow(QPageSize(QPageSize::Letter), QMarginsF(MarginLeft, MarginTop, MarginRight, MarginBottom));

    // Letterhead: logo, the company, building and address lines (two each at most), the badge
    // and a rule under them, on every page.
    PdfLetterhead letterhead;
    letterhead.logo.size = 42;
    letterhead.logo.inset = 3;
    letterhead.logo.radius = 6;
    letterhead.logo.frameBorder = PdfPalette::Rule;
    letterhead.logo.initialsColour = PdfPalette::Navy;
    letterhead.picture = head.logo;
    letterhead.logoGap = 10;
    letterhead.column = {
        {head.companyLine, 14, true, PdfPalette::Navy},
        {head.buildingLine, 9, true, PdfPalette::Blue, 2},
    };
    // Appended only when present, so a missing address adds no blank line to the letterhead.
    if (!head.addressLine.isEmpty())
        letterhead.column.append({head.addressLine, 7.5, false, PdfPalette::MutedGrey});
    letterhead.title.lines = {{s.pdfAnalyticsCaption(), 7.5, true, PdfPalette::Blue, 0, 1}};
    letterhead.title.fill = PdfPalette::BlueTint;
    letterhead.title.insetAcross = 8;
    letterhead.title.insetDown = 5;
    letterhead.title.alignment = Qt::AlignHCenter;
    letterhead.ruleGap = 9;
    letterhead.install(flow, 0);
    PdfPageFooter footer;
    footer.spaceAbove = FooterGap;
    footer.left = s.pdfGeneratedByBrand();
    footer.strings = s;
    footer.install(flow);

    // A text kept whole on one page.
    const auto textBlock = [&flow](const QString& text, double points, bool bold, const QColor& colour) {
        // The callbacks copy what they use, because the flow may call them after this helper has
        // returned and its reference parameters are gone. Height and drawing use the same font and
        // width, so the wrapped lines fill the space reserved for them.
        flow.block(
            [=](const PdfCanvas& c, double width) { return c.textHeight(text, c.font(points, bold), width); },
            [=](const PdfCanvas& c, const QRectF& rect) {
                const QFont font = c.font(points, bold);
                c.lines(rect.left(), rect.top(), rect.width(), c.wrap(text, font, rect.width()), font,
                        colour);
            });
    };
    // A section title with the 6 points under it, kept with what follows.
    const auto sectionTitle = [&flow](const QString& text) {
        flow.block([](const PdfCanvas& c, double) { return c.lineHeight(c.font(11, true)) + 6; },
                   [text](const PdfCanvas& c, const QRectF& rect) {
                       c.text(QRectF(rect.left(), rect.top(), rect.width(), 20), text, c.font(11, true),
                              PdfPalette::Navy);
                   },
                   true);
    };
    // One row per count: the name (four lines at most), the count and its bar; a row is kept whole.
    const auto barTable = [&flow, &s](const QList<AnalyticsCount>& counts) {
        // Taken once for the whole table so that its bars share one scale. The counts arrive
        // sorted, so the first row has the longest bar.
        const int largest = ServiceRequestAnalytics::largest(counts);
        for (const AnalyticsCount& line : counts) {
            // Translated only for display: the counting was done on the names as stored.
            const QString name = ServiceRequestCatalog::shown(line.name, s);
            const QString count = QString::number(line.count);
            const double bar = barWidth(line.count, largest);
            // Wrapping needs a canvas, so it waits until a callback supplies one. Both callbacks
            // use this same function and therefore agree on the number of lines. The 6 points
            // taken off keep the name clear of the count.
            const auto nameLines = [name](const PdfCanvas& c) {
                return c.wrap(name, c.font(8.5), NameColumn - 6, NameLineLimit);
            };
            flow.block(
                [nameLines](const PdfCanvas& c, double) {
                    // The name's lines have 5 points above and below, but the row is at least 23
                    // high: 8 above the bar, 7 for the bar and 8 below it. One line of text can be
                    // lower than that, which is why the larger value is used.
                    return std::max(5 + nameLines(c).size() * c.lineHeight(c.font(8.5)) + 5, 8 + 7 + 8.0);
                },
                [nameLines, count, bar](const PdfCanvas& c, const QRectF& rect) {
                    const double top = rect.top();
                    const QFont nameFont = c.font(8.5);
                    c.lines(MarginLeft, top + 5, NameColumn - 6, nameLines(c), nameFont, QColor(Qt::black));
                    // The same 5-point offset as the name puts the count level with the name's
                    // first line, however many lines follow.
                    c.text(QRectF(MarginLeft + NameColumn, top + 5, CountColumn, c.lineHeight(nameFont)),
                           count, c.font(8.5, true), PdfPalette::Blue);
                    const double barLeft = MarginLeft + NameColumn + CountColumn;
                    // The grey track spans the column and is drawn first; the blue bar goes over
                    // its left end. In the other order the track would cover the bar.
                    c.box(QRectF(barLeft, top + 8, BarColumn, 7), PdfPalette::GreyTint, 4);
                    c.box(QRectF(barLeft, top + 8, bar, 7), PdfPalette::Blue, 4);
                });
        }
    };

    flow.spacer(8);
    textBlock(s.pdfAnalyticsTitle().toUpper(), 18, true, PdfPalette::Navy);
    flow.spacer(4);
    // The date is put together by hand as month, day and year without leading zeros, the same in
    // each language.
    textBlock(
        s.pdfGeneratedOn().arg(
            QStringLiteral("%1/%2/%3").arg(generated.month()).arg(generated.day()).arg(generated.year())),
        8.5, false, PdfPalette::MutedGrey);
    flow.spacer(14);

    // The list order is the order in the grid, left to right and then down. The average shows a
    // dash when nothing was measured, because averageMs() is 0 in that case and would read as an
    // instant completion.
    const QList<Tile> tiles{
        {s.analyticsTotalRequests(), QString::number(figures.total()), PdfPalette::Blue},
        {s.analyticsOpenActive(), QString::number(figures.open()), PdfPalette::Orange},
        {s.completedCountCaps(), QString::number(figures.completed()), PdfPalette::Green},
        {s.analyticsEmergency(), QString::number(figures.emergency()), PdfPalette::Red},
        {s.analyticsTrackedCost(), figures.costText(), PdfPalette::Purple},
        {s.analyticsAverageTime(),
         figures.measuredCount() > 0 ? durationText(figures.averageMs()) : QStringLiteral("—"),
         PdfPalette::Purple},
    };
    {
        // One gap is added to the width because the last tile in a line has none after it: (532 +
        // 8) / (164 + 8) is 3.1, so three tiles fit. The division below rounds up, and six tiles
        // make (6 + 3 - 1) / 3 = 2 lines.
        const int perLine = std::max(1, int((ContentWidth + TileSpacing) / (TileWidth + TileSpacing)));
        const int lineCount = int((tiles.size() + perLine - 1) / perLine);
        // Ten points of padding, the value line, a gap of 3, the label line and ten more of
        // padding. The drawing below uses the same 10 and 3, so a change to one needs the other.
        const auto tileHeight = [](const PdfCanvas& c) {
            return 10 + c.lineHeight(c.font(16, true)) + 3 + c.lineHeight(c.font(6.8, true)) + 10;
        };
        // The tiles form a single block, so the grid is not split between two pages.
        flow.block([=](const PdfCanvas& c,
                       double) { return lineCount * tileHeight(c) + (lineCount - 1) * TileSpacing; },
                   [=](const PdfCanvas& c, const QRectF& rect) {
                       const QFont valueFont = c.font(16, true);
                       const QFont labelFont = c.font(6.8, true);
                       const double height = tileHeight(c);
                       for (int i = 0; i < tiles.size(); ++i) {
                           const Tile& tile = tiles[i];
                           const QRectF box(MarginLeft + (i % perLine) * (TileWidth + TileSpacing),
                                            rect.top() + (i / perLine) * (height + TileSpacing), TileWidth,
                                            height);
                           c.box(box, metricBackground(tile.accent), 6, metricBorder(tile.accent), 1);
                           const QRectF inner = box.adjusted(10, 10, -10, -10);
                           c.text(inner, tile.value, valueFont, tile.accent);
                           c.text(inner.adjusted(0, c.lineHeight(valueFont) + 3, 0, 0), tile.label.toUpper(),
                                  labelFont, PdfPalette::Grey);
                       }
                   });
    }

    flow.spacer(16);
    sectionTitle(s.analyticsByCategory());
    // Each order adds one to some category, even to an empty name, so this table is empty only for
    // an empty list of orders.
    if (figures.categories().isEmpty())
        textBlock(s.analyticsNoCategoryData(), 9, false, PdfPalette::MutedGrey);
    else
        barTable(figures.categories());

    flow.spacer(16);
    sectionTitle(s.analyticsByType());
    if (figures.requestTypes().isEmpty())
        textBlock(s.analyticsNoTypeData(), 9, false, PdfPalette::MutedGrey);
    else
        barTable(figures.requestTypes());

    flow.spacer(16);
    sectionTitle(s.analyticsTimeToComplete());
    {
        // Counts the usable pairs of creation and completion times, whatever the status, so it can
        // differ from the figure in the completed tile.
        const int n = figures.measuredCount();
        const QString average = durationText(figures.averageMs());
        // Chained arg() calls fill the lowest numbered place first: in the plural sentence the
        // count goes to %1 and the average to %2. A translation may reorder them but must keep
        // those numbers.
        const QString sentence = n == 1  ? s.analyticsCompletionOne().arg(average)
                                 : n > 1 ? s.analyticsCompletionMany().arg(n).arg(average)
                                         : s.pdfAnalyticsNoCompletion();
        const QString note = n >= 1 ? s.pdfAnalyticsCompletionNote() : QString();
        // Twelve points of padding on each side leave 508 points, the width at which both texts
        // are measured and wrapped.
        constexpr double Inner = ContentWidth - 24;
        // Used for the reserved space and for the box drawn in it, so the frame always fits its
        // block. A note adds its own height and a gap of 8; without one the box ends 12 points
        // under the sentence.
        const auto height = [sentence, note](const PdfCanvas& c) {
            double h = 12 + c.textHeight(sentence, c.font(10, true), Inner) + 12;
            if (!note.isEmpty())
                h += 8 + c.textHeight(note, c.font(8.5), Inner);
            return h;
        };
        flow.block([height](const PdfCanvas& c, double) { return height(c); },
                   [height, sentence, note](const PdfCanvas& c, const QRectF& rect) {
                       c.box(QRectF(rect.left(), rect.top(), ContentWidth, height(c)), PdfPalette::PurpleTint,
                             6, PdfPalette::PurpleBorder, 1);
                       const QFont sentenceFont = c.font(10, true);
                       double y = rect.top() + 12;
                       // The height returned by lines moves y past the sentence, however many
                       // lines it took, and the note starts 8 points lower, the same gap that
                       // height counts.
                       y += c.lines(rect.left() + 12, y, Inner, c.wrap(sentence, sentenceFont, Inner),
                                    sentenceFont, PdfPalette::Purple);
                       if (!note.isEmpty()) {
                           const QFont noteFont = c.font(8.5);
                           c.lines(rect.left() + 12, y + 8, Inner, c.wrap(note, noteFont, Inner), noteFont,
                                   PdfPalette::Grey);
                       }
                   });
    }

    return flow.toPdf({s.pdfAnalyticsTitle(), head.companyLine, Subject}, Resolution);
}
