#include "core/pdf/pdf_flow.h"

#include "support/pdf_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Letter with one-inch margins and no header or footer: 648 points of content per page.
constexpr double Content = 792 - 72 - 72;

PdfFlow letter()
{
    return PdfFlow(QPageSize(QPageSize::Letter), QMarginsF(72, 72, 72, 72));
}

// A block of a fixed height that writes its name, so the page it landed on can be read.
void named(PdfFlow& flow, const QString& name, double height, bool keepWithNext = false)
{
    flow.block([height](const PdfCanvas&, double) { return height; },
               [name](const PdfCanvas& c, const QRectF& rect) { c.text(rect, name, c.font(10), Qt::black); },
               keepWithNext);
}

int pagesOf(PdfFlow& flow)
{
    return pdf_text::pageCount(pdf_text::keep(flow.toPdf({QStringLiteral("t"), QStringLiteral("a"), {}})));
}

} // namespace

// A spacer is the room between sections: at the top of a page a break opened it would push the
// continued content down, so it is dropped there; a page a run opened keeps it.
TEST(PdfFlowTest, ASpacerIsDroppedAtTheTopOfAPageABreakOpened)
{
    PdfFlow broken = letter();
    named(broken, QStringLiteral("A"), Content * 0.5);
    broken.keepSpace(Content * 0.9);
    broken.spacer(Content * 0.5);
    named(broken, QStringLiteral("B"), Content);
    EXPECT_EQ(pagesOf(broken), 2);

    PdfFlow run = letter();
    named(run, QStringLiteral("A"), Content * 0.5);
    run.beginRun();
    run.spacer(Content * 0.5);
    named(run, QStringLiteral("B"), Content);
    EXPECT_EQ(pagesOf(run), 3);
}

TEST(PdfFlowTest, ATitleKeptWithTheNextBlockMovesWithIt)
{
    for (const bool keep : {true, false}) {
        PdfFlow flow = letter();
        named(flow, QStringLiteral("Body"), Content * 0.8);
        named(flow, QStringLiteral("Title"), Content * 0.1, keep);
        named(flow, QStringLiteral("Rows"), Content * 0.2);
        const QString path = pdf_text::keep(flow.toPdf({QStringLiteral("t"), QStringLiteral("a"), {}}));
        ASSERT_EQ(pdf_text::pageCount(path), 2);
        EXPECT_EQ(pdf_text::text(path, 2).contains(QStringLiteral("Title")), keep) << keep;
        EXPECT_TRUE(pdf_text::text(path, 2).contains(QStringLiteral("Rows")));
    }
}

// The writer has no author or subject of its own; names outside Latin-1 must survive them.
TEST(PdfFlowTest, MetadataKeepsAnyName)
{
    PdfFlow flow = letter();
    named(flow, QStringLiteral("A"), 20);
    const QString author = QStringLiteral("Żółta Kamienica — Ёлка (Estates) & Co");
    const QString path =
        pdf_text::keep(flow.toPdf({QStringLiteral("Report ✓"), author, QStringLiteral("Subject")}));
    const QString info = pdf_text::info(path);
    const auto entry = [&](const QString& key) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(key), QRegularExpression::MultilineOption)
                .match(info);
        return match.captured(1);
    };
    EXPECT_EQ(entry(QStringLiteral("Author")), author);
    EXPECT_EQ(entry(QStringLiteral("Subject")), QStringLiteral("Subject"));
    EXPECT_EQ(entry(QStringLiteral("Title")), QStringLiteral("Report ✓"));
}

TEST(PdfFlowTest, WrapWithALineLimitElidesTheRest)
{
    PdfFlow flow = letter();
    QStringList two, all;
    flow.block(
        [&](const PdfCanvas& c, double) {
            const QString text = QStringLiteral("one two three four five six seven eight nine ten");
            two = c.wrap(text, c.font(10), 60, 2);
            all = c.wrap(text, c.font(10), 60);
            return 10.0;
        },
        [](const PdfCanvas&, const QRectF&) {});
    pagesOf(flow);
    ASSERT_GT(all.size(), 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], all[0]);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026))) << two[1].toStdString();
}
