/*
 * Builds inspection reports as real PDF files and checks what can be read back from them: text,
 * page count, document information and embedded images. reportItem makes the JSON of one checklist
 * item, reportRecord puts items and counts into a database-like row for InspectionRecord::fromMap,
 * and the fixture's build runs the PDF service and keeps the result for the pdf_text readers.
 * Company details do not travel in the record; they come from the settings saved before the build.
 * The report number is also checked directly, without a PDF.
 */
#include "core/inspections/inspection_pdf_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_locale_controller.h"
#include "core/store/json_text.h"
#include "support/coro.h"
#include "support/pdf_text.h"
#include "support/report_test.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One checklist item as the store keeps it.
QString reportItem(const QString& section, const QString& name, const QString& status,
                   const QStringList& photos = {}, const QString& description = {},
                   const QString& action = {})
{
    // An empty status is stored as null, which the report shows as "Not completed". An empty
    // section leaves the key out altogether, and the item is then listed under the section OTHER.
    QJsonObject o{{"item", name},
                  {"status", status.isEmpty() ? QJsonValue() : QJsonValue(status)},
                  {"description", description},
                  {"actionRequired", action},
                  {"photos", QJsonArray::fromStringList(photos)}};
    if (!section.isEmpty())
        o.insert(QStringLiteral("section"), section);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The count columns of a row, filled in this order: {40, 30, 7, 3} is 40 items, 30 satisfactory, 7
// defects and 3 not applicable. They are stored apart from the items and need not agree with them.
// Left out, all four are zero.
struct Counts {
    int total = 0;
    int satisfactory = 0;
    int defects = 0;
    int na = 0;
};

// A record read from a row, as the store reads it: the items keep the order written here.
InspectionRecord reportRecord(const QStringList& items, Counts counts = {},
                              const QString& when = "2025-03-07T14:05:00.000Z",
                              const QString& id = "1741356300000000_12B", const QString& apartment = "12B")
{
    // The items object is put together as text because the order of its keys matters: sections
    // print in the order of their first item.
    QString itemsText;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            itemsText += u',';
        // The index is padded to three digits, so item 7 becomes key007 and sorting the keys gives
        // the same order up to 1000 items.
        appendJsonString(itemsText, QStringLiteral("key%1").arg(i, 3, 10, QChar(u'0')));
        itemsText += u':' + items[i];
    }
    // One call to arg with both values replaces %1 and %2 in a single pass. With two chained
    // calls, a "%2" inside an item's text would be replaced as well.
    const QString payload =
        QStringLiteral(
            R"({"version":2,"inspectionType":"Move Out Inspection","items":{%1},"inspectedAtUtc":"%2"})")
            .arg(itemsText, when);
    // The time goes into both the column and the payload, so the two sources agree. The resident
    // name is left empty, which the report prints as a vacant unit.
    return InspectionRecord::fromMap({{"id", id},
                                      {"apartment_number", apartment},
                                      {"resident_name", QString()},
                                      {"inspector", QStringLiteral("Sam Ortiz")},
                                      {"inspected_at", when},
                                      {"total", counts.total},
                                      {"satisfactory", counts.satisfactory},
                                      {"defects", counts.defects},
                                      {"na", counts.na},
                                      {"payload", payload}});
}

struct InspectionPdfTest : ReportTest {
    InspectionPdfTest() : ReportTest(QSize(1600, 1200)) {}

    QString build(const InspectionRecord& r)
    {
        // buildPdf is asynchronous, so runTask drives it to its end first. The returned string is
        // what the pdf_text functions take to find the document.
        return pdf_text::keep(runTask(InspectionPdfService::buildPdf(r)));
    }
};

