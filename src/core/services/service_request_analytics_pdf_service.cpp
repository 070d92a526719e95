/*
 * Turns a list of work orders into a Letter-size PDF report with key figures, bar tables and a
 * completion-time box. buildPdf() gathers the settings and the date, then passes copies to
 * render() through runInBackground(). render() first measures with a Canvas that has no painter
 * and queues Piece closures; flow() spreads them over pages, and a second Canvas on the same
 * writer paints them. Both passes must use the same fonts, widths and resolution, or blocks would
 * overlap. When the writer is done, fillInfo() puts author and subject into the finished bytes.
 */
#include "core/services/service_request_analytics_pdf_service.h"

#include "core/services/background_work.h"
#include "core/services/property_settings_service.h"
#include "core/services/service_request_analytics.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <vector>

// The drawing pieces below (face, canvas in points, a flow of whole blocks under a repeated
// letterhead and footer) are the few this report needs.

namespace {

const QColor Navy(0x0D, 0x47, 0xA1);
const QColor Blue(0x19, 0x76, 0xD2);
const QColor BadgeFill(0xE3, 0xF2, 0xFD);
const QColor Orange(0xF5, 0x7C, 0x00);
const QColor Green(0x38, 0x8E, 0x3C);
const QColor Red(0xD3, 0x2F, 0x2F);
const QColor Purple(0x7B, 0x1F, 0xA2);
const QColor BoxFill(0xF3, 0xE5, 0xF5);
const QColor BoxBorder(0xE1, 0xBE, 0xE7);
const QColor Grey(0x75, 0x75, 0x75);
const QColor DarkGrey(0x61, 0x61, 0x61);
const QColor Track(0xEE, 0xEE, 0xEE);
const QColor LogoBorder(0xE0, 0xE0, 0xE0);

// Letter paper in points, 72 to the inch: 612 / 72 = 8.5 and 792 / 72 = 11 inches. These must
// agree with the page size that render() sets on the writer.
constexpr double PageWidth = 612;
constexpr double PageHeight = 792;
constexpr double MarginLeft = 40;
constexpr double MarginTop = 34;
constexpr double MarginRight = 40;
constexpr double MarginBottom = 38;
constexpr double ContentWidth = PageWidth - MarginLeft - MarginRight; // 532
constexpr double ContentRight = PageWidth - MarginRight;
constexpr double FooterGap = 6;
// Device units per inch, so one point is 1200 / 72 = 16.67 units. The layout values above are in
// points and need no change with it.
constexpr int Resolution = 1200;

// Bar table columns: name (weight 2.5), count (36), bar (weight 5).
constexpr double CountColumn = 36;
// The 532 - 36 = 496 points beside the count are shared out as 165.33 for the name and 330.67 for
// the bar.
constexpr double NameColumn = (ContentWidth - CountColumn) * 2.5 / 7.5;
constexpr double BarColumn = ContentWidth - CountColumn - NameColumn;
constexpr int NameLineLimit = 4;

constexpr double TileWidth = 164;
constexpr double TileSpacing = 8;

const QString FaceFamily = QStringLiteral("Liberation Sans");

// The shipped face; the system's sans stands in when it cannot be registered (a tool without
// the application's resources).
void ensureFace()
{
    // The lock makes concurrent callers wait until the first one has finished registering. The
    // flag is set before the attempt, so a failed registration is not tried again.
    static QMutex mutex;
    static bool tried = false;
    QMutexLocker lock(&mutex);
    if (tried)
        return;
    tried = true;
    for (const char* file :
         {":/assets/fonts/LiberationSans-Regular.ttf", ":/assets/fonts/LiberationSans-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

// Drawing and measuring in points on a device of any resolution.
class Canvas {
public:
    // The scale is read once, so the device's resolution must be set before a Canvas is made.
    // Without a painter the drawing calls leave no mark, while lines() still reports its height.
    // Device and painter are borrowed and must outlive the canvas.
    Canvas(QPaintDevice* device, QPainter* painter = nullptr)
        : m_device(device), m_painter(painter), m_scale(device->logicalDpiX() / 72.0)
    {
    }

    QFont font(double points, bool bold = false) const
    {
        QFont f(FaceFamily);
        f.setStyleHint(QFont::Helvetica, QFont::PreferOutline);
        f.setPointSizeF(points);
        f.setBold(bold);
        // Unhinted glyphs keep their natural widths instead of being fitted to a pixel grid.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
    double width(const QString& text, const QFont& font) const
    {
        // The metrics answer in device units; dividing brings them back to points. At 1200 units
        // per inch, 1000 units are 60 points.
        return QFontMetricsF(font, m_device).horizontalAdvance(text) / m_scale;
    }
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, m_device).height() / m_scale; }
    // Lines no wider than the width, broken at spaces (else anywhere); at most maxLines, the
    // last one elided when text is left over.
    QStringList wrap(const QString& text, const QFont& font, double width, int maxLines = 0) const
    {
        QStringList lines;
        QTextLayout layout(text, font, m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line takes in its text only when its width is set, so textLength() may be read
            // only after this.
            line.setLineWidth(width * m_scale);
            // The last allowed line takes all the text still unplaced, with line breaks and runs
            // of spaces collapsed, and gets an ellipsis only if that is too wide. With a limit of
            // 2, the first line breaks normally and the second holds the rest. A limit of 0 means
            // as many lines as needed.
            if (maxLines > 0 && lines.size() == maxLines - 1) {
                const QString rest = text.mid(line.textStart());
                lines.append(QFontMetricsF(font, m_device)
                                 .elidedText(rest.simplified(), Qt::ElideRight, width * m_scale));
                break;
            }
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // Empty text still takes up one line. A caller that wants no space for it has to skip the
        // call, as render() does for the address.
        if (lines.isEmpty())
            lines.append(QString());
        return lines;
    }

    void box(const QRectF& rect, const QColor& fill, double radius, const QColor& border = {},
             double borderWidth = 0) const
    {
        if (!m_painter)
            return;
        m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing);
        QRectF r = device(rect);
        if (border.isValid() && borderWidth > 0) {
            const double w = borderWidth * m_scale;
            // A pen is centred on the outline, so the rectangle shrinks by half the border's width
            // to keep the stroke inside the given area: a 1-point border moves each edge in by 0.5
            // point.
            r.adjust(w / 2, w / 2, -w / 2, -w / 2);
            m_painter->setPen(QPen(border, w));
        } else {
            m_painter->setPen(Qt::NoPen);
        }
        // An invalid colour means no fill, which is how the logo frame is drawn as an outline.
        m_painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        // The radius is held to half the shorter side: a bar 7 points tall that asks for 4 gets
        // 3.5, and one only 2 points wide gets 1. A bar of zero width takes the plain rectangle
        // branch and, having no pen, leaves no mark.
        const double rad = std::min({radius, rect.width() / 2, rect.height() / 2}) * m_scale;
        if (rad > 0)
            m_painter->drawRoundedRect(r, rad, rad);
        else
            m_painter->drawRect(r);
        m_painter->restore();
    }
    void rule(double y, double thickness, const QColor& colour) const
    {
        box(QRectF(MarginLeft, y, ContentWidth, thickness), colour, 0);
    }
    // One line from the top-left corner (or right-aligned / centred in the rectangle).
    void text(const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) const
    {
        if (!m_painter)
            return;
        // Nothing is wrapped or clipped here: text wider than the rectangle runs past its edge, so
        // long text has to go through wrap() first.
        const QFontMetricsF metrics(font, m_device);
        const QRectF r = device(rect);
        const double w = metrics.horizontalAdvance(text);
        double x = r.left();
        if (alignment & Qt::AlignRight)
            x = r.right() - w;
        else if (alignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - w) / 2;
        double top = r.top();
        if (alignment & Qt::AlignVCenter)
            top = r.top() + (r.height() - metrics.height()) / 2;
        m_painter->save();
        m_painter->setFont(font);
        m_painter->setPen(colour);
        // The point given to drawText() lies on the baseline, so the ascent is added to the top
        // edge.
        m_painter->drawText(QPointF(x, top + metrics.ascent()), text);
        m_painter->restore();
    }
    // Wrapped lines from the top-left corner; the height used.
    double lines(double x, double y, const QStringList& lines, const QFont& font, const QColor& colour) const
    {
        const double h = lineHeight(font);
        for (const QString& line : lines) {
            text(QRectF(x, y, ContentWidth, h), line, font, colour);
            y += h;
        }
        // Callers add this to their own y to place what comes next; an empty list gives 0.
        return h * lines.size();
    }
    void image(const QRectF& rect, const QImage& image) const
    {
        if (!m_painter || image.isNull())
            return;
        // The image keeps its proportions and is centred in the space left over: a 400 x 200 logo
        // in 36 x 36 points becomes 36 x 18, with 9 points free above and below.
        const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.left() + (rect.width() - fitted.width()) / 2,
                            rect.top() + (rect.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        m_painter->save();
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter->drawImage(device(target), image);
        m_painter->restore();
    }

private:
    QRectF device(const QRectF& p) const
    {
        return {p.x() * m_scale, p.y() * m_scale, p.width() * m_scale, p.height() * m_scale};
    }

    QPaintDevice* m_device;
    QPainter* m_painter;
    double m_scale;
};

// A piece of the body: a block kept whole on one page, or a gap (dropped at the top of a
// continuation page). A block that keeps with the next one moves with it to a new page.
struct Piece {
    // In points. flow() goes by this value alone, so it must cover everything that paint draws.
    double height = 0;
    std::function<void(const Canvas&, double top)> paint; // none: a gap
    bool keepWithNext = false;
};

struct Placed {
    const Piece* piece;
    double top;
};

// Pages of placed pieces between the body's top and bottom.
std::vector<std::vector<Placed>> flow(const std::vector<Piece>& pieces, double top, double bottom)
{
    // There is at least one page, so the letterhead and footer are printed even when no block is
    // placed.
    std::vector<std::vector<Placed>> pages(1);
    double y = top;
    bool continuation = false; // the current page began with a break
    // Finds the first block after piece i, stepping over gaps without counting their height; 0
    // when no block follows.
    const auto nextBlockHeight = [&](size_t i) {
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[j].paint)
                return pieces[j].height;
        }
        return 0.0;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!piece.paint) {
            // The first page keeps its leading gap because continuation is still false there.
            // Comparing doubles exactly works here, since y is assigned from top at each break.
            if (continuation && y == top)
                continue;
            // A gap that does not fit ends the page and is used up by the break, so the next block
            // starts right at top.
            if (y + piece.height > bottom) {
                pages.emplace_back();
                y = top;
                continuation = true;
                continue;
            }
            y += piece.height;
            continue;
        }
        // With y at 680 and bottom at 700, a 19-point title would fit alone. Followed by a
        // 23-point row it needs 42 and would reach 722, so it moves to the next page and the row
        // follows it there.
        const double needed = piece.height + (piece.keepWithNext ? nextBlockHeight(i) : 0.0);
        // The last two tests prevent a break that could not help: on a page that has no block yet,
        // a block too tall for it is placed anyway and runs past bottom, instead of leaving an
        // empty page behind.
        if (y + needed > bottom && y > top && !pages.back().empty()) {
            pages.emplace_back();
            y = top;
            continuation = true;
        }
        // The address of the caller's element is stored, not a copy, so the vector of pieces must
        // outlive the pages.
        pages.back().push_back({&piece, y});
        y += piece.height;
    }
    return pages;
}

struct Tile {
    QString label;
    QString value;
    QColor accent;
};

QString hexText(const QString& text)
{
    // Writes a PDF hexadecimal string: the UTF-16 byte order mark, then four digits for each code
    // unit, so no character needs escaping. "AB" becomes FEFF00410042 between angle brackets, 6 +
    // 4 x 2 = 14 characters. A character outside the basic plane takes two groups of four.
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return QString::fromLatin1(bytes + '>');
}

QString xmlEscaped(const QString& text)
{
    // HTML escaping serves here because the entities it produces for angle brackets, ampersands
    // and double quotes are also predefined in XML.
    return text.toHtmlEscaped();
}

QByteArray xmpPacket(const QString& title, const QString& author, const QString& subject)
{
    // The three values go into one arg() call, which substitutes in a single pass, so a company
    // name containing %3 is printed as it stands. Chained calls would also replace markers inside
    // text already inserted.
    const QString xmp =
        QStringLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                       "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                       "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt>"
                       "</dc:description>\n"
                       "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>")
            .arg(xmlEscaped(title), xmlEscaped(author), xmlEscaped(subject));
    return xmp.toUtf8();
}

