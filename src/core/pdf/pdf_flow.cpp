/*
 * Collects content as a list of pieces and later turns that list into pages. The building calls
 * only store or append; the pieces are first measured when layout() walks them with a running y
 * position and returns pages of placed rectangles, which draw() then paints. Placed items refer to
 * their pieces by index, so the list must stay unchanged between the two passes. toPdf() runs
 * draw() on a PDF writer and afterwards patches the author and subject into the finished bytes.
 */
#include "core/pdf/pdf_flow.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

PdfFlow::Piece PdfFlow::piece(Kind kind, double amount)
{
    Piece p;
    p.kind = kind;
    p.amount = amount;
    return p;
}

// The flow's own format takes index 0, so m_formats is never empty and front() needs no check.
PdfFlow::PdfFlow(QPageSize pageSize, QMarginsF margins)
    : m_formats{Format{std::move(pageSize), QPageLayout::Portrait, margins}}
{
}

QSizeF PdfFlow::Format::size() const
{
    // Landscape swaps the two sides: 595 by 842 points becomes 842 by 595. Positions are worked
    // out from this size, so it must agree with the page that Format::layout() gives the device.
    const QSizeF points = pageSize.size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? points.transposed() : points;
}

QPageLayout PdfFlow::Format::layout() const
{
    // Zero margins let the painter reach the whole page. The format's margins are added by the
    // flow's own arithmetic, so passing them here as well would count them twice.
    return QPageLayout(pageSize, orientation, QMarginsF(), QPageLayout::Point);
}

// A second call replaces the first header, and the gap counts only when there is a measure.
void PdfFlow::setHeader(Measure measure, Paint paint, double gapBelow)
{
    m_headerMeasure = std::move(measure);
    m_headerPaint = std::move(paint);
    m_headerGap = gapBelow;
}

void PdfFlow::setFooter(Measure measure, PaintFooter paint)
{
    m_footerMeasure = std::move(measure);
    m_footerPaint = std::move(paint);
}

void PdfFlow::beginRun()
{
    m_pieces.push_back(piece(Kind::Run));
}

void PdfFlow::beginRun(const QPageSize& pageSize, QPageLayout::Orientation orientation, QMarginsF margins)
{
    Piece p = piece(Kind::Run);
    // The index is taken before the push and so names the entry about to be added: the first
    // format given to a run gets 1.
    p.format = int(m_formats.size());
    m_formats.push_back(Format{pageSize, orientation, margins});
    m_pieces.push_back(std::move(p));
}

void PdfFlow::keepSpace(double points)
{
    m_pieces.push_back(piece(Kind::KeepSpace, points));
}

void PdfFlow::gap(double points)
{
    m_pieces.push_back(piece(Kind::Gap, points));
}

void PdfFlow::spacer(double points)
{
    m_pieces.push_back(piece(Kind::Spacer, points));
}

void PdfFlow::block(Measure measure, Paint paint, bool keepWithNext)
{
    Piece p = piece(Kind::Block);
    p.measure = std::move(measure);
    p.paint = std::move(paint);
    p.keepWithNext = keepWithNext;
    m_pieces.push_back(std::move(p));
}

// Looks ahead for the first block or paragraph and stops at a run, since a run opens a new page
// anyway and nothing can be kept together across it.
double PdfFlow::followingHeight(const PdfCanvas& canvas, size_t after, double width) const
{
    for (size_t j = after + 1; j < m_pieces.size(); ++j) {
        const Piece& next = m_pieces[j];
        if (next.kind == Kind::Run)
            return 0;
        if (next.kind == Kind::Block)
            return next.measure(canvas, width);
        // One line is enough, because a paragraph may break after it; its text need not be wrapped
        // here.
        if (next.kind == Kind::Paragraph)
            return canvas.lineHeight(canvas.font(next.points, next.bold));
    }
    return 0;
}

void PdfFlow::paragraph(const QString& text, double points, bool bold, const QColor& colour, double indent)
{
    Piece p = piece(Kind::Paragraph);
    p.text = text;
    p.points = points;
    p.bold = bold;
    p.colour = colour;
    p.indent = indent;
    m_pieces.push_back(std::move(p));
}

double PdfFlow::bodyHeight(const PdfCanvas& canvas) const
{
    return bodyHeight(canvas, m_formats.front());
}

// Gives the same result as bottom less top in layout(), so the two must change together. A page
// 842 high with margins of 40, a header of 60, a gap of 10 and a footer of 20 leaves 842 - 80 - 70
// - 20 = 672.
double PdfFlow::bodyHeight(const PdfCanvas& canvas, const Format& format) const
{
    const QSizeF page = format.size();
    const QMarginsF& margins = format.margins;
    const double width = page.width() - margins.left() - margins.right();
    const double header = m_headerMeasure ? m_headerMeasure(canvas, width) + m_headerGap : 0;
    const double footer = m_footerMeasure ? m_footerMeasure(canvas, width) : 0;
    return page.height() - margins.top() - margins.bottom() - header - footer;
}