TEST_F(InspectionPdfTest, WithoutItemsThereAreNoFindingsAndNoRegisterButTheAcknowledgment)
{
    const QString pdf = build(reportRecord({}));
    // An ASSERT, because the checks below describe a report that fits on one page.
    ASSERT_EQ(pdf_text::pageCount(pdf), 1);
    const QString text = pdf_text::text(pdf);
    EXPECT_TRUE(text.contains("PROPERTY INSPECTION REPORT"));
    EXPECT_TRUE(text.contains("INSPECTION SUMMARY"));
    EXPECT_FALSE(text.contains("INSPECTION FINDINGS"));
    EXPECT_FALSE(text.contains("DEFECT REGISTER"));
    EXPECT_FALSE(text.contains("APPENDIX"));
    EXPECT_TRUE(text.contains("ACKNOWLEDGMENT"));
    EXPECT_TRUE(text.contains("Property Manager / Representative"));
    EXPECT_TRUE(text.contains("No defects were recorded during this inspection."));
    // The document is US Letter, with its title and creator.
    const QString info = pdf_text::info(pdf);
    // US Letter is 8.5 x 11 inches, which at 72 points to the inch is 612 x 792. The pattern
    // allows for the padding between label and value.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains("Move Out Inspection - Apartment 12B")) << info.toStdString();
    // The line break at the end of the pattern makes sure that nothing follows the name.
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Korvalinde\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Residential Property Inspection\n")))
        << info.toStdString();
}

TEST_F(InspectionPdfTest, TheStoredCountsWinAndTheRegisterListsExactlyTheDefects)
{
    // Counts that disagree with the items: the boxes and the note show the stored ones.
    const QString pdf =
        build(reportRecord({reportItem("KITCHEN", "Stove", "Defect", {}, "Burner loose", ""),
                            reportItem("KITCHEN", "Sink", "Satisfactory"),
                            reportItem("BATH", "Tub", "defect"), reportItem("BATH", "Fan", "")},
                           {40, 30, 7, 3}));
    // simplified turns line breaks and runs of spaces into single spaces, so a sentence that wraps
    // on the page can still be found whole.
    const QString text = pdf_text::text(pdf).simplified();
    // The record has four items, so 40 can only come from the stored counts. The four boxes are
    // read from left to right as one run of numbers.
    EXPECT_TRUE(text.contains("40 30 7 3")) << text.toStdString();
    EXPECT_TRUE(
        text.contains("7 defects were recorded and should be reviewed in the defect register below."));
    const QString registerPart = text.mid(text.indexOf("DEFECT REGISTER"));
    ASSERT_FALSE(registerPart.isEmpty());
    EXPECT_TRUE(registerPart.contains("KITCHEN | Stove"));
    EXPECT_TRUE(registerPart.contains("Description: Burner loose"));
    // The stove was given an empty action. The register keeps the label and says that nothing was
    // provided, rather than leaving the line out.
    EXPECT_TRUE(registerPart.contains("Action Required: Not provided"));
    // "defect" in lower case is no defect; a missing status reads "Not completed".
    EXPECT_FALSE(registerPart.contains("BATH | Tub"));
    // A status that is not one of the known words is printed just as it was stored.
    EXPECT_TRUE(text.contains("Tub - defect"));
    EXPECT_TRUE(text.contains("Fan - Not completed"));
    // Sections in the order of their first item, banded.
    EXPECT_LT(text.indexOf("KITCHEN Stove - Defect"), text.indexOf("BATH Tub"));
}

TEST_F(InspectionPdfTest, OneDefectIsWrittenWithoutThePluralS)
{
    const QString text =
        pdf_text::text(build(reportRecord({reportItem("KITCHEN", "Stove", "Defect")}, {1, 0, 1, 0})))
            .simplified();
    EXPECT_TRUE(text.contains("1 defect were recorded and should be reviewed in the defect register below."))
        << text.toStdString();
}