// The writer has no author or subject of its own: its creator entry is written with a
// placeholder long enough for the three entries, which then take its place byte for byte, so
// every offset of the file stays true.
QString infoPlaceholder(const QString& author, const QString& subject)
{
    // fillInfo() builds this same string again. The two must stay in step, because the placeholder
    // gets its size from this one.
    const QString entries = hexText(author) + QStringLiteral("\n/Author ") + hexText(author) +
                            QStringLiteral("\n/Subject ") + hexText(subject);
    // In the file each character takes two bytes, and the brackets and byte order mark add four.
    // Entries of 100 characters give 100 / 2 + 8 = 58 characters, hence 2 x 58 + 4 = 120 bytes, 20
    // more than needed. Only letters are used, since parentheses or backslashes would need
    // escaping in the file and break the match in fillInfo().
    return QStringLiteral("KVINFO").leftJustified(int(entries.size()) / 2 + 8, QLatin1Char('Z'));
}

void fillInfo(QByteArray& pdf, const QString& placeholder, const QString& author, const QString& subject)
{
    // Rebuilds the creator value as it is expected in the file: a string in parentheses that opens
    // with the byte order mark and then has two bytes per character, the high one first.
    QByteArray encoded("(\xFE\xFF", 3);
    for (QChar c : placeholder) {
        encoded += char(c.unicode() >> 8);
        encoded += char(c.unicode() & 0xFF);
    }
    encoded += ')';
    const qsizetype at = pdf.indexOf(encoded);
    if (at < 0)
        return; // the writer words its entry otherwise: the document keeps its XMP copy
    // The first value completes the creator key already in the file, so the company stands as
    // creator and as author. The other two entries follow it in the same dictionary.
    QByteArray entries = (hexText(author) + QStringLiteral("\n/Author ") + hexText(author) +
                          QStringLiteral("\n/Subject ") + hexText(subject))
                             .toLatin1();
    // Longer entries would push back all that follows and make the file's offsets wrong, so
    // nothing is replaced then. A placeholder from infoPlaceholder() for the same texts leaves
    // enough room.
    if (entries.size() > encoded.size())
        return;
    // Spaces between dictionary entries mean nothing in a PDF, so they can fill the rest of the
    // placeholder's length.
    entries = entries.leftJustified(encoded.size(), ' ');
    pdf.replace(at, encoded.size(), entries);
}

} // namespace

