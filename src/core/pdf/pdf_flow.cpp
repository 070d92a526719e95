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

PdfFlow::PdfFlow(QPageSize pageSize, QMarginsF margins) : m_pageSize(std::move(pageSize)), m_margins(margins)
{
}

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

void PdfFlow::keepSpace(double points)
{
    m_pieces.push_back(piece(Kind::KeepSpace, points));
}

void PdfFlow::gap(double points)
{
    m_pieces.push_back(piece(Kind::Gap, points));
}

void PdfFlow::block(Measure measure, Paint paint)
{
    Piece p = piece(Kind::Block);
    p.measure = std::move(measure);
    p.paint = std::move(paint);
    m_pieces.push_back(std::move(p));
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

std::vector<PdfFlow::Page> PdfFlow::layout(const PdfCanvas& canvas) const
{
    const QSizeF page = m_pageSize.size(QPageSize::Point);
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double header = m_headerMeasure ? m_headerMeasure(canvas, width) + m_headerGap : 0;
    const double footer = m_footerMeasure ? m_footerMeasure(canvas, width) : 0;
    const double top = m_margins.top() + header;
    const double bottom = page.height() - m_margins.bottom() - footer;

    std::vector<Page> pages;
    double y = top;
    auto newPage = [&] {
        pages.emplace_back();
        y = top;
    };
    // Room is only made on a page that already holds something: a piece taller than a page
    // is placed at the top of one and runs over its bottom rather than looping.
    auto fits = [&](double height) { return y + height <= bottom + 1e-6 || y <= top + 1e-6; };

    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        if (pages.empty() && piece.kind != Kind::Run)
            newPage();
        switch (piece.kind) {
        case Kind::Run:
            newPage();
            break;
        case Kind::KeepSpace:
            if (bottom - y < piece.amount && y > top + 1e-6)
                newPage();
            break;
        case Kind::Gap:
            y += piece.amount;
            break;
        case Kind::Block: {
            const double height = piece.measure(canvas, width);
            if (!fits(height))
                newPage();
            pages.back().push_back({int(i), QRectF(m_margins.left(), y, width, height), {}});
            y += height;
            break;
        }
        case Kind::Paragraph: {
            const QFont font = canvas.font(piece.points, piece.bold);
            const double lineHeight = canvas.lineHeight(font);
            const double lineWidth = width - piece.indent;
            for (const QString& line : canvas.wrap(piece.text, font, lineWidth)) {
                if (!fits(lineHeight))
                    newPage();
                pages.back().push_back(
                    {int(i), QRectF(m_margins.left() + piece.indent, y, lineWidth, lineHeight), line});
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
    device.setPageSize(m_pageSize);
    device.setPageMargins(QMarginsF(), QPageLayout::Point);
    return int(layout(PdfCanvas(&device)).size());
}

void PdfFlow::draw(QPagedPaintDevice& device)
{
    device.setPageSize(m_pageSize);
    device.setPageMargins(QMarginsF(), QPageLayout::Point);
    // First pass: where everything goes, and so how many pages there are.
    const std::vector<Page> pages = layout(PdfCanvas(&device));

    QPainter painter(&device);
    const PdfCanvas canvas(&device, &painter);
    const QSizeF page = m_pageSize.size(QPageSize::Point);
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double header = m_headerMeasure ? m_headerMeasure(canvas, width) : 0;
    const double footer = m_footerMeasure ? m_footerMeasure(canvas, width) : 0;
    const int count = int(pages.size());
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            device.newPage();
        if (m_headerPaint)
            m_headerPaint(canvas, QRectF(m_margins.left(), m_margins.top(), width, header));
        for (const Placed& placed : pages[size_t(n)]) {
            const Piece& piece = m_pieces[size_t(placed.piece)];
            if (piece.kind == Kind::Paragraph)
                canvas.text(placed.rect, placed.line, canvas.font(piece.points, piece.bold), piece.colour);
            else if (piece.paint)
                piece.paint(canvas, placed.rect);
        }
        if (m_footerPaint)
            m_footerPaint(
                canvas, QRectF(m_margins.left(), page.height() - m_margins.bottom() - footer, width, footer),
                n + 1, count);
    }
    painter.end();
}

namespace {

QByteArray pdfLiteral(const QString& text)
{
    QByteArray out("(");
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    return out.append(')');
}

// The writer fills in title and creator only: author and subject go into its information
// dictionary here, and the cross-reference offsets after them move by what was inserted. A
// file not laid out as expected is left as it is.
QByteArray withAuthorAndSubject(const QByteArray& pdf, const QString& author, const QString& subject)
{
    const qsizetype infoEnd = pdf.indexOf("endobj");
    const qsizetype at = pdf.indexOf("\n/Producer ");
    if (at < 0 || infoEnd < 0 || at > infoEnd)
        return pdf;
    const QByteArray insert = "\n/Author " + pdfLiteral(author) + "\n/Subject " + pdfLiteral(subject);
    const qsizetype delta = insert.size();
    QByteArray out = pdf;
    out.insert(at, insert);

    const qsizetype xref = out.lastIndexOf("\nxref\n");
    const qsizetype startxref = out.lastIndexOf("startxref\n");
    if (xref < 0 || startxref < 0)
        return pdf;
    qsizetype line = out.indexOf('\n', xref + 6);
    const QList<QByteArray> header = out.mid(xref + 6, line - xref - 6).trimmed().split(' ');
    if (header.size() != 2)
        return pdf;
    const int entries = header[1].toInt();
    qsizetype entry = line + 1;
    for (int i = 0; i < entries; ++i, entry += 20) {
        if (entry + 20 > out.size() || out.at(entry + 17) != 'n')
            continue;
        const qint64 offset = out.mid(entry, 10).toLongLong();
        if (offset > at)
            out.replace(entry, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    }
    const qsizetype valueAt = startxref + 10;
    const qsizetype valueEnd = out.indexOf('\n', valueAt);
    const qint64 value = out.mid(valueAt, valueEnd - valueAt).trimmed().toLongLong();
    if (value > at)
        out.replace(valueAt, valueEnd - valueAt, QByteArray::number(value + delta) + ' ');
    return out;
}

} // namespace

QByteArray PdfFlow::toPdf(const Metadata& metadata, int resolution)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setTitle(metadata.title);
        writer.setCreator(metadata.author);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        draw(writer);
    }
    return withAuthorAndSubject(bytes, metadata.author, metadata.subject);
}