// The appendix takes photos in groups of eight, so 17 give 8 + 8 + 1 on three pages. Each item has
// one photo, so captions can be counted in place of pictures.
TEST_F(InspectionPdfTest, SeventeenPhotosMakeAppendixRunsOfEightEightAndOne)
{
    QStringList items;
    for (int i = 0; i < 17; ++i)
        items << reportItem("LIVING ROOM", QStringLiteral("Wall %1").arg(i + 1), "Defect",
                            {photo(QStringLiteral("p%1.jpg").arg(i), QSize(4000, 3000))});
    const QString pdf = build(reportRecord(items, {17, 0, 17, 0}));
    const int pages = pdf_text::pageCount(pdf);
    // At least one main page comes before the three appendix pages. Stopping here also keeps the
    // page numbers worked out below from falling under 2.
    ASSERT_GE(pages, 4);
    // The last three pages are the appendix runs, each opening on a new page.
    int captions[3] = {};
    for (int run = 0; run < 3; ++run) {
        // Pages count from 1. In a report of 6 pages the three runs are read from pages 4, 5 and
        // 6.
        const QString page = pdf_text::text(pdf, pages - 2 + run);
        EXPECT_TRUE(page.contains("INSPECTION PHOTO APPENDIX"));
        captions[run] = int(page.count("LIVING ROOM | Wall"));
        // The acknowledgment closes the report, so it belongs on the last appendix page and not on
        // the other two. The count over the whole document below shows that it is not printed
        // among the main pages either.
        EXPECT_EQ(page.contains("ACKNOWLEDGMENT"), run == 2) << "run " << run;
    }
    EXPECT_EQ(captions[0], 8);
    EXPECT_EQ(captions[1], 8);
    EXPECT_EQ(captions[2], 1);
    EXPECT_EQ(pdf_text::text(pdf).count("ACKNOWLEDGMENT"), 1);
    EXPECT_TRUE(pdf_text::text(pdf).contains("Attached Photos: 1 | See Photo Appendix"));
    // Photos are embedded at the size they print at, not at the camera's 4000 x 3000.
    const QStringList sizes = pdf_text::imageSizes(pdf);
    // One image for each photo: the findings only point to the appendix and embed no second copy.
    ASSERT_EQ(sizes.size(), 17);
    for (const QString& size : sizes) {
        const int width = size.section(u' ', 0, 0).toInt();
        // The upper limit fails if the camera's size is embedded, the lower one if a photo is
        // shrunk so far that it would print badly.
        EXPECT_LE(width, 400) << size.toStdString();
        EXPECT_GE(width, 200) << size.toStdString();
    }
}

TEST_F(InspectionPdfTest, CloudOnlyAndMissingPhotosAreNotCounted)
{
    // The item lists a photo held only in cloud storage, a path with no file behind it and an
    // empty entry. With nothing left to show, the line about attached photos and the appendix both
    // disappear, instead of announcing pictures that the reader cannot find.
    const QString pdf =
        build(reportRecord({reportItem("KITCHEN", "Stove", "Defect",
                                       {"inspection-media://org/1741356300000000_12B/photo_1.jpg",
                                        QDir(env.dir()).filePath("gone.jpg"), ""})}));
    const QString text = pdf_text::text(pdf);
    EXPECT_FALSE(text.contains("Attached Photos"));
    EXPECT_FALSE(text.contains("APPENDIX"));
    EXPECT_TRUE(pdf_text::imageSizes(pdf).isEmpty());
}

// A WebP photo prints; one that cannot be read is named in its place, and the rest of the report
// is still made.
TEST_F(InspectionPdfTest, AnUnreadablePhotoIsNamedInItsPlaceAndAWebPPhotoPrints)
{
    // This file exists, unlike the missing one in the test above, so it counts as an attached
    // photo. It fails only later, when it is decoded.
    const QString broken = QDir(env.dir()).filePath("broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered bytes, so the report reads the full content from disk.
    file.close();
    const QString webp = QDir(env.dir()).filePath("counter.webp");
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x88, 0xcc));
    // Writing WebP needs Qt's image plugin for that format. Without it the test stops here and
    // does not blame the report.
    ASSERT_TRUE(picture.save(webp, "WEBP"));
    const QString pdf = build(reportRecord({reportItem("KITCHEN", "Stove", "Defect", {broken}),
                                            reportItem("KITCHEN", "Counter", "Defect", {webp})}));
    EXPECT_TRUE(
        pdf_text::text(pdf).simplified().contains("The photo broken.jpg is not a picture that can be read"));
    // The one image is the WebP photo; the broken file leaves its message and no picture.
    EXPECT_EQ(pdf_text::imageSizes(pdf).size(), 1);
}