QCoro::Task<QByteArray> ServiceRequestAnalyticsPdfService::buildPdf(QList<WorkOrder> orders)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    const Letterhead letterhead = letterheadFor(settings);
    const QDate generated = Environment::current().clock().now().toLocalTime().date();
    // Faces are registered where the application's fonts are: on its own thread.
    ensureFace();
    // The closure holds its own copies of all that render() reads, so the work does not depend on
    // this coroutine's variables.
    std::function<QByteArray()> work = [orders, letterhead, generated] {
        return render(orders, letterhead, generated);
    };
    co_return co_await runInBackground<QByteArray>(std::move(work));
}

ServiceRequestAnalyticsPdfService::Letterhead
ServiceRequestAnalyticsPdfService::letterheadFor(const PropertySettings& settings)
{
    Letterhead head;
    head.companyLine =
        settings.companyName.isEmpty() ? PropertySettings::DefaultCompanyName : settings.companyName;
    head.buildingLine = settings.buildingName.isEmpty() ? QStringLiteral("Property") : settings.buildingName;
    // An address of nothing but white space becomes empty and gets no line in the letterhead. Any
    // other address is passed on untrimmed.
    head.addressLine = settings.address.trimmed().isEmpty() ? QString() : settings.address;
    head.logo = logo(settings.logoBase64);
    return head;
}

