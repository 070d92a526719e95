/*
 * Builds parking reports and checks the finished PDF from the outside, as rendered pixels,
 * extracted words and page sizes. The fixture holds one `ParkingReportInput` that a test fills
 * with JSON rows before `write` turns it into a file, and the `pdf_text` helpers then read that
 * file by its path. Geometry is measured by searching a rendered page for a known colour, with
 * results in points, while the tables are checked through their text. Some tests join the two,
 * using a word's box to decide where to look for ink or a colour.
 */
#include "core/parking/parking_report_pdf.h"

#include "core/localization/app_strings.h"
#include "platform/app_error.h"
#include "support/pdf_text.h"
#include "support/png_bytes.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fills the test drawing. It differs from the car colours below, so a search for one never picks
// up the other.
const QColor PlanMagenta(0xFF, 0x00, 0xFF);
const QColor PanelFill(0xF5, 0xF5, 0xF5);
const QColor RedCar(0xF4, 0x43, 0x36);
const QColor BlueCar(0x21, 0x96, 0xF3);
const QColor GreenCar(0x4C, 0xAF, 0x50);
const QColor OtherCar(0x9C, 0x27, 0xB0);
const QColor UnknownDot(0x75, 0x75, 0x75);

// Uses the id as the label too. A coordinate left out or given as `{}` is a default `QJsonValue`,
// which is null, so the key is present with a null value; only an undefined value leaves it out.
QJsonObject reportSpace(const QString& id, const QJsonValue& x = {}, const QJsonValue& y = {},
                        QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("label", id);
    if (!x.isUndefined())
        extra.insert("plan_x", x);
    if (!y.isUndefined())
        extra.insert("plan_y", y);
    return extra;
}

// The assignment's id is derived from the space, "A1" giving "a-A1", which is how the document
// rows refer to it. The fixed keys are inserted last and so win over the same keys in `extra`.
QJsonObject reportAssignment(const QString& spaceId, QJsonObject extra = {})
{
    extra.insert("id", "a-" + spaceId);
    extra.insert("parking_space_id", spaceId);
    return extra;
}

QJsonObject reportDocument(const QString& assignmentId, const QString& type, const QJsonValue& expiresOn)
{
    return {{"assignment_id", assignmentId}, {"document_type", type}, {"expires_on", expiresOn}};
}

// The report of the building "Tower" in English, built at noon on 1 March 2027.
struct ParkingReportTest : ::testing::Test {
    TestEnv env;
    ParkingReportInput input;

    void SetUp() override
    {
        input.buildings = QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Tower"}}};
        input.selectedBuildingId = QStringLiteral("b1");
        // This day decides which documents have expired, and the heading prints it with the time
        // as "2027-03-01 12:05".
        input.builtAt = QDateTime(QDate(2027, 3, 1), QTime(12, 5));
    }
    // Sets the bytes and the ratio together so that they agree. The cast matters: 200 by 400 must
    // give 0.5, where integer division would give 0.
    void plan(QSize pixels)
    {
        input.planBytes = pngBytes(test_images::flat(pixels, PlanMagenta));
        input.planAspectRatio = double(pixels.width()) / pixels.height();
    }
    QString write(const QString& name)
    {
        return pdf_text::keep(ParkingReportPdf::write(input, AppStrings(QLocale(QLocale::English))), name);
    }
};

// The words' box on a page: the first run of words reading `text`.
std::optional<QRectF> phraseBox(const QList<pdf_text::Word>& words, const QStringList& text)
{
    // With fewer words than the phrase the loop never runs and nothing is returned. The phrase
    // must not be empty, since it would match at once with a null box.
    for (qsizetype i = 0; i + text.size() <= words.size(); ++i) {
        QRectF box;
        bool all = true;
        for (qsizetype k = 0; k < text.size() && all; ++k) {
            all = words[i + k].text == text[k];
            box = box.isNull() ? words[i + k].box : box.united(words[i + k].box);
        }
        if (all)
            return box;
    }
    return std::nullopt;
}