// The settings are saved again between the two builds, and the second report must show the new
// ones, so they are read for each build.
TEST_F(InspectionPdfTest, TheLetterheadFallsBackToVantorelAndShowsOnlyWhatIsSet)
{
    PropertySettings blank;
    blank.companyName.clear();
    saveSettings(blank);
    const QString bare = pdf_text::text(build(reportRecord({})));
    EXPECT_TRUE(bare.contains("VANTOREL"));
    EXPECT_FALSE(bare.contains("www."));

    PropertySettings acme;
    acme.companyName = "Acme Residential";
    acme.buildingName = "North Tower";
    acme.website = "www.acme.example";
    saveSettings(acme);
    const QString full = pdf_text::text(build(reportRecord({})));
    // The company name is printed in capitals, while the building name and website keep the case
    // they were typed in.
    EXPECT_TRUE(full.contains("ACME RESIDENTIAL"));
    EXPECT_TRUE(full.contains("North Tower"));
    EXPECT_TRUE(full.contains("www.acme.example"));
    EXPECT_TRUE(full.contains("MOVE OUT INSPECTION - APARTMENT 12B"));
}

// The number is made of the year, the apartment and the last eight letters or digits of the
// identifier, with other characters dropped. For 1741356300000000_12B the underscore goes first,
// and the end of what is left is 0000012B. A short identifier is not padded: 4B-7 gives 4B7.
// Letter case is kept.
TEST(InspectionReportNumber, KeepsTheLastEightLettersAndDigitsOfTheIdentifier)
{
    const struct {
        const char* id;
        const char* apartment;
        const char* expected;
    } cases[] = {
        {"1741356300000000_12B", "12B", "VTL-2025-12B-0000012B"},
        {"4B-7", "4B", "VTL-2025-4B-4B7"},
        {"ab_cd-ef", "PH2", "VTL-2025-PH2-abcdef"},
        {"12345678", "1", "VTL-2025-1-12345678"},
        {"x_1-2-3-4-5-6-7-8-9", "1", "VTL-2025-1-23456789"},
    };
    for (const auto& c : cases) {
        // No items or counts are needed, because the number depends only on the identifier, the
        // apartment and the time.
        const InspectionRecord r = reportRecord({}, {}, "2025-03-07T14:05:00.000Z", c.id, c.apartment);
        EXPECT_EQ(InspectionPdfService::reportNumber(r), QString::fromLatin1(c.expected)) << c.id;
    }
}