std::optional<QImage> ServiceRequestAnalyticsPdfService::logo(const QString& base64)
{
    if (base64.trimmed().isEmpty())
        return std::nullopt;
    // Decoding stops at the first character outside the Base64 alphabet, so a value with a
    // data-URI prefix is refused because of its colon. Like blank text or bytes that are no
    // readable image, it gives no logo rather than an error, and the letterhead shows its short
    // text instead.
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
    return image;
}

QString ServiceRequestAnalyticsPdfService::durationText(qint64 ms)
{
    // Without this test a span of -90,000 ms would come out as "-1m".
    if (ms < 0)
        return QStringLiteral("0m");
    // Seconds are cut off, not rounded. 90,061,000 ms are 1501 minutes: 1501 / 1440 = 1 day, 61
    // left over / 60 = 1 hour and 1501 % 60 = 1 minute, which reads "1d 1h 1m".
    const qint64 minutes = ms / 60'000;
    const qint64 days = minutes / 1440;
    const qint64 hours = (minutes % 1440) / 60;
    const qint64 rest = minutes % 60;
    QStringList parts;
    if (days > 0)
        parts.append(QStringLiteral("%1d").arg(days));
    if (hours > 0)
        parts.append(QStringLiteral("%1h").arg(hours));
    // Parts that are zero are left out, but the text is not left empty: exactly one day reads
    // "1d", and 59,999 ms reads "0m".
    if (rest > 0 || parts.isEmpty())
        parts.append(QStringLiteral("%1m").arg(rest));
    return parts.join(QLatin1Char(' '));
}