// Whether any pixel inside the box (points) is nearly black: text printed in black.
bool hasBlackInk(const QImage& rendered, int dpi, const QRectF& box)
{
    const QImage page = rendered.convertToFormat(QImage::Format_RGB32);
    // A point is 1/72 inch, so 288 dpi gives 4 pixels per point. The area is then widened to whole
    // pixels and has to lie on the page, because `QImage::pixel` is not defined outside the image.
    const double perPoint = dpi / 72.0;
    const QRect area = QRectF(box.topLeft() * perPoint, box.bottomRight() * perPoint).toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = page.pixel(x, y);
            // All three channels must be low, so the red and blue car fills do not count, while
            // glyph edges blended slightly towards the background still can.
            if (qRed(p) < 50 && qGreen(p) < 50 && qBlue(p) < 50)
                return true;
        }
    }
    return false;
}

} // namespace

// The plan spans the text width unless that makes it taller than 650 points; the ratio is held
// between 0.2 and 5. Measured on the printed page by the box's border, around the drawing or,
// without one, around the sentence saying so.
TEST_F(ParkingReportTest, ThePlanBoxTakesTheRatioWithinTheTextWidthAndHeight)
{
    const QColor border(0xBD, 0xBD, 0xBD);
    // The text width is 539.2756 points. 200x400 has ratio 0.5 and would be 1078.6 high, so the
    // height stops at 650 and the width becomes 325. 1000x100 has ratio 10, held to 5: 539.2756 /
    // 5 = 107.86. 40x400 has ratio 0.1, held to 0.2: 650 * 0.2 = 130. 600x400 fits as it is, at
    // 539.2756 / 1.5 = 359.52. Without a drawing the box is square.
    const struct {
        std::optional<QSize> pixels;
        double width;
        double height;
    } cases[] = {
        {std::nullopt, 539.2756, 539.2756},   {QSize(200, 400), 325, 650},
        {QSize(1000, 100), 539.2756, 107.86}, {QSize(40, 400), 130, 650},
        {QSize(600, 400), 539.2756, 359.52},
    };
    for (const auto& c : cases) {
        // The input is shared by all cases, so what the previous one set has to go first.
        input.planBytes.clear();
        input.planAspectRatio.reset();
        if (c.pixels)
            plan(*c.pixels);
        const std::string label =
            c.pixels ? QStringLiteral("%1x%2").arg(c.pixels->width()).arg(c.pixels->height()).toStdString()
                     : std::string("no plan");
        const QString path = write(QStringLiteral("plan_box.pdf"));
        const QImage page = pdf_text::renderPage(path, 1, 144);
        // Below the headings, above the closing note.
        const QRectF body(0, 120, 595, 680);
        const std::optional<QRectF> box = pdf_text::colourArea(page, border, 144, body);
        ASSERT_TRUE(box) << label;
        EXPECT_NEAR(box->width(), c.width, 1) << label;
        EXPECT_NEAR(box->height(), c.height, 1) << label;
        EXPECT_NEAR(box->center().x(), 595.2756 / 2, 1) << label << ": centred across the page";
        if (c.pixels) {
            const std::optional<QRectF> drawing = pdf_text::colourArea(page, PlanMagenta, 144, body);
            ASSERT_TRUE(drawing) << label;
            // Two points less than the box, because the border hides one point of the drawing on
            // each side.
            EXPECT_NEAR(drawing->width(), c.width - 2, 1)
                << label << ": stretched over the box, inside its border";
            EXPECT_NEAR(drawing->height(), c.height - 2, 1) << label;
        }

        const QString text = pdf_text::text(path, 1);
        EXPECT_EQ(text.contains(QStringLiteral("No garage drawing has been uploaded.")), !c.pixels) << label;
        if (!c.pixels) {
            const auto sentence = phraseBox(pdf_text::words(path, 1), {"No", "garage", "drawing"});
            ASSERT_TRUE(sentence);
            EXPECT_NEAR(sentence->center().y(), box->center().y(), 2) << "in the middle of the box";
        }
    }
}