// Places the pieces from top to bottom without drawing, so the canvas needs no painter. The result
// holds at least one page, which draw() relies on when it reads the first.
std::vector<PdfFlow::Page> PdfFlow::layout(const PdfCanvas& canvas) const
{
    // The geometry of the current format's pages.
    int format = 0;
    double left = 0;
    double width = 0;
    double top = 0;
    double bottom = 0;
    // Header and footer are measured again for each format, as another page width can change their
    // heights. This leaves y alone; the newPage() that follows moves it to the new top.
    auto useFormat = [&](int index) {
        format = index;
        const Format& f = m_formats[size_t(index)];
        const QSizeF page = f.size();
        left = f.margins.left();
        width = page.width() - f.margins.left() - f.margins.right();
        const double header = m_headerMeasure ? m_headerMeasure(canvas, width) + m_headerGap : 0;
        const double footer = m_footerMeasure ? m_footerMeasure(canvas, width) : 0;
        top = f.margins.top() + header;
        bottom = page.height() - f.margins.bottom() - footer;
    };
    useFormat(0);

    std::vector<Page> pages;
    double y = top;
    bool broken = false; // the current page was opened by a break, not by a run
    auto newPage = [&] {
        pages.push_back(Page{format, {}});
        y = top;
        broken = false;
    };
    // newPage() clears the flag, so it has to be set after that call.
    auto breakPage = [&] {
        newPage();
        broken = true;
    };
    // Room is only made on a page that already holds something: a piece taller than a page
    // is placed at the top of one and runs over its bottom rather than looping.
    auto fits = [&](double height) { return y + height <= bottom + 1e-6 || y <= top + 1e-6; };

    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        // Content that comes before any run opens a page in the current format, which is still the
        // flow's own.
        if (pages.empty() && piece.kind != Kind::Run)
            newPage();
        switch (piece.kind) {
        case Kind::Run:
            // The format is switched before the page is opened, because newPage() records its
            // index and starts at its top.
            if (piece.format >= 0)
                useFormat(piece.format);
            newPage();
            break;
        case Kind::KeepSpace:
            // With the bottom at 750 and y at 700, a marker of 60 breaks and one of 50 does not.
            // At the top of a page it does nothing, as a break there would only leave an empty
            // page.
            if (bottom - y < piece.amount && y > top + 1e-6)
                breakPage();
            break;
        case Kind::Gap:
            // A gap never breaks by itself. It may carry y past the bottom, and the next block or
            // line then finds no room and opens the page.
            y += piece.amount;
            break;
        case Kind::Spacer:
            // Only a page opened by a break drops the spacer; at the start of a run it is kept.
            if (broken && y <= top + 1e-6)
                break;
            // When the spacer does not fit, the break takes its place and its amount is not
            // carried over.
            if (y + piece.amount > bottom + 1e-6)
                breakPage();
            else
                y += piece.amount;
            break;
        case Kind::Block: {
            const double height = piece.measure(canvas, width);
            const double needed = height + (piece.keepWithNext ? followingHeight(canvas, i, width) : 0);
            if (!fits(needed))
                breakPage();
            pages.back().placed.push_back({int(i), QRectF(left, y, width, height), {}});
            y += height;
            break;
        }
        case Kind::Paragraph: {
            const QFont font = canvas.font(piece.points, piece.bold);
            const double lineHeight = canvas.lineHeight(font);
            const double lineWidth = width - piece.indent;
            // The text is wrapped once for the whole paragraph. That holds across a break, since a
            // break keeps the format and with it the width.
            for (const QString& line : canvas.wrap(piece.text, font, lineWidth)) {
                if (!fits(lineHeight))
                    breakPage();
                pages.back().placed.push_back(
                    {int(i), QRectF(left + piece.indent, y, lineWidth, lineHeight), line});
                y += lineHeight;
            }
            break;
        }
        }
    }
    if (pages.empty())
        newPage();
    return pages;
}

int PdfFlow::pageCount(QPagedPaintDevice& device)
{
    // The layout is set before measuring, as in draw(), and the device keeps it afterwards.
    device.setPageLayout(m_formats.front().layout());
    return int(layout(PdfCanvas(&device)).size());
}

