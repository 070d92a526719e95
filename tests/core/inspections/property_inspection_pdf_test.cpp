/*
 * Builds property inspection reports from in-memory records and checks the finished PDF by its
 * page count, extracted text, word boxes, drawn pixels, embedded images and document info.
 * record() and numbered() make the input, the fixture's build() runs the buildPdf task and passes
 * the result to pdf_text::keep, and the string that comes back is what the pdf_text helpers read.
 * Saved settings and the chosen language feed into the report, so a test that changes either does
 * it before building. The expected page numbers rest on ten findings on the overview, sixteen on a
 * further findings page, twelve issues a page, four photos a page and a closing page.
 */
#include "core/inspections/property_inspection_pdf_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/pdf_text.h"
#include "support/report_test.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One finding in flat form. The area is repeated in every row because record() does the grouping,
// and rows of one area keep their order.
struct Item {
    QString area;
    QString name;
    QString status; // "" leaves the key out
    QString notes;
    QStringList photos;
};

// The default id carries the default instant as milliseconds since the epoch: 1741356300000 is
// 14:05:00 UTC on 2025-03-07. The two are separate arguments, so a test that changes one and wants
// them to agree must pass both.
PropertyInspectionRecord record(const QList<Item>& items, const QString& when = "2025-03-07T14:05:00.000Z",
                                const QString& id = "PI-1741356300000")
{
    PropertyInspectionRecord r;
    r.id = id;
    // The result is dereferenced unchecked, so the text passed in must be a time that parseInstant
    // can read.
    r.inspectedAt = *PropertyInspectionRecord::parseInstant(when);
    r.inspector = QStringLiteral("Dana Reyes");
    r.propertyName = QStringLiteral("Main St. Tower");
    // The hash has no fixed order, which does no harm: the JSON object that receives the areas
    // sorts its keys by name anyway.
    QHash<QString, QJsonArray> areas;
    for (const Item& item : items) {
        QJsonObject o{
            {"name", item.name}, {"notes", item.notes}, {"photos", QJsonArray::fromStringList(item.photos)}};
        if (!item.status.isEmpty())
            o.insert(QStringLiteral("status"), item.status);
        // operator[] creates an empty array the first time an area is met, so areas may be
        // interleaved in the input.
        areas[item.area].append(o);
    }
    for (auto it = areas.cbegin(); it != areas.cend(); ++it)
        r.areas.insert(it.key(), it.value());
    return r;
}

// Names are padded to three digits, so a text search for one cannot match inside another, as
// "Check 1" would in "Check 11". This holds up to a count of 999.
QList<Item> numbered(int count, const QString& area = QStringLiteral("Lobby"),
                     const QString& status = QStringLiteral("Satisfactory"))
{
    QList<Item> items;
    for (int i = 1; i <= count; ++i)
        items.append({area, QStringLiteral("Check %1").arg(i, 3, 10, QChar(u'0')), status, {}, {}});
    return items;
}

// Both values grow downwards: yMin is the top edge of the word and yMax its bottom edge.
struct Word {
    QString text;
    double yMin = 0;
    double yMax = 0;
};

// The words of one page with their boxes, in points from the top, as poppler places them.
QList<Word> words(const QString& pdf, int page)
{
    const QString html = pdf_text::wordBoxes(pdf, page);
    // The pattern needs the four attributes in this order and captures only the two vertical ones
    // and the text. Entities in the text are left as they stand in the markup.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> list;
    for (const auto& m : word.globalMatch(html))
        list.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    return list;
}

