/*
 * Inspects PDF documents by running command-line readers on them and parsing what they print.
 * keep() writes the bytes to a file whose path the other functions take; run() starts each tool
 * and turns its failures into test failures. colourArea works on an already rendered page instead,
 * and reports in points so that its results can be compared with the word boxes.
 */
#include "support/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pdf_text {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Covers a tool that did not start, ran longer than a minute, crashed or returned an error.
    // The test fails but goes on with an empty string, so callers parse nothing: empty lists, or
    // -1 from pageCount.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    // A reader that had to repair the file (a broken cross-reference table) says so here.
    const QString complaints = QString::fromUtf8(process.readAllStandardError());
    // This fails the test even when the tool exits with 0, yet the output is still returned.
    if (complaints.contains(QStringLiteral("Error")))
        ADD_FAILURE() << program.toStdString() << " found faults: " << complaints.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext's arguments for one page, none for every page.
QStringList pageRange(int page)
{
    if (page <= 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)};
}

QTemporaryDir& folder()
{
    // Made on first use and shared by all kept documents; the folder is removed when the program
    // ends.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString keep(const QByteArray& bytes, const QString& name)
{
    static int serial = 0;
    // KORVALINDE_PDF_DIR keeps the documents for a look after the run.
    const QString kept = qEnvironmentVariable("KORVALINDE_PDF_DIR");
    const QDir dir(kept.isEmpty() ? folder().path() : kept);
    // There is no current test outside a running one, hence the fallback name.
    const QString test =
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()
                                ? ::testing::UnitTest::GetInstance()->current_test_info()->name()
                                : "document");
    // The serial number keeps documents of the same name apart: "a.pdf" kept first in a test
    // called Prints becomes "Prints-1-a.pdf".
    const QString path = dir.filePath(QStringLiteral("%1-%2-%3").arg(test).arg(++serial).arg(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "could not keep " << path.toStdString();
    return path;
}

QString info(const QString& path)
{
    return run(QStringLiteral("pdfinfo"), {path});
}

QStringList pageSizes(const QString& path)
{
    // pdfinfo lists sizes page by page only when given a page range, so the count is fetched
    // first.
    const int pages = pageCount(path);
    static const QRegularExpression size(QStringLiteral(R"re(^Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts)re"),
                                         QRegularExpression::MultilineOption);
    QStringList sizes;
    const QString listed =
        run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), path});
    // A line "Page 1 size: 595.28 x 841.89 pts" yields "595.28 x 841.89".
    for (const auto& m : size.globalMatch(listed))
        sizes.append(m.captured(1));
    return sizes;
}

int pageCount(const QString& path)
{
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info(path));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString text(const QString& path, int page)
{
    // The final "-" sends the text to standard output, where run() collects it.
    return run(QStringLiteral("pdftotext"), pageRange(page) << path << QStringLiteral("-"));
}

QString layoutText(const QString& path, int page)
{
    return run(QStringLiteral("pdftotext"),
               QStringList{QStringLiteral("-layout")} << pageRange(page) << path << QStringLiteral("-"));
}

QString wordBoxes(const QString& path, int page)
{
    return run(QStringLiteral("pdftotext"),
               QStringList{QStringLiteral("-bbox")} << pageRange(page) << path << QStringLiteral("-"));
}

QList<Word> words(const QString& path, int page)
{
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> found;
    for (const auto& m : word.globalMatch(wordBoxes(path, page))) {
        // Corners are in points from the page's top left: xMin 72, yMin 100, xMax 90, yMax 112
        // give a box 18 wide and 12 high.
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        found.append({m.captured(5), QRectF(from, to)});
    }
    return found;
}

QStringList imageSizes(const QString& path)
{
    QStringList sizes;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(u'\n');
    // Two header lines, then: page num type width height ...
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // simplified() reduces the column padding to single spaces, so fields can be taken by
        // position: "1 0 image 1200 400 ..." gives "1200 x 400". Other types, such as soft masks,
        // are left out.
        const QStringList fields = lines[i].simplified().split(u' ');
        if (fields.size() > 4 && fields[2] == QStringLiteral("image"))
            sizes.append(fields[3] + QStringLiteral(" x ") + fields[4]);
    }
    return sizes;
}

QStringList renderPages(const QString& path, int dpi)
{
    // The resolution is part of the name, so renderings of one document at 72 and 150 dpi do not
    // mix.
    const QString prefix = path + QStringLiteral("-at") + QString::number(dpi);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), path, prefix});
    const QFileInfo base(prefix);
    QStringList files;
    // pdftoppm pads page numbers with zeros to equal width, so sorting by name gives page order.
    for (const QString& name :
         QDir(base.absolutePath())
             .entryList({base.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        files.append(QDir(base.absolutePath()).filePath(name));
    return files;
}

QImage renderPage(const QString& path, int page, int dpi)
{
    const QStringList files = renderPages(path, dpi);
    // Pages count from 1; a number out of range gives a null image. Every page is rendered even
    // though one is returned.
    return page >= 1 && page <= files.size() ? QImage(files[page - 1]) : QImage();
}

} // namespace pdf_text

namespace pdf_text {

// Finds the smallest box around all pixels of the colour, allowing 3 steps of difference per
// channel.
std::optional<QRectF> colourArea(const QImage& rendered, const QColor& colour, int dpi, const QRectF& within)
{
    // This format stores each pixel as one 32-bit QRgb, which the cast of the scan line below
    // relies on.
    const QImage page = rendered.convertToFormat(QImage::Format_RGB32);
    // A point is 1/72 inch, so at 144 dpi it spans 2 pixels.
    const double perPoint = dpi / 72.0;
    QRect area = page.rect();
    // An empty area means the entire page. Otherwise it is rounded outwards to whole pixels and
    // cropped to the page, which keeps the scan inside the image.
    if (!within.isEmpty())
        area = QRectF(within.topLeft() * perPoint, within.bottomRight() * perPoint).toAlignedRect() &
               page.rect();
    // The bounds start inside out, so the first match sets all four; right stays at -1 when
    // nothing matches.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(qRed(line[x]) - colour.red()) <= 3 &&
                std::abs(qGreen(line[x]) - colour.green()) <= 3 &&
                std::abs(qBlue(line[x]) - colour.blue()) <= 3) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    // Both edge pixels belong to the box, hence the + 1: at 144 dpi, columns 20 to 39 give a left
    // edge of 10 and a width of 10 points.
    return QRectF(left / perPoint, top / perPoint, (right - left + 1) / perPoint,
                  (bottom - top + 1) / perPoint);
}

} // namespace pdf_text