void PdfFlow::draw(QPagedPaintDevice& device)
{
    device.setPageLayout(m_formats.front().layout());
    // First pass: where everything goes, and so how many pages there are.
    const std::vector<Page> pages = layout(PdfCanvas(&device));
    // A document that begins with a run of its own format needs that layout before the painter
    // starts, because starting the painter opens the first page.
    if (pages.front().format != 0)
        device.setPageLayout(m_formats[size_t(pages.front().format)].layout());

    QPainter painter(&device);
    const PdfCanvas canvas(&device, &painter);
    const int count = int(pages.size());
    for (int n = 0; n < count; ++n) {
        const Format& format = m_formats[size_t(pages[size_t(n)].format)];
        if (n > 0) {
            // Each page takes its layout as it opens: the device turns it from the next page on.
            device.setPageLayout(format.layout());
            device.newPage();
        }
        const QSizeF page = format.size();
        const QMarginsF& margins = format.margins;
        const double width = page.width() - margins.left() - margins.right();
        // The gap is left out here, unlike in layout(): the header is painted in its own height,
        // and the content rectangles already lie below the gap.
        const double header = m_headerMeasure ? m_headerMeasure(canvas, width) : 0;
        const double footer = m_footerMeasure ? m_footerMeasure(canvas, width) : 0;
        if (m_headerPaint)
            m_headerPaint(canvas, QRectF(margins.left(), margins.top(), width, header));
        for (const Placed& placed : pages[size_t(n)].placed) {
            const Piece& piece = m_pieces[size_t(placed.piece)];
            if (piece.kind == Kind::Paragraph)
                canvas.text(placed.rect, placed.line, canvas.font(piece.points, piece.bold), piece.colour);
            else if (piece.paint)
                piece.paint(canvas, placed.rect);
        }
        if (m_footerPaint)
            m_footerPaint(canvas,
                          QRectF(margins.left(), page.height() - margins.bottom() - footer, width, footer),
                          n + 1, count);
    }
    painter.end();
}

namespace {

// A text string of the information dictionary: UTF-16 in hex, so any name survives.
QString hexText(const QString& text)
{
    // FEFF marks the text as UTF-16 with the high byte first, and each unit takes four digits:
    // "Ab" becomes <FEFF00410062>.
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return QString::fromLatin1(bytes + '>');
}

QString infoEntries(const QString& author, const QString& subject)
{
    // The first string has no key because it lands where the creator's value stood, after the key
    // the writer has already written. The author thus serves as creator too.
    return hexText(author) + QStringLiteral("\n/Author ") + hexText(author) + QStringLiteral("\n/Subject ") +
           hexText(subject);
}

QByteArray xmpPacket(const QString& title, const QString& author, const QString& subject)
{
    // The values are escaped because they stand inside XML. One arg() call with all three fills
    // the places in a single pass, so a "%2" within a title stays as it is.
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
            .arg(title.toHtmlEscaped(), author.toHtmlEscaped(), subject.toHtmlEscaped());
    return xmp.toUtf8();
}

// The writer has no author or subject of its own: its creator entry is written with a
// placeholder long enough for the three entries, which then take its place byte for byte, so
// every offset of the file stays true.
QString infoPlaceholder(const QString& author, const QString& subject)
{
    // Each character takes two bytes in the file, so half the entries' length plus 8 leaves room
    // to spare. Author "A" and subject "B" give 49 bytes of entries, 32 characters here and 68
    // bytes once encoded.
    return QStringLiteral("KVINFO").leftJustified(int(infoEntries(author, subject).size()) / 2 + 8,
                                                  QLatin1Char('Z'));
}

void fillInfo(QByteArray& pdf, const QString& placeholder, const QString& author, const QString& subject)
{
    // Rebuilds the bytes the writer is expected to put out for the placeholder. It consists of
    // plain letters, so no byte needs a PDF escape.
    QByteArray encoded("(\xFE\xFF", 3);
    for (QChar c : placeholder) {
        encoded += char(c.unicode() >> 8);
        encoded += char(c.unicode() & 0xFF);
    }
    encoded += ')';
    const qsizetype at = pdf.indexOf(encoded);
    if (at < 0)
        return; // the writer words its entry otherwise: the document keeps its XMP copy
    QByteArray entries = infoEntries(author, subject).toLatin1();
    // Longer entries would shift everything behind them and spoil the file's offsets.
    if (entries.size() > encoded.size())
        return;
    // The spaces fall between dictionary entries, where PDF ignores white space.
    entries = entries.leftJustified(encoded.size(), ' ');
    pdf.replace(at, encoded.size(), entries);
}

} // namespace

QByteArray PdfFlow::toPdf(const Metadata& metadata, int resolution)
{
    const QString placeholder = infoPlaceholder(metadata.author, metadata.subject);
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before the bytes are changed below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setTitle(metadata.title);
        writer.setCreator(placeholder);
        writer.setDocumentXmpMetadata(xmpPacket(metadata.title, metadata.author, metadata.subject));
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        draw(writer);
    }
    fillInfo(bytes, placeholder, metadata.author, metadata.subject);
    return bytes;
}