// Whether the page, drawn at one pixel per point, shows the colour anywhere.
bool pageShows(const QString& pdf, int page, QRgb colour)
{
    const QImage image = pdf_text::renderPage(pdf, page, 72);
    // The mask drops the alpha byte and the rest must match exactly, so a flat fill is found while
    // a blended edge pixel does not count. An image without rows gives false.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

struct PropertyInspectionPdfTest : ReportTest {
    PropertyInspectionPdfTest() : ReportTest(QSize(1200, 900)) {}

    // Tests that build again under the same name finish reading the earlier result first; a test
    // that wants two reports side by side passes two names.
    QString build(const PropertyInspectionRecord& r, const QString& name = QStringLiteral("report.pdf"))
    {
        return pdf_text::keep(runTask(PropertyInspectionPdfService::buildPdf(r)), name);
    }
};

TEST_F(PropertyInspectionPdfTest, PagesComeInFixedRunsOfFindingsIssuesAndPhotos)
{
    QList<Item> withPhotos = numbered(5);
    for (int i = 0; i < 5; ++i)
        withPhotos[i].photos = {photo(QStringLiteral("p%1.jpg").arg(i))};
    // The total is the overview, the findings pages past the tenth finding, the issues pages, the
    // photo pages and the completion. Thirteen issues give 1 + 1 + 2 + 0 + 1 = 5, since an issue
    // is listed among the findings as well; five photos on five findings give 1 + 0 + 0 + 2 + 1 =
    // 4.
    const struct {
        const char* what;
        QList<Item> items;
        int pages;
    } cases[] = {
        {"no items: overview and completion", {}, 2},
        {"10 findings fill the overview", numbered(10), 2},
        {"11 findings add one findings page", numbered(11), 3},
        {"27 findings add two findings pages", numbered(27), 4},
        {"13 issues: 13 findings (overview + 1) and two issues pages", numbered(13, "Roof", "Issue"), 5},
        {"5 photos: two photo pages", withPhotos, 4},
    };
    for (const auto& c : cases) {
        const QString pdf = build(record(c.items));
        EXPECT_EQ(pdf_text::pageCount(pdf), c.pages) << c.what;
    }

    // 27 findings: 1-10 on the overview, 11-26 on page 2, 27 on page 3, then the completion.
    const QString pdf = build(record(numbered(27)));
    const QString second = pdf_text::text(pdf, 2);
    EXPECT_TRUE(second.contains("INSPECTION FINDINGS"));
    EXPECT_TRUE(second.contains("Check 011") && second.contains("Check 026"));
    // Checking the neighbours on both sides pins the run to exactly 11-26; the presence of 011 and
    // 026 alone would also pass with a longer page.
    EXPECT_FALSE(second.contains("Check 010") || second.contains("Check 027"));
    EXPECT_TRUE(pdf_text::text(pdf, 3).contains("Check 027"));
    EXPECT_TRUE(pdf_text::text(pdf, 4).contains("INSPECTION COMPLETION"));

    // 13 issues: 12 on the first issues page, 1 on the second; each issue is also a finding.
    const QString issues = build(record(numbered(13, "Roof", "Issue")));
    EXPECT_TRUE(pdf_text::text(issues, 3).contains("ISSUES REQUIRING ATTENTION"));
    EXPECT_TRUE(pdf_text::text(issues, 3).contains("Check 012"));
    EXPECT_FALSE(pdf_text::text(issues, 3).contains("Check 013"));
    EXPECT_TRUE(pdf_text::text(issues, 4).contains("Check 013"));
    EXPECT_EQ(pdf_text::text(issues).count("Check 013"), 2);

    // 5 photos: four boxes, then one.
    const QString photos = build(record(withPhotos));
    // "Check 00" is the start of all five names, so its count is the number of captions on the
    // page. The photos begin on page 2 because five findings fit on the overview and none is an
    // issue.
    EXPECT_EQ(pdf_text::text(photos, 2).count("Check 00"), 4);
    EXPECT_EQ(pdf_text::text(photos, 3).count("Check 00"), 1);
    EXPECT_EQ(pdf_text::imageSizes(photos).size(), 5);
}

TEST_F(PropertyInspectionPdfTest, EveryPagesFirstFindingCarriesItsAreaBand)
{
    // Page 1 ends in the Lobby and page 2 goes on in it: the band is drawn again on page 2.
    QList<Item> items = numbered(12);
    // Thirteen findings in all: ten on page 1, then Check 011, Check 012 and Flashing on page 2,
    // so that page needs a repeated Lobby band and a new Roof band.
    items.append(
        {QStringLiteral("Roof"), QStringLiteral("Flashing"), QStringLiteral("Satisfactory"), {}, {}});
    const QString pdf = build(record(items));
    ASSERT_EQ(pdf_text::pageCount(pdf), 3);
    EXPECT_EQ(pdf_text::text(pdf, 1).count("Lobby"), 1);
    EXPECT_EQ(pdf_text::text(pdf, 2).count("Lobby"), 1);
    EXPECT_EQ(pdf_text::text(pdf, 2).count("Roof"), 1);
    // This is the fill of the area band. Its absence from the completion page shows that the
    // letterhead and footer do not use the same colour, so finding it on page 2 does point to a
    // band.
    EXPECT_TRUE(pageShows(pdf, 2, qRgb(0xE3, 0xF2, 0xFD)));
    EXPECT_FALSE(pageShows(pdf, 3, qRgb(0xE3, 0xF2, 0xFD))) << "the completion page has no band";
}

TEST_F(PropertyInspectionPdfTest, AreasFollowTheCatalogueNotTheStoredNameOrder)
{
    // Stored areas come back sorted by name (Hallways before Roof); the catalogue has Roof first.
    const QString text = pdf_text::text(build(record(
        {{"Hallways", "Handrails", "Satisfactory", {}, {}}, {"Roof", "Flashing", "Satisfactory", {}, {}}})));
    EXPECT_LT(text.indexOf("Flashing"), text.indexOf("Handrails"));
}

TEST_F(PropertyInspectionPdfTest, AMissingStatusCountsAsSatisfactoryWithAnEmptyChip)
{
    // One row for each case: no status key, a known status, and a status outside the known ones,
    // which is printed as it stands but raises only the total.
    const QString pdf = build(record({{"Lobby", "Intercom", "", {}, {}},
                                      {"Lobby", "Windows", "Issue", "Cracked pane", {}},
                                      {"Lobby", "Lighting", "Flickering", {}, {}}}));
    const QString text = pdf_text::text(pdf, 1);
    // TOTAL 3, SATISFACTORY 1 (the missing status), ISSUES 1, N/A 0; the unknown status in none.
    const QString summary = text.simplified();
    EXPECT_TRUE(summary.contains("3 1 1 0 0 TOTAL SATISFACTORY ISSUES N/A PHOTOS")) << summary.toStdString();
    EXPECT_TRUE(text.contains("Notes: Cracked pane"));
    EXPECT_TRUE(text.contains("Flickering"));
    // The Intercom row has no status text, and a chip on the light teal fill.
    EXPECT_FALSE(text.contains(QRegularExpression("Intercom\\s*\\n\\s*Satisfactory")));
    EXPECT_TRUE(pageShows(pdf, 1, qRgb(0xE0, 0xF2, 0xF1)));
    EXPECT_TRUE(pageShows(pdf, 1, qRgb(0xFF, 0xEB, 0xEE)));
}

TEST_F(PropertyInspectionPdfTest, TheLetterheadFallsBackToVantorelAndLeavesOutAnEmptyAddress)
{
    PropertySettings blank;
    // Cleared explicitly, so the test does not depend on what a fresh PropertySettings holds.
    blank.companyName.clear();
    saveSettings(blank);
    const QString bare = build(record({}), "bare.pdf");
    EXPECT_TRUE(pdf_text::text(bare, 1).contains("Vantorel"));
    EXPECT_TRUE(pdf_text::text(bare, 2).contains("Vantorel"));
    EXPECT_TRUE(
        pdf_text::info(bare).contains(QRegularExpression("Title:\\s+Property Inspection - Main St. Tower")));
    EXPECT_TRUE(
        pdf_text::info(bare).contains(QRegularExpression("Subject:\\s+Common Area Property Inspection")));

    PropertySettings acme;
    acme.companyName = "Acme Residential";
    acme.buildingName = "North Tower";
    acme.address = "12 Harbor Road, Springfield";
    saveSettings(acme);
    const QString full = build(record({}), "full.pdf");
    // A report without items has just these two pages, overview and completion, and the letterhead
    // must be on both.
    for (int page : {1, 2}) {
        const QString text = pdf_text::text(full, page);
        EXPECT_TRUE(text.contains("Acme Residential"));
        EXPECT_FALSE(text.contains("Vantorel"));
        EXPECT_TRUE(text.contains("North Tower"));
        EXPECT_TRUE(text.contains("12 Harbor Road, Springfield"));
        EXPECT_TRUE(text.contains("COMMON AREAS"));
    }
    const QString info = pdf_text::info(full);
    // The line break in the pattern makes the author end right after the company name, so a suffix
    // would fail.
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Acme Residential\n"))) << info.toStdString();
    // At 72 points to the inch this is 8.5 by 11 inches, US Letter.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts")));
}

TEST_F(PropertyInspectionPdfTest, TwoInTheMorningOnTheFirstOfMarchIsDatedFebruary)
{
    // 02:00 UTC is 21:00 the evening before in Eastern standard time, five hours behind. The
    // report number and the printed date must both move back to 28 February, while the digits
    // taken from the id stay as they are.
    const PropertyInspectionRecord r = record({}, "2025-03-01T02:00:00.000Z", "PI-1740794400000");
    EXPECT_EQ(PropertyInspectionPdfService::reportNumber(r), "PIR-20250228-1740794400000");
    const QString text = pdf_text::text(build(r)).simplified();
    EXPECT_TRUE(text.contains("REPORT PIR-20250228-1740794400000"));
    EXPECT_TRUE(text.contains("DATE 2/28/2025")) << text.toStdString();
    EXPECT_TRUE(text.contains("TIME (EASTERN) 9:00 PM EST"));
    EXPECT_TRUE(text.contains(
        "This common-area property inspection was completed by Dana Reyes on 2/28/2025 at 9:00 PM EST."));
}

// Needs no fixture: the times carry a Z, so reading them does not depend on the machine's zone.
TEST(PropertyInspectionReportNumber, KeepsTheDigitsOfTheIdentifierAfterTheEasternDate)
{
    // The second case drops the letter between the digits, and its time is exactly midnight
    // Eastern, the first instant of 1 December. An id without digits still leaves the closing
    // hyphen.
    const struct {
        const char* id;
        const char* when;
        const char* expected;
    } cases[] = {
        {"PI-1741356300000", "2025-03-07T14:05:00.000Z", "PIR-20250307-1741356300000"},
        {"PI-12a3", "2025-12-01T05:00:00.000Z", "PIR-20251201-123"},
        {"no digits", "2025-07-04T16:00:00.000Z", "PIR-20250704-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyInspectionPdfService::reportNumber(record({}, c.when, c.id)),
                  QString::fromLatin1(c.expected))
            << c.id;
    EXPECT_EQ(PropertyInspectionPdfService::two(7), "07");
    EXPECT_EQ(PropertyInspectionPdfService::two(12), "12");
}

TEST_F(PropertyInspectionPdfTest, TheFooterShowsThePageNumberOnly)
{
    // With 27 findings the report has four pages, so a footer that gave the total would read "Page
    // 3 of 4" here.
    const QString pdf = build(record(numbered(27)));
    const QString third = pdf_text::text(pdf, 3);
    EXPECT_TRUE(third.contains("Generated by Korvalinde"));
    EXPECT_TRUE(third.contains(QRegularExpression("\\bPage 3\\b")));
    EXPECT_FALSE(third.contains(QRegularExpression("Page 3 of|of 4")));
}

TEST_F(PropertyInspectionPdfTest, ALongNoteGoesOnToAFurtherPageAndNeverOverTheFooter)
{
    // 5,000 characters of notes on the overview's second finding, and a very long item name.
    QString note;
    // The numbered words make places in the note recognisable. The loop stops once the text has
    // reached the length, at 5002 characters after word638, and truncate cuts the other two.
    for (int i = 0; note.size() < 5000; ++i)
        note += QStringLiteral("word%1 ").arg(i);
    note.truncate(5000);
    QList<Item> items = numbered(10);
    items[1].notes = note;
    items[2].name = QStringLiteral("Long name ").repeated(300).trimmed();
    const QString pdf = build(record(items));
    const int pages = pdf_text::pageCount(pdf);
    // A lower bound, because how far the note runs depends on line breaking and fonts.
    EXPECT_GE(pages, 3) << "the overview goes on to a further page before the completion page";

    const QString all = pdf_text::text(pdf).simplified();
    for (const QString& w : {QStringLiteral("word0"), QStringLiteral("word400"), note.split(u' ').last()})
        EXPECT_TRUE(all.contains(w)) << w.toStdString();
    EXPECT_TRUE(all.contains("Check 010"));
    for (int page = 1; page <= pages; ++page) {
        const QList<Word> list = words(pdf, page);
        // Zero stands for a footer that was not found. The assertion below then ends the test,
        // before each word is compared with a meaningless limit; the page is 792 points high, so a
        // footer must start below 700.
        double footerTop = 0;
        for (const Word& w : list)
            if (w.text == "Generated")
                footerTop = w.yMin;
        ASSERT_GT(footerTop, 700) << page;
        for (const Word& w : list) {
            // The footer's own words are told apart by their text alone and left out, as they
            // cannot lie above themselves.
            if (w.text == "Generated" || w.text == "by" || w.text == "Korvalinde" || w.text == "Page" ||
                w.text == QString::number(page))
                continue;
            // Every other word must end more than 8 points above the footer's top edge.
            EXPECT_LT(w.yMax, footerTop - 8) << "page " << page << ": " << w.text.toStdString();
        }
    }
    // A further page of the same kind repeats its heading.
    EXPECT_TRUE(pdf_text::text(pdf, 2).contains("INSPECTION FINDINGS"));
}

TEST_F(PropertyInspectionPdfTest, OnlyPhotosOfExistingFilesAreCountedAndShown)
{
    const QString real = photo("real.jpg");
    // Four paths: a file that exists, an empty one, a local file that is missing and a storage
    // address. Only the first may raise the photo figure and take a box.
    const QString pdf =
        build(record({{"Pool",
                       "Drain Covers",
                       "Issue",
                       {},
                       {real, "", env.dir() + "/gone.jpg", "sb://inspection-media/org/p.jpg"}}}));
    EXPECT_EQ(pdf_text::pageCount(pdf), 4); // overview, issues, one photo page, completion
    EXPECT_TRUE(
        pdf_text::text(pdf, 1).simplified().contains("1 0 1 0 1 TOTAL SATISFACTORY ISSUES N/A PHOTOS"));
    EXPECT_EQ(pdf_text::imageSizes(pdf).size(), 1);
    EXPECT_TRUE(pdf_text::text(pdf, 3).contains("PHOTO APPENDIX"));
}

TEST_F(PropertyInspectionPdfTest, AnUnreadablePhotoIsNamedInItsPlaceAndAMalformedAreaFailsTheBuild)
{
    const QString path = QDir(env.dir()).filePath("broken.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered bytes, so the report finds the finished file.
    file.close();
    const QString named = build(record({{"Gym", "Mirrors", "Issue", {}, {path}}}));
    // The file exists, so unlike a missing one it keeps its box on the photo page, after the
    // overview and the issues page. The message takes the picture's place and gives the file name
    // without its folder.
    EXPECT_TRUE(pdf_text::text(named, 3).simplified().contains(
        "The photo broken.jpg is not a picture that can be read"));
    EXPECT_TRUE(pdf_text::imageSizes(named).isEmpty());

    // An area that holds text makes buildPdf throw, and runTask passes the exception on. An area
    // that holds null counts as having no items and gives the same two pages as an empty report.
    PropertyInspectionRecord malformed = record({});
    malformed.areas.insert(QStringLiteral("Gym"), QStringLiteral("not a list"));
    EXPECT_THROW(runTask(PropertyInspectionPdfService::buildPdf(malformed)), AppError);
    PropertyInspectionRecord nullArea = record({});
    nullArea.areas.insert(QStringLiteral("Gym"), QJsonValue());
    EXPECT_EQ(pdf_text::pageCount(build(nullArea)), 2);
}

// With Spanish chosen the document's own texts, the stored areas, items and statuses and the default
// inspector are Spanish; notes print as typed.
TEST_F(PropertyInspectionPdfTest, WithSpanishChosenTheReportSpeaksSpanish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // The issue brings in the issues page and the photo the appendix, so the headings of every
    // kind of page appear in the text.
    PropertyInspectionRecord r = record({{"Lobby", "Windows", "Issue", "Cristal roto", {photo("a.jpg")}},
                                         {"Lobby", "Lighting", "N/A", {}, {}},
                                         {"Lobby", "Intercom", "Satisfactory", {}, {}}});
    r.inspector = QStringLiteral("Current User");
    const QString pdf = build(r);
    const QString text = pdf_text::text(pdf).simplified();
    const char* spanish[] = {
        "INFORME PIR-20250307-1741356300000",
        "ÁREAS COMUNES",
        "INSPECCIÓN DE LAS ÁREAS COMUNES DE LA PROPIEDAD",
        "PROPIEDAD Main St. Tower",
        "INSPECTOR Usuario Actual",
        "FECHA",
        "HORA (ESTE)",
        "TOTAL",
        "SATISFACTORIO",
        "PROBLEMAS",
        "FOTOS",
        "HALLAZGOS DE LA INSPECCIÓN",
        "Vestíbulo",
        "Ventanas",
        "Iluminación",
        "Intercomunicador",
        "Notas: Cristal roto",
        "Problema",
        "PROBLEMAS QUE REQUIEREN ATENCIÓN",
        "ANEXO DE FOTOS",
        "CIERRE DE LA INSPECCIÓN",
        "Esta inspección de las áreas comunes de la propiedad fue realizada por Usuario Actual el",
        "Firma del inspector",
        "Fecha",
        "Generado por Korvalinde",
        "Página 1",
    };
    for (const char* expected : spanish)
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The search is case-sensitive. "Intercom " ends in a space because the Spanish
    // "Intercomunicador" begins with the same letters.
    const char* english[] = {"REPORT",       "COMMON", "PROPERTY",     "TIME",         "ISSUES",
                             "PHOTOS",       "Lobby",  "Windows",      "Lighting",     "Intercom ",
                             "Notes:",       "Issue",  "Satisfactory", "Current User", "Signature",
                             "Generated by", "Page ",  "Appendix",     "completed by"};
    for (const char* word : english)
        EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word;
    // Sets the language back for whatever runs next. Failed EXPECT checks do not end the test, so
    // this line is still reached after them.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

} // namespace
