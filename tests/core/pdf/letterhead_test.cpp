// The letterheads of the documents read back with poppler: the company's lines stay left of the
// report number or document badge, whatever the settings hold, and the body starts below them.

#include "core/inspections/inspection_pdf_service.h"
#include "core/inspections/property_inspection_pdf_service.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/work_orders/service_request_analytics_pdf_service.h"
#include "core/work_orders/work_order_pdf_service.h"
#include "support/coro.h"
#include "support/pdf_text.h"
#include "support/report_test.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct LetterheadWord {
    QString text;
    QRectF box;
};

QList<LetterheadWord> pageWords(const QString& pdf, int page)
{
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<LetterheadWord> list;
    for (const auto& m : word.globalMatch(pdf_text::wordBoxes(pdf, page))) {
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        list.append({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return list;
}

// The words of a text, lower case, that are long enough not to be taken for the body's.
QStringList tokens(const QString& text)
{
    QStringList list;
    for (const QString& token :
         text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (token.size() >= 4)
            list.append(token);
    }
    return list;
}

QSet<QString> tokens(const QStringList& texts)
{
    QSet<QString> set;
    for (const QString& text : texts) {
        for (const QString& token : tokens(text))
            set.insert(token);
    }
    return set;
}

// A printed word is one of the letterhead's when it is one of its tokens, or the start of one
// cut short with an ellipsis.
bool fromLetterhead(const QString& printed, const QSet<QString>& given)
{
    const QString word = printed.toLower();
    if (given.contains(word))
        return true;
    if (!word.endsWith(QChar(0x2026)))
        return false;
    const QString stem = word.chopped(1);
    if (stem.size() < 2)
        return false;
    for (const QString& token : given) {
        if (token.startsWith(stem))
            return true;
    }
    return false;
}

struct Document {
    const char* name;
    std::function<QByteArray()> build;
    QStringList column; // the lines the letterhead's column prints, as given
    QStringList title;  // the words of the report number or badge
    QString firstBody;  // the body's first word: every letterhead word stands above it
};

PropertySettings ordinarySettings()
{
    PropertySettings s;
    s.companyName = QStringLiteral("Acme Estates");
    s.buildingName = QStringLiteral("Lindenhof Court");
    s.address = QStringLiteral("12 Quay Street, Portside");
    s.phone = QStringLiteral("555-0100");
    s.email = QStringLiteral("desk@acme.example");
    s.website = QStringLiteral("www.acme.example");
    return s;
}

// A 52-letter company name, a long building name and an address of two lines.
PropertySettings crowdedSettings()
{
    PropertySettings s;
    s.companyName = QStringLiteral("Northgate Harbourside Lakeshore Estates Managers Ltd");
    s.buildingName = QStringLiteral("The Residences of Harbourside Landing, Northgate Pavilion and Gardens");
    s.address =
        QStringLiteral("1200 Harbourside Boulevard, Suite 400\nBrookline Village, Massachusetts 02445");
    s.phone = QStringLiteral("617-555-0100");
    s.email = QStringLiteral("frontdesk@northgate-harbourside.example");
    s.website = QStringLiteral("www.northgate-harbourside-lakeshore-estates.example");
    return s;
}

InspectionRecord apartmentInspection()
{
    return InspectionRecord::fromMap(
        {{"id", "1741356300000000_12B"},
         {"apartment_number", "12B"},
         {"inspector", "Sam Ortiz"},
         {"inspected_at", "2025-03-07T14:05:00.000Z"},
         {"payload", R"({"version":2,"inspectionType":"Move Out Inspection","items":{}})"}});
}

PropertyInspectionRecord commonAreaInspection()
{
    PropertyInspectionRecord r;
    r.id = QStringLiteral("PI-1741356300000");
    r.inspectedAt = *PropertyInspectionRecord::parseInstant(QStringLiteral("2025-03-07T14:05:00.000Z"));
    r.inspector = QStringLiteral("Dana Reyes");
    r.propertyName = QStringLiteral("Main St. Tower");
    return r;
}

WorkOrder serviceRequest()
{
    WorkOrder w;
    w.id = QStringLiteral("1772874300000000");
    w.requestNumber = QStringLiteral("SR-000042");
    w.requestLocationType = QStringLiteral("Apartment");
    w.apartmentNumber = QStringLiteral("4B");
    w.title = QStringLiteral("Leaking kitchen tap");
    w.priority = QStringLiteral("High");
    w.status = QStringLiteral("Open");
    w.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    return w;
}

QList<Document> documents(const PropertySettings& s)
{
    const QString address = s.address;
    const QString contact = WorkOrderPdfService::contactLine(s);
    return {
        {"apartment inspection",
         [] { return runTask(InspectionPdfService::buildPdf(apartmentInspection())); },
         {s.companyName, s.buildingName, s.website},
         {"REPORT", "VTL-2025-12B-0000012B", "MOVE", "OUT", "INSPECTION", "-", "APARTMENT", "12B"},
         "PROPERTY"},
        {"common-area inspection",
         [] { return runTask(PropertyInspectionPdfService::buildPdf(commonAreaInspection())); },
         {s.companyName, s.buildingName, address},
         {"REPORT", "PIR-20250307-1741356300000", "COMMON", "AREAS"},
         "PROPERTY"},
        {"service request",
         [] { return runTask(WorkOrderPdfService::buildPdf(serviceRequest())); },
         {s.companyName, s.buildingName, address, contact},
         {"SERVICE", "REQUEST", "SR-000042"},
         "Leaking"},
        {"service request analytics",
         [] { return runTask(ServiceRequestAnalyticsPdfService::buildPdf({})); },
         {s.companyName, s.buildingName, address},
         {"ANALYTICS"},
         "SERVICE"},
    };
}

struct LetterheadTest : ReportTest {
    LetterheadTest() : ReportTest(QSize(800, 600)) {}

    // Each document's first page under the settings: the column's words stay left of the title
    // block's, no two words of the letterhead overlap and the body starts below all of them.
    void check(const PropertySettings& settings, const char* label)
    {
        saveSettings(settings);
        for (const Document& d : documents(settings)) {
            SCOPED_TRACE(d.name);
            const QString pdf = pdf_text::keep(
                d.build(),
                QStringLiteral("%1-%2.pdf").arg(QString::fromLatin1(d.name), label).replace(u' ', u'_'));
            const QList<LetterheadWord> words = pageWords(pdf, 1);
            double bodyTop = 1e9;
            for (const LetterheadWord& w : words) {
                if (w.text == d.firstBody)
                    bodyTop = std::min(bodyTop, w.box.top());
            }
            ASSERT_LT(bodyTop, 1e9) << "no " << d.firstBody.toStdString();

            const QSet<QString> column = tokens(d.column);
            const QSet<QString> title(d.title.cbegin(), d.title.cend());
            QList<LetterheadWord> columnWords;
            QList<LetterheadWord> titleWords;
            for (const LetterheadWord& w : words) {
                // Above the footer: the service request's footer prints the company again.
                if (w.box.top() > 700)
                    continue;
                if (w.box.bottom() <= bodyTop && title.contains(w.text))
                    titleWords.append(w);
                else if (fromLetterhead(w.text, column))
                    columnWords.append(w);
            }
            ASSERT_FALSE(titleWords.isEmpty());
            double titleLeft = 1e9;
            for (const LetterheadWord& w : titleWords)
                titleLeft = std::min(titleLeft, w.box.left());
            QSet<QString> seen;
            for (const LetterheadWord& w : columnWords) {
                seen.insert(w.text.toLower());
                EXPECT_LE(w.box.right(), titleLeft + 0.5)
                    << w.text.toStdString() << " reaches the title block";
                EXPECT_LE(w.box.bottom(), bodyTop + 0.5) << w.text.toStdString() << " runs into the body";
            }
            // Every line prints, at least its first word.
            for (const QString& line : d.column) {
                const QString first = tokens(line).value(0);
                if (!first.isEmpty()) {
                    EXPECT_TRUE(seen.contains(first)) << first.toStdString() << " missing";
                }
            }
            QList<LetterheadWord> all = columnWords + titleWords;
            for (qsizetype i = 0; i < all.size(); ++i) {
                for (qsizetype j = i + 1; j < all.size(); ++j) {
                    // Boxes of neighbouring words touch; a point of overlap is one word over another.
                    const QRectF overlap = all[i].box.intersected(all[j].box);
                    EXPECT_FALSE(overlap.width() > 1 && overlap.height() > 1)
                        << all[i].text.toStdString() << " over " << all[j].text.toStdString();
                }
            }
        }
    }
};

TEST_F(LetterheadTest, AnOrdinaryLetterheadKeepsItsLinesBesideTheTitleBlock)
{
    check(ordinarySettings(), "ordinary");
}

TEST_F(LetterheadTest, ALongCompanyBuildingAndAddressWrapAndShrinkShortOfTheTitleBlock)
{
    check(crowdedSettings(), "crowded");
}

// A page holding only a letterhead: one column line and the title block's one line.
QList<LetterheadWord> letterheadOnly(const QString& column, const QString& title, double titleShare = 0.45)
{
    PdfLetterhead head;
    head.column = {{column, 14, true, PdfPalette::Navy, 0, 2}};
    head.title.lines = {{title, 8, true, PdfPalette::Grey, 0, 1}};
    head.title.maxShare = titleShare;
    PdfFlow flow(QPageSize(QPageSize::Letter), QMarginsF(36, 30, 36, 34));
    head.install(flow, 8);
    flow.block([](const PdfCanvas&, double) { return 10.0; }, [](const PdfCanvas&, const QRectF&) {});
    return pageWords(pdf_text::keep(flow.toPdf({QStringLiteral("t"), QStringLiteral("a"), {}})), 1);
}

QList<LetterheadWord> wordsOf(const QList<LetterheadWord>& words, const QString& prefix, bool with)
{
    QList<LetterheadWord> out;
    for (const LetterheadWord& w : words) {
        if (w.text.startsWith(prefix) == with)
            out.append(w);
    }
    return out;
}

} // namespace

// A line that needs more than its lines at its size is set smaller; still too long at the
// smallest size, its last line is cut short with an ellipsis. It never reaches the title block.
TEST(PdfLetterheadTest, ALineTooLongForItsLinesShrinksThenEndsInAnEllipsis)
{
    const QString title = QStringLiteral("REPORT-XY-000042");
    const QList<LetterheadWord> plain = letterheadOnly(QStringLiteral("Word"), title);
    ASSERT_EQ(wordsOf(plain, QStringLiteral("Word"), true).size(), 1);
    const double fullHeight = wordsOf(plain, QStringLiteral("Word"), true)[0].box.height();

    const struct {
        const char* what;
        int words;
        bool shrunk;
        bool cut;
    } cases[] = {
        {"two lines at full size", 12, false, false},
        {"three lines at full size: smaller", 20, true, false},
        {"too long even when smaller: cut short", 120, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList text;
        for (int i = 0; i < c.words; ++i)
            text.append(QStringLiteral("Word%1").arg(i));
        const QList<LetterheadWord> words = letterheadOnly(text.join(u' '), title);
        const QList<LetterheadWord> column = wordsOf(words, QStringLiteral("Wor"), true);
        const QList<LetterheadWord> block = wordsOf(words, QStringLiteral("REPORT"), true);
        ASSERT_EQ(block.size(), 1);
        QSet<int> rows;
        for (const LetterheadWord& w : column) {
            rows.insert(qRound(w.box.top()));
            EXPECT_LE(w.box.right(), block[0].box.left()) << w.text.toStdString();
            if (c.shrunk)
                EXPECT_LT(w.box.height(), fullHeight * 0.97) << w.text.toStdString();
            else
                EXPECT_NEAR(w.box.height(), fullHeight, 0.01) << w.text.toStdString();
        }
        EXPECT_EQ(rows.size(), 2);
        EXPECT_EQ(column.last().text.endsWith(QChar(0x2026)), c.cut) << column.last().text.toStdString();
        EXPECT_EQ(column.size() < c.words, c.cut);
    }
}

// A title line wider than the block's share of the row shrinks and is cut short inside it; the
// column keeps the rest of the row.
TEST(PdfLetterheadTest, ATitleLineWiderThanItsShareStaysInsideIt)
{
    const QString title = QStringLiteral("REPORT-") + QString(40, u'X');
    const QList<LetterheadWord> words = letterheadOnly(QStringLiteral("Word1 Word2"), title, 0.2);
    const QList<LetterheadWord> block = wordsOf(words, QStringLiteral("REPORT"), true);
    ASSERT_EQ(block.size(), 1);
    const double right = 612 - 36;
    EXPECT_NEAR(block[0].box.right(), right, 1);
    EXPECT_GE(block[0].box.left(), right - 0.2 * (612 - 72) - 0.5);
    EXPECT_TRUE(block[0].text.endsWith(QChar(0x2026))) << block[0].text.toStdString();
    for (const LetterheadWord& w : wordsOf(words, QStringLiteral("Word"), true))
        EXPECT_LE(w.box.right(), block[0].box.left()) << w.text.toStdString();
}