// Markers are centred on their point and pushed inwards, so the corners' cars touch the box's
// corners. Only assigned spaces with both fractions get one; light cars are labelled in black.
TEST_F(ParkingReportTest, CarsSitOnTheirPointsInsideThePlan)
{
    plan(QSize(400, 400));
    // The last three each lack something a marker needs: G1 is assigned but has no `plan_y`, U1 is
    // placed but not assigned, and O1 is assigned but not placed.
    input.spaces = {reportSpace("R1", 0, 0),
                    reportSpace("B1", 1, 1),
                    reportSpace("W1", 0.3, 0.5),
                    reportSpace("S1", 0.7, 0.5),
                    reportSpace("G1", 0.5, {}),
                    reportSpace("U1", 0.5, 0.2),
                    reportSpace("O1")};
    // Each fill colour that is searched for belongs to one car only, so the area found is that
    // car's marker. The plates also cover trimming, " RED 1 " printing as "RED 1", and a blank
    // plate, which prints as "NO PLATE".
    input.assignments = {
        reportAssignment("R1", {{"vehicle_color", "Red"}, {"vehicle_plate", " RED 1 "}}),
        reportAssignment("B1", {{"vehicle_color", "Blue"}, {"vehicle_plate", "  "}}),
        reportAssignment("W1", {{"vehicle_color", "White"}, {"vehicle_plate", "WHT1"}}),
        reportAssignment("S1", {{"vehicle_color", "Silver"}, {"vehicle_plate", "SLV1"}}),
        reportAssignment("G1", {{"vehicle_color", "Green"}}),
        reportAssignment("O1", {{"vehicle_color", "Other"}}),
    };
    const QString path = write(QStringLiteral("markers.pdf"));
    constexpr int Dpi = 288;
    const QImage page = pdf_text::renderPage(path, 1, Dpi);

    const std::optional<QRectF> drawing = pdf_text::colourArea(page, PlanMagenta, Dpi);
    ASSERT_TRUE(drawing);
    const QRectF box = drawing->adjusted(-1, -1, 1, 1); // the border covers the drawing's edge
    EXPECT_NEAR(box.width(), ParkingReportPdf::PlanWidth, 1.5);
    // R1 lies at (0, 0). Centred there, three quarters of its marker would fall outside the box,
    // so being pushed inwards puts its left and top edges on the box's own. B1 at (1, 1) mirrors
    // this at the opposite corner.
    const std::optional<QRectF> red = pdf_text::colourArea(page, RedCar, Dpi);
    const std::optional<QRectF> blue = pdf_text::colourArea(page, BlueCar, Dpi);
    ASSERT_TRUE(red && blue);
    EXPECT_NEAR(red->left(), box.left(), 1.5);
    EXPECT_NEAR(red->top(), box.top(), 1.5);
    EXPECT_NEAR(red->width(), ParkingReportPdf::MarkerWidth, 2);
    EXPECT_NEAR(red->height(), ParkingReportPdf::MarkerHeight, 2);
    EXPECT_NEAR(blue->right(), box.right(), 1.5);
    EXPECT_NEAR(blue->bottom(), box.bottom(), 1.5);
    EXPECT_FALSE(pdf_text::colourArea(page, GreenCar, Dpi)) << "no plan_y, no car";
    EXPECT_FALSE(pdf_text::colourArea(page, OtherCar, Dpi)) << "not placed, no car";

    const QString text = pdf_text::text(path, 1);
    for (const char* shown : {"P R1", "RED 1", "P B1", "NO PLATE", "P W1", "WHT1", "P S1", "SLV1"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    for (const char* hidden : {"P G1", "P U1", "P O1"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;

    const QList<pdf_text::Word> words = pdf_text::words(path, 1);
    // The label's word box limits the search for ink to that marker, so black text elsewhere on
    // the page does not count.
    for (const auto& [label, black] : {std::pair{"W1", true}, {"S1", true}, {"R1", false}, {"B1", false}}) {
        const auto tag = phraseBox(words, {QStringLiteral("P"), QLatin1String(label)});
        ASSERT_TRUE(tag) << label;
        EXPECT_EQ(hasBlackInk(page, Dpi, *tag), black) << label;
    }
}

// The second line names the building ("Building" when none has the selected id) and the time;
// the counts count assignments, also one whose space is not listed. The tables print each space's
// row from the lookups, and each document's status on the day built.
TEST_F(ParkingReportTest, TheTablesListEverySpaceWithItsVehicleAccessAndDocuments)
{
    input.selectedBuildingId = QStringLiteral("gone");
    input.apartments = {QJsonObject{{"id", "ap1"}, {"apartment_number", "4B"}}};
    input.residents = {QJsonObject{{"id", "r1"}, {"name", "Ana Ortiz"}}};
    input.spaces = {reportSpace("A1", {}, {}, {{"is_accessible", true}}),
                    reportSpace("U1", {}, {}, {{"near_entrance", true}}), reportSpace("N1")};
    // N1 names a resident and an apartment that no row has, and the last assignment names a space
    // that is not listed.
    input.assignments = {
        reportAssignment("A1", {{"resident_id", "r1"},
                                {"apartment_id", "ap1"},
                                {"vehicle_model", "  Civic "},
                                {"vehicle_plate", "ABC123"},
                                {"vehicle_color", "Red"},
                                {"needs_accessible_space", true},
                                {"needs_near_entrance", true}}),
        reportAssignment("N1", {{"resident_id", "nobody"}, {"apartment_id", "nowhere"}}),
        reportAssignment("Gone"),
    };
    // Built on 2027-03-01, the report still counts a document expiring that day as current and one
    // from the day before as expired. The first registration listed decides, although the second
    // one runs longer. An empty date reads "Missing expiry", unlike "Missing" for no document at
    // all.
    input.documents = {
        reportDocument("a-A1", "driver_license", "2027-03-01"),
        reportDocument("a-A1", "registration", "2027-02-28"),
        reportDocument("a-A1", "registration", "2028-01-01"), // an older upload
        reportDocument("a-N1", "insurance", ""),
    };
    const QString path = write(QStringLiteral("tables.pdf"));
    ASSERT_EQ(pdf_text::pageCount(path), 2);

    const QString first = pdf_text::text(path, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Building · 2027-03-01 12:05"))) << first.toStdString();
    // Available is not spaces minus assignments, which would be 3 - 3 = 0: only U1 has no
    // assignment, so it is 1.
    EXPECT_TRUE(first.contains(QStringLiteral("3 spaces · 3 assigned · 1 available")));

    const QStringList lines = pdf_text::layoutText(path, 2).split(u'\n');
    // Collapses the column gaps to single spaces, so that a pattern anchored at both ends
    // describes a whole printed line and an unexpected cell makes it fail.
    const auto row = [&](const QString& pattern) {
        const QRegularExpression re(pattern);
        for (const QString& line : lines) {
            if (re.match(line.simplified()).hasMatch())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(row(QStringLiteral(
        "^Space Status Resident / apartment Vehicle make / model Plate number Color Access$")));
    EXPECT_TRUE(row(QStringLiteral("^P A1 Assigned Ana Ortiz / Apt 4B Civic ABC123 Red Accessible space, "
                                   "Accessible requested,$")));
    EXPECT_TRUE(row(QStringLiteral("^Near entrance requested$"))) << "the access cell wraps";
    EXPECT_TRUE(row(
        QStringLiteral("^P U1 Available Not assigned Not entered Not entered Not entered Near entrance$")));
    EXPECT_TRUE(row(QStringLiteral("^P N1 Assigned Not entered Not entered Not entered None$")))
        << "no resident and no apartment: an empty cell";
    EXPECT_TRUE(row(QStringLiteral("^Space Driver license Registration Insurance$")));
    EXPECT_TRUE(row(QStringLiteral("^P A1 Current through 2027-03-01 Expired through 2027-02-28 Missing$")));
    EXPECT_TRUE(row(QStringLiteral("^P U1 Not assigned Not assigned Not assigned$")));
    EXPECT_TRUE(row(QStringLiteral("^P N1 Missing Missing Missing expiry$")));
    const QString second = pdf_text::text(path, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Parking spaces and vehicle details")));
    EXPECT_TRUE(second.contains(QStringLiteral("Vehicle document status")));
    EXPECT_TRUE(second.simplified().contains(
        QStringLiteral("document images and identity-document numbers are excluded.")));

    // The colour dots: red for the red car, grey for a space without one.
    constexpr int Dpi = 144;
    const QImage page = pdf_text::renderPage(path, 2, Dpi);
    const QList<pdf_text::Word> words = pdf_text::words(path, 2);
    // Left edge of the Color column: the page width less both margins is 728.504 points, shared
    // out by column weights that add up to 7.35. The five columns before it weigh 4.9, two thirds
    // of that, so it starts at 56.6929 + 485.669 = 542.36. A change to the table's widths or
    // margins has to be repeated here.
    const double colorColumn = 56.6929 + (841.8898 - 2 * 56.6929) * (0.6 + 0.7 + 1.35 + 1.35 + 0.9) / 7.35;
    for (const auto& [label, colour] : {std::pair{"A1", RedCar}, {"U1", UnknownDot}}) {
        // Both tables print this tag, and `phraseBox` returns the first match, which is the row in
        // the vehicle table, where the dots are.
        const auto tag = phraseBox(words, {QStringLiteral("P"), QLatin1String(label)});
        ASSERT_TRUE(tag) << label;
        // Covers just the start of this row's color cell, with 4 points to spare above and below
        // the tag, to keep other rows' dots out.
        const QRectF cell(colorColumn, tag->top() - 4, 20, tag->height() + 8);
        const std::optional<QRectF> dot = pdf_text::colourArea(page, colour, Dpi, cell);
        ASSERT_TRUE(dot) << label;
        EXPECT_NEAR(dot->width(), 9, 1.5) << label;
        EXPECT_NEAR(dot->height(), 9, 1.5) << label;
    }
}

// The first page is portrait, every page after it landscape: the tables go on from page to page.
// (The writer states A4 in whole points.)
TEST_F(ParkingReportTest, ManySpacesFlowOverLandscapePages)
{
    QStringList tags;
    for (int i = 1; i <= 90; ++i) {
        // Padded to three digits, 7 giving "S007", so all tags have the same length and none is
        // the beginning of another.
        const QString id = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        input.spaces.append(reportSpace(id));
        // Every second space is assigned, so filled and empty rows alternate across the page
        // breaks.
        if (i % 2 == 0)
            input.assignments.append(reportAssignment(id, {{"vehicle_model", "Model " + id}}));
        tags.append("P " + id);
    }
    const QString path = write(QStringLiteral("many.pdf"));
    const QStringList sizes = pdf_text::pageSizes(path);
    // Stops here on too few pages, before `first()` and the loop below rely on the list.
    ASSERT_GE(sizes.size(), 4);
    EXPECT_EQ(sizes.first().toStdString(), "595 x 842");
    for (qsizetype i = 1; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i].toStdString(), "842 x 595") << "page " << i + 1;

    QString tables;
    for (qsizetype p = 2; p <= sizes.size(); ++p)
        tables += pdf_text::text(path, int(p));
    // Each tag twice in order: once per table.
    qsizetype at = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& tag : tags) {
            // The search goes on from the previous hit and is never reset, so it proves the order
            // as well as the presence. In the second pass "P S001" has to come after the first
            // table's "P S090", which only the second table can satisfy.
            at = tables.indexOf(tag + u'\n', at);
            ASSERT_GE(at, 0) << tag.toStdString() << " in table " << pass + 1;
        }
        if (pass == 0) {
            // The second table's heading has to follow the first table's last row. A heading that
            // is not found gives -1 and fails as well.
            EXPECT_GT(tables.indexOf(QStringLiteral("Vehicle document status"), at), at);
        }
    }
    EXPECT_TRUE(pdf_text::text(path, int(sizes.size())).contains(QStringLiteral("garage identification")));
}

// A drawing that cannot be decoded fails the report with the reason, rather than printing without it.
TEST_F(ParkingReportTest, ADrawingThatIsNoPictureFailsTheReport)
{
    input.planBytes = QByteArrayLiteral("not a picture");
    // A valid ratio, so that the undecodable bytes are the only thing wrong with the plan.
    input.planAspectRatio = 1.5;
    try {
        ParkingReportPdf::write(input, AppStrings(QLocale(QLocale::English)));
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test through the framework.
        ADD_FAILURE() << "the report was built";
    } catch (const AppError& error) {
        // Only the fixed beginning is compared; the reason after the colon may vary.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The picture could not be read: ")))
            << error.message().toStdString();
    }
}