TEST_F(InspectionPdfTest, NewYearsNightIsDatedInEasternTime)
{
    // 02:30 UTC on 1 January is the evening of 31 December in New York.
    const InspectionRecord r = reportRecord({}, {}, "2025-01-01T02:30:00.000Z", "1735698600000000_4B", "4B");
    // The year comes from the Eastern date: 02:30 UTC less five hours is 21:30 on 31 December
    // 2024. A number taken from the UTC date would begin with 2025.
    EXPECT_EQ(InspectionPdfService::reportNumber(r), "VTL-2024-4B-0000004B");
    const QString text = pdf_text::text(build(r));
    // The date and time printed on the page must follow the same Eastern reading as the number, or
    // the report would contradict itself.
    EXPECT_TRUE(text.contains("12/31/2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("9:30 PM EST"));
    EXPECT_TRUE(text.contains("VTL-2024-4B-0000004B"));
}

TEST_F(InspectionPdfTest, PagesAreNumberedAcrossTheMainRunAndTheAppendix)
{
    // Findings for three pages of main run (findings and register), and one appendix page.
    QStringList items;
    // The division by 8 puts items 0 to 7 in SECTION 0 and items 8 to 14 in SECTION 1. Only the
    // first two items have a photo, so the appendix needs a single page.
    for (int i = 0; i < 15; ++i)
        items << reportItem(QStringLiteral("SECTION %1").arg(i / 8), QStringLiteral("Item %1").arg(i),
                            "Defect",
                            i < 2 ? QStringList{photo(QStringLiteral("q%1.jpg").arg(i))} : QStringList{},
                            "Described at some length so that the entry takes room", "Repair");
    // The steps are taken one by one here: content makes the report from the record and the
    // settings passed in, loadPhotos must come next so that the pictures are there, and writePdf
    // then produces the document.
    InspectionReport report =
        InspectionPdfService::content(reportRecord(items, {15, 0, 15, 0}), PropertySettings{});
    report.loadPhotos();
    const QString pdf = pdf_text::keep(InspectionPdfService::writePdf(report));
    ASSERT_EQ(pdf_text::pageCount(pdf), 4);
    // Every page names the full total, so the appendix has to be counted before the first footer
    // is final. Separate numbering would give "of 3" on the main pages.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(pdf_text::text(pdf, n).contains(QStringLiteral("Page %1 of 4").arg(n))) << n;
    // Page 3 still belongs to the main run, which shows that the numbering goes on from 3 to 4
    // where the appendix starts.
    EXPECT_FALSE(pdf_text::text(pdf, 3).contains("INSPECTION PHOTO APPENDIX"));
    EXPECT_TRUE(pdf_text::text(pdf, 4).contains("INSPECTION PHOTO APPENDIX"));
}

// With Spanish chosen the document's own texts and the stored checklist words are Spanish; what the
// inspector typed prints as typed.
TEST_F(InspectionPdfTest, WithSpanishChosenTheReportSpeaksSpanish)
{
    // The language is set before the build, since the report's texts are chosen while it is made.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // The three items cover a defect, a satisfactory item with a photo, and an item with neither
    // section nor status. The last one counts in the total of 3 but in none of the other boxes.
    const QString pdf =
        build(reportRecord({reportItem("KITCHEN", "Stove", "Defect", {}, "Quemador suelto", ""),
                            reportItem("KITCHEN", "Sink", "Satisfactory", {photo(QStringLiteral("s.jpg"))}),
                            reportItem("", "Stove", "")},
                           {3, 1, 1, 0}));
    const QString text = pdf_text::text(pdf).simplified();
    // Checklist words such as KITCHEN and Stove are stored in English and translated for printing.
    // The description was typed in Spanish and must come through unchanged. The expected "Página 1
    // de 2" is one main page plus one appendix page for the single photo.
    const char* spanish[] = {
        "INFORME DE INSPECCIÓN DE LA PROPIEDAD",
        "Evaluación del estado de la unidad residencial",
        "N.º DE INFORME",
        "INFORME VTL-2025-12B-",
        "INSPECCIÓN DE SALIDA - APARTAMENTO 12B",
        "DETALLES DE LA INSPECCIÓN",
        "APARTAMENTO 12B",
        "Vacante",
        "FECHA DE LA INSPECCIÓN",
        "HORA DE LA INSPECCIÓN (ESTE)",
        "RESUMEN DE LA INSPECCIÓN",
        "TOTAL DE ELEMENTOS",
        "SATISFACTORIO",
        "DEFECTOS",
        "Se registró 1 defecto, que debe revisarse en el registro de defectos a continuación.",
        "HALLAZGOS DE LA INSPECCIÓN",
        "COCINA",
        "Estufa - Defecto",
        "Fregadero - Satisfactorio",
        "OTRO",
        "Estufa - Sin completar",
        "Fotos adjuntas: 1 | Vea el anexo de fotos",
        "REGISTRO DE DEFECTOS",
        "COCINA | Estufa",
        "Descripción: Quemador suelto",
        "Acción requerida: No proporcionado",
        "ANEXO DE FOTOS DE LA INSPECCIÓN",
        "COCINA | Fregadero",
        "CONFORMIDAD",
        "Firma del inspector",
        "Administrador de la propiedad / Representante",
        "Este informe documenta las condiciones observadas",
        "Generado por Korvalinde",
        "Página 1 de 2",
    };
    for (const char* expected : spanish)
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // ("Defect" and "Vacant" would be found inside "Defecto" and "Vacante".)
    const char* english[] = {"REPORT",          "Residential",     "KITCHEN",        "Stove",
                             "Satisfactory",    "Not completed",   "Not provided",   "Description",
                             "Action Required", "Attached Photos", "Acknowledgment", "Signature",
                             "Generated by",    "Page ",           "OTHER"};
    for (const char* word : english)
        EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word;
    // The title in the document information is translated too, not just the printed pages.
    EXPECT_TRUE(pdf_text::info(pdf).contains(QString::fromUtf8("Inspección de Salida - Apartamento 12B")));
    // Sets the language back to English. The checks above are EXPECTs, which let the test run on
    // to this line after a failure.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

} // namespace