double ServiceRequestAnalyticsPdfService::barWidth(int count, int largest)
{
    // The grey track behind the bar is drawn BarColumn wide, so FullBarPoints has to agree with
    // that width for the largest count to fill it.
    return FullBarPoints * ServiceRequestAnalytics::barFraction(count, largest);
}

QColor ServiceRequestAnalyticsPdfService::metricBackground(const QColor& accent)
{
    // The accent is matched by colour value. A new accent needs a branch here and in
    // metricBorder(), or its tile falls through to the blue pair.
    if (accent == Orange)
        return {0xFF, 0xF3, 0xE0};
    if (accent == Green)
        return {0xE8, 0xF5, 0xE9};
    if (accent == Red)
        return {0xFF, 0xEB, 0xEE};
    // The same tint as BoxFill, so purple tiles match the completion-time box; the purple border
    // likewise equals BoxBorder.
    if (accent == Purple)
        return {0xF3, 0xE5, 0xF5};
    return {0xE3, 0xF2, 0xFD};
}

QColor ServiceRequestAnalyticsPdfService::metricBorder(const QColor& accent)
{
    if (accent == Orange)
        return {0xFF, 0xE0, 0xB2};
    if (accent == Green)
        return {0xC8, 0xE6, 0xC9};
    if (accent == Red)
        return {0xFF, 0xCD, 0xD2};
    if (accent == Purple)
        return {0xE1, 0xBE, 0xE7};
    return {0xBB, 0xDE, 0xFB};
}

QByteArray ServiceRequestAnalyticsPdfService::render(const QList<WorkOrder>& orders, const Letterhead& head,
                                                     const QDate& generated)
{
    const ServiceRequestAnalytics figures(orders);
    const QString placeholder = infoPlaceholder(head.companyLine, Subject);

    QByteArray bytes;
    {
        // The buffer writes into bytes through a pointer. The inner scope makes sure that writer
        // and buffer are gone before bytes is changed and returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // With no margins on the writer, the origin is the corner of the paper and Canvas
        // coordinates are page coordinates. The visible margins come from the layout constants
        // alone.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(Title);
        writer.setCreator(placeholder);
        writer.setDocumentXmpMetadata(xmpPacket(Title, head.companyLine, Subject));

        const Canvas measure(&writer);

        // Letterhead.
        const QFont badgeFont = measure.font(7.5, true);
        // Leaves 8 points on each side of the word, and the height below leaves 5 above and under
        // it, as the text is centred in the badge.
        const double badgeWidth = measure.width(QStringLiteral("ANALYTICS"), badgeFont) + 16;
        const double badgeHeight = measure.lineHeight(badgeFont) + 10;
        const double columnLeft = MarginLeft + 42 + 10;
        // The column starts at 40 + 42 + 10 = 92, right of the logo box, and ends 8 points before
        // the badge. A badge 70 points wide leaves 572 - 70 - 8 - 92 = 402.
        const double columnWidth = ContentRight - badgeWidth - 8 - columnLeft;
        const QFont companyFont = measure.font(14, true);
        const QFont buildingFont = measure.font(9, true);
        const QFont addressFont = measure.font(7.5);
        const QStringList companyLines = measure.wrap(head.companyLine, companyFont, columnWidth, 2);
        const QStringList buildingLines = measure.wrap(head.buildingLine, buildingFont, columnWidth, 2);
        const QStringList addressLines = head.addressLine.isEmpty()
                                             ? QStringList()
                                             : measure.wrap(head.addressLine, addressFont, columnWidth, 2);
        // Adds up the same steps that paintHeader() takes, with the 2 points under the company
        // lines. A change to one has to be made in the other.
        const double columnHeight = companyLines.size() * measure.lineHeight(companyFont) + 2 +
                                    buildingLines.size() * measure.lineHeight(buildingFont) +
                                    addressLines.size() * measure.lineHeight(addressFont);
        // The tallest of logo, text column and badge sets the row, so a two-line name moves the
        // rule and the body down instead of running into them.
        const double rowHeight = std::max({42.0, columnHeight, badgeHeight});
        const double headerHeight = rowHeight + 9 + 1.5;

        const auto paintHeader = [&](const Canvas& c) {
            const QRectF logoBox(MarginLeft, MarginTop, 42, 42);
            c.box(logoBox, {}, 6, LogoBorder, 1);
            if (head.logo)
                c.image(logoBox.adjusted(3, 3, -3, -3), *head.logo);
            else
                c.text(logoBox, QStringLiteral("VTL"), c.font(9, true), Navy, Qt::AlignCenter);
            double y = MarginTop;
            y += c.lines(columnLeft, y, companyLines, companyFont, Navy) + 2;
            y += c.lines(columnLeft, y, buildingLines, buildingFont, Blue);
            c.lines(columnLeft, y, addressLines, addressFont, Grey);
            const QRectF badge(ContentRight - badgeWidth, MarginTop, badgeWidth, badgeHeight);
            c.box(badge, BadgeFill, 5);
            c.text(badge, QStringLiteral("ANALYTICS"), badgeFont, Blue, Qt::AlignCenter);
            c.rule(MarginTop + rowHeight + 9, 1.5, Blue);
        };

        const QFont footerFont = measure.font(7);
        const double footerHeight = measure.lineHeight(footerFont);
        // The footer stands on the bottom margin, its lower edge at 792 - 38 = 754. The body ends
        // FooterGap above it.
        const double footerTop = PageHeight - MarginBottom - footerHeight;
        const auto paintFooter = [&](const Canvas& c, int page) {
            const QRectF line(MarginLeft, footerTop, ContentWidth, footerHeight);
            c.text(line, QStringLiteral("Generated by Vantorel"), footerFont, Grey);
            c.text(line, QStringLiteral("Page %1").arg(page), footerFont, Grey,
                   Qt::AlignRight | Qt::AlignTop);
        };

        // Body.
        std::vector<Piece> pieces;
        const auto gap = [&](double points) { pieces.push_back({points, {}, false}); };
        // Blocks are only queued here and painted after flow() has run. Their closures therefore
        // copy the lines, font and colour, since the locals of this call are gone by then.
        const auto textBlock = [&](const QString& text, const QFont& font, const QColor& colour) {
            const QStringList lines = measure.wrap(text, font, ContentWidth);
            pieces.push_back({lines.size() * measure.lineHeight(font),
                              [lines, font, colour](const Canvas& c, double top) {
                                  c.lines(MarginLeft, top, lines, font, colour);
                              },
                              false});
        };
        // A section title with the 6 points under it, kept with what follows.
        const auto sectionTitle = [&](const QString& text) {
            const QFont font = measure.font(11, true);
            // The 6 points belong to the title's own height because flow() does not count a
            // separate gap when it checks whether the next block fits too.
            pieces.push_back({measure.lineHeight(font) + 6,
                              [text, font](const Canvas& c, double top) {
                                  c.text(QRectF(MarginLeft, top, ContentWidth, 20), text, font, Navy);
                              },
                              true});
        };
        const auto barTable = [&](const QList<AnalyticsCount>& counts) {
            // Bars are scaled to the largest count of their own table, so bar lengths cannot be
            // compared between the two tables.
            const int largest = ServiceRequestAnalytics::largest(counts);
            const QFont nameFont = measure.font(8.5);
            const QFont countFont = measure.font(8.5, true);
            const double nameLine = measure.lineHeight(nameFont);
            // Each row is a piece of its own: a long table can break between rows but not inside
            // one, and only its first row is tied to the title.
            for (const AnalyticsCount& line : counts) {
                const QStringList nameLines =
                    measure.wrap(line.name, nameFont, NameColumn - 6, NameLineLimit);
                // A row is at least as tall as its bar with 8 points above and below, 23 in all. A
                // name of two lines at 10 points each needs 5 + 20 + 5 = 30.
                const double height = std::max(5 + nameLines.size() * nameLine + 5, 8 + 7 + 8.0);
                const double bar = barWidth(line.count, largest);
                const QString count = QString::number(line.count);
                pieces.push_back({height,
                                  [=](const Canvas& c, double top) {
                                      c.lines(MarginLeft, top + 5, nameLines, nameFont, QColor(Qt::black));
                                      c.text(QRectF(MarginLeft + NameColumn, top + 5, CountColumn, nameLine),
                                             count, countFont, Blue);
                                      const double barLeft = MarginLeft + NameColumn + CountColumn;
                                      // The track goes first, as the blue bar is painted over it.
                                      c.box(QRectF(barLeft, top + 8, BarColumn, 7), Track, 4);
                                      c.box(QRectF(barLeft, top + 8, bar, 7), Blue, 4);
                                  },
                                  false});
            }
        };

        gap(8);
        textBlock(QStringLiteral("SERVICE REQUEST ANALYTICS REPORT"), measure.font(18, true), Navy);
        gap(4);
        textBlock(
            QStringLiteral("Generated ") +
                QStringLiteral("%1/%2/%3").arg(generated.month()).arg(generated.day()).arg(generated.year()),
            measure.font(8.5), Grey);
        gap(14);

        // The tiles are laid out in this order, row by row. The average shows a dash while nothing
        // has been measured, because "0m" would read as a real result.
        const QList<Tile> tiles{
            {QStringLiteral("Total Requests"), QString::number(figures.total()), Blue},
            {QStringLiteral("Open / Active"), QString::number(figures.open()), Orange},
            {QStringLiteral("Completed"), QString::number(figures.completed()), Green},
            {QStringLiteral("Emergency"), QString::number(figures.emergency()), Red},
            {QStringLiteral("Tracked Cost"), figures.costText(), Purple},
            {QStringLiteral("Avg Time to Complete"),
             figures.measuredCount() > 0 ? durationText(figures.averageMs()) : QStringLiteral("—"), Purple},
        };
        {
            const QFont valueFont = measure.font(16, true);
            const QFont labelFont = measure.font(6.8, true);
            const double tileHeight =
                10 + measure.lineHeight(valueFont) + 3 + measure.lineHeight(labelFont) + 10;
            // One spacing is added to the width because the last tile in a line has none after it:
            // (532 + 8) / (164 + 8) = 3.14, so 3 fit. Six tiles then take (6 + 3 - 1) / 3 = 2
            // lines.
            const int perLine = std::max(1, int((ContentWidth + TileSpacing) / (TileWidth + TileSpacing)));
            const int lineCount = int((tiles.size() + perLine - 1) / perLine);
            // The whole grid is one piece, so a page break cannot separate its rows.
            pieces.push_back({lineCount * tileHeight + (lineCount - 1) * TileSpacing,
                              [=](const Canvas& c, double top) {
                                  for (int i = 0; i < tiles.size(); ++i) {
                                      const Tile& tile = tiles[i];
                                      // The tile with index 4 falls in column 4 % 3 = 1 and row 4
                                      // / 3 = 1, so its left edge is at 40 + 172 = 212.
                                      const QRectF box(MarginLeft + (i % perLine) * (TileWidth + TileSpacing),
                                                       top + (i / perLine) * (tileHeight + TileSpacing),
                                                       TileWidth, tileHeight);
                                      c.box(box, metricBackground(tile.accent), 6, metricBorder(tile.accent),
                                            1);
                                      const QRectF inner = box.adjusted(10, 10, -10, -10);
                                      c.text(inner, tile.value, valueFont, tile.accent);
                                      c.text(inner.adjusted(0, c.lineHeight(valueFont) + 3, 0, 0),
                                             tile.label.toUpper(), labelFont, DarkGrey);
                                  }
                              },
                              false});
        }

        gap(16);
        sectionTitle(QStringLiteral("REQUESTS BY CATEGORY"));
        // An empty list gets a sentence in its place, so the title still has a block to stay with.
        if (figures.categories().isEmpty())
            textBlock(QStringLiteral("No service request data yet."), measure.font(9), Grey);
        else
            barTable(figures.categories());

        gap(16);
        sectionTitle(QStringLiteral("MOST REPEATED REQUEST TYPES"));
        if (figures.requestTypes().isEmpty())
            textBlock(QStringLiteral("No request type data yet."), measure.font(9), Grey);
        else
            barTable(figures.requestTypes());

        gap(16);
        sectionTitle(QStringLiteral("TIME TO COMPLETE"));
        {
            const int n = figures.measuredCount();
            const QString sentence =
                n >= 1 ? QStringLiteral("Average completion time across %1 completed request%2: %3.")
                             .arg(n)
                             .arg(n == 1 ? QString() : QStringLiteral("s"))
                             .arg(durationText(figures.averageMs()))
                       : QStringLiteral("No completed service requests have a recorded completion time.");
            const QFont sentenceFont = measure.font(10, true);
            const QFont noteFont = measure.font(8.5);
            // Takes off the 12 points of padding on each side; the closure starts its text at
            // MarginLeft + 12 to match.
            const double inner = ContentWidth - 24;
            const QStringList sentenceLines = measure.wrap(sentence, sentenceFont, inner);
            const QStringList noteLines =
                n >= 1
                    ? measure.wrap(QStringLiteral("Completion time is calculated from the service request "
                                                  "creation timestamp to its recorded completion timestamp."),
                                   noteFont, inner)
                    : QStringList();
            // Must add up to what the closure below draws, since it is also the height of the
            // painted box: 12 above, the sentence, 8 and the note if there is one, and 12 below.
            double height = 12 + sentenceLines.size() * measure.lineHeight(sentenceFont) + 12;
            if (!noteLines.isEmpty())
                height += 8 + noteLines.size() * measure.lineHeight(noteFont);
            pieces.push_back({height,
                              [=](const Canvas& c, double top) {
                                  c.box(QRectF(MarginLeft, top, ContentWidth, height), BoxFill, 6, BoxBorder,
                                        1);
                                  double y = top + 12;
                                  y += c.lines(MarginLeft + 12, y, sentenceLines, sentenceFont, Purple);
                                  if (!noteLines.isEmpty())
                                      c.lines(MarginLeft + 12, y + 8, noteLines, noteFont, DarkGrey);
                              },
                              false});
        }

        const double bodyTop = MarginTop + headerHeight;
        const double bodyBottom = footerTop - FooterGap;
        // The pages point into pieces, so nothing may be added to or removed from it from here on.
        const auto pages = flow(pieces, bodyTop, bodyBottom);

        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("The PDF writer could not start a document.");
        const Canvas canvas(&writer, &painter);
        for (size_t page = 0; page < pages.size(); ++page) {
            // Starting the painter already opened the first page, so a new one is asked for only
            // from the second on.
            if (page > 0)
                writer.newPage();
            paintHeader(canvas);
            paintFooter(canvas, int(page) + 1);
            // paint is set for each of these: flow() places blocks only and turns gaps into
            // offsets.
            for (const Placed& placed : pages[page])
                placed.piece->paint(canvas, placed.top);
        }
        // Ending the painter finishes the document, which has to happen while writer and buffer
        // still exist.
        painter.end();
    }
    fillInfo(bytes, placeholder, head.companyLine, Subject);
    return bytes;
}
