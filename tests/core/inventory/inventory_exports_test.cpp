/*
 * Builds the inventory workbook and PDF through the export services and checks the finished bytes.
 * Workbook tests read the result through XlsxReader for the cell values, and as raw XML parts for
 * the styles, sizes and pictures that the reader's rows do not show. PDF tests keep the bytes as a
 * file and read its text, images and document info back from there. Items come from the fixture
 * with their facts filled in, and a test then blanks or changes the ones it is about. Tests that
 * compare the printed date set the fake clock before the build.
 */
#include "core/app_context.h"
#include "core/inventory/inventory_excel_export_service.h"
#include "core/inventory/inventory_export.h"
#include "core/inventory/inventory_pdf_export_service.h"
#include "core/localization/app_locale_controller.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/coro.h"
#include "support/pdf_text.h"
#include "support/test_env.h"
#include "support/test_images.h"
#include "support/test_workbook.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct InventoryExportsTest : ::testing::Test {
    TestEnv env;

    // Fills the text facts and the quantity but adds no photos, so a test that wants a picture
    // sets photos itself. The values differ from each other, so one that lands in the wrong column
    // is noticed.
    InventoryItem full(const QString& id, const QString& name)
    {
        InventoryItem i;
        i.id = id;
        i.name = name;
        i.description = QStringLiteral("Concentrated, for floors");
        i.brand = QStringLiteral("Clorox");
        i.category = QStringLiteral("Disinfectant");
        i.quantity = 12;
        i.unit = QStringLiteral("each");
        i.scannedText = QStringLiteral("0044600012345");
        i.location = QStringLiteral("Basement B2");
        i.status = QStringLiteral("In Stock");
        i.model = QStringLiteral("CX-9");
        i.serialNumber = QStringLiteral("SN-77");
        i.assetTag = QStringLiteral("AT-5");
        i.notes = QStringLiteral("Reorder in March");
        return i;
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(env.dir()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString jpeg(const QString& name, QSize size = QSize(400, 300))
    {
        return test_images::writeFlatJpeg(env.dir(), name, size, QColor(0x33, 0x66, 0x99));
    }
};

// ---- the workbook -----------------------------------------------------------------------------

struct Workbook {
    QByteArray bytes;
    QString sheet() const
    {
        return QString::fromUtf8(test_workbook::part(bytes, "xl/worksheets/sheet1.xml"));
    }
    QString styles() const { return QString::fromUtf8(test_workbook::part(bytes, "xl/styles.xml")); }
    QString drawing() const
    {
        return QString::fromUtf8(test_workbook::part(bytes, "xl/drawings/drawing1.xml"));
    }
    QStringList parts() const { return test_workbook::partNames(bytes); }
    // The cell's opening tag, e.g. <c r="F2" s="2">.
    QString cell(const QString& ref) const
    {
        // The closing quote after the reference keeps A1 from matching A10. A cell that is not in
        // the sheet gives an empty string, so a check that something is absent needs a second one
        // that the cell exists.
        const QRegularExpression tag(QStringLiteral("<c r=\"%1\"[^>]*>").arg(ref));
        return tag.match(sheet()).captured(0);
    }
    // The n-th (from 0) entry of a list part of styles.xml: <xf>s of cellXfs, <font>s of fonts.
    QString styleEntry(const QString& list, const QString& entry, int n) const
    {
        const QString s = styles();
        // The search stays between the list's own tags, since xf entries also occur in
        // cellStyleXfs and a cell's style number counts within cellXfs.
        const qsizetype from = s.indexOf(u'<' + list);
        const qsizetype to = s.indexOf(QStringLiteral("</") + list, from);
        // The character after the name keeps font from matching fonts. A match ends at the first
        // closing tag or self-closed child, so a font whose first child is b comes back only as
        // far as that b element.
        const QRegularExpression one(QStringLiteral("<%1[ >/].*?(</%1>|/>)").arg(entry),
                                     QRegularExpression::DotMatchesEverythingOption);
        auto it = one.globalMatch(s.mid(from, to - from));
        for (int i = 0; it.hasNext(); ++i) {
            const QString m = it.next().captured(0);
            if (i == n)
                return m;
        }
        // There are fewer than n + 1 entries; the empty string then makes a caller's check for
        // some text fail.
        return {};
    }
};

Workbook workbookOf(const QList<InventoryItem>& items)
{
    return {runTask(InventoryExcelExportService::instance().build(items)).readAll()};
}

} // namespace

TEST_F(InventoryExportsTest, TheWorkbookHasTheHeadersWidthsAndBoldCentredWrappedHeaderRow)
{
    const Workbook book = workbookOf({full("INV-1", "Bleach")});
    const std::optional<XlsxSheet> read = XlsxReader::readFirstSheet(book.bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, QStringLiteral("Sheet1"));
    ASSERT_GE(read->rows.size(), 1);
    EXPECT_EQ(read->rows[0], QStringList({"Picture", "Product / Item", "Description", "Brand", "Category",
                                          "Quantity", "Unit", "Barcode", "Location", "Status", "Model",
                                          "Serial Number", "Asset Tag / ID", "Notes"}));

    // Widths as characters: the file adds Excel's 5 pixels of padding to each.
    const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
    // Starts at -1 so that a column no col element covers fails the comparison below.
    QList<double> widths(14, -1);
    for (auto it = col.globalMatch(book.sheet()); it.hasNext();) {
        const auto m = it.next();
        // One col element may cover a range, such as columns 12 and 13, which are both 20 wide.
        // Five pixels at seven to a character make 5/7, so a stored 18.714 comes out as 18.
        for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c)
            widths[c - 1] = m.captured(3).toDouble() - 5.0 / 7.0;
    }
    const QList<double> characters{18, 28, 38, 20, 24, 12, 14, 20, 22, 16, 18, 20, 20, 42};
    for (int c = 0; c < 14; ++c)
        EXPECT_NEAR(widths[c], characters[c], 0.01) << "column " << c + 1;

    const QRegularExpression style(QStringLiteral("s=\"(\\d+)\""));
    const int headerStyle = style.match(book.cell("A1")).captured(1).toInt();
    // Style 0 is the workbook's default, and a missing s attribute also reads as 0, so this fails
    // in both cases.
    ASSERT_GT(headerStyle, 0);
    for (const QString ref : {"B1", "N1"})
        EXPECT_TRUE(book.cell(ref).contains(QStringLiteral("s=\"%1\"").arg(headerStyle)))
            << ref.toStdString();
    // The style number of A1 picks an entry of cellXfs, and the fontId in that entry then picks
    // one of fonts.
    const QString xf = book.styleEntry("cellXfs", "xf", headerStyle);
    EXPECT_TRUE(xf.contains("horizontal=\"center\"")) << xf.toStdString();
    EXPECT_TRUE(xf.contains("vertical=\"center\"")) << xf.toStdString();
    EXPECT_TRUE(xf.contains("wrapText=\"1\"")) << xf.toStdString();
    const int font = QRegularExpression("fontId=\"(\\d+)\"").match(xf).captured(1).toInt();
    EXPECT_TRUE(book.styleEntry("fonts", "font", font).contains("<b/>"));
    // The header row keeps the default height.
    EXPECT_FALSE(QRegularExpression("<row r=\"1\"[^>]*ht=").match(book.sheet()).hasMatch());
}

TEST_F(InventoryExportsTest, AnItemRowIsTextButItsQuantityAndNothingBecomesAFormula)
{
    // Both texts begin with a sign that a spreadsheet takes as the start of a formula when typed:
    // = in the name and + in the notes.
    InventoryItem formula = full("INV-1", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"));
    formula.notes = QStringLiteral("+1-2");
    const Workbook book = workbookOf({formula, full("INV-2", "Mop")});
    const std::optional<XlsxSheet> read = XlsxReader::readFirstSheet(book.bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 3);
    // The first cell is empty because the item has no photos, and the barcode keeps its leading
    // zeros because it is stored as text.
    EXPECT_EQ(read->rows[1], (QStringList{"", formula.name, "Concentrated, for floors", "Clorox",
                                          "Disinfectant", "12", "each", "0044600012345", "Basement B2",
                                          "In Stock", "CX-9", "SN-77", "AT-5", "+1-2"}));
    EXPECT_EQ(read->rows[2][1], QStringLiteral("Mop"));
    EXPECT_FALSE(book.sheet().contains("<f>"));

    // Items start at row 2, under the header. A height of 105 points is 140 pixels at 96 dpi, so a
    // picture 95 pixels high fits; customHeight keeps Excel from refitting the row to its text.
    for (int row : {2, 3}) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("<row r=\"%1\"[^>]*ht=\"105\"[^>]*customHeight=\"1\"").arg(row))
                .match(book.sheet())
                .hasMatch())
            << row;
        // A, the picture, and F, the quantity, are left out. Type s means that the cell holds an
        // index into the shared strings, which a spreadsheet shows as text and does not evaluate.
        for (const QChar column : QStringLiteral("BCDEGHIJKLMN"))
            EXPECT_TRUE(book.cell(column + QString::number(row)).contains("t=\"s\""))
                << column.toLatin1() << row;
    }
    // The quantity: a number shown with two decimals (12.00).
    const QString quantity = book.cell("F2");
    EXPECT_FALSE(quantity.contains("t=")) << quantity.toStdString();
    EXPECT_TRUE(book.sheet().contains(QRegularExpression("<c r=\"F2\"[^>]*><v>12</v></c>")));
    const int style = QRegularExpression("s=\"(\\d+)\"").match(quantity).captured(1).toInt();
    const int format = QRegularExpression("numFmtId=\"(\\d+)\"")
                           .match(book.styleEntry("cellXfs", "xf", style))
                           .captured(1)
                           .toInt();
    // The format may be declared in the file or be the built-in number format 2, which is also
    // 0.00 and needs no numFmt element.
    EXPECT_TRUE(
        book.styles().contains(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"0.00\"/>").arg(format)) ||
        format == 2)
        << book.styles().toStdString();
}

// The picture box is fixed: two photos of quite different shape and resolution, 4 to 3 and 20 to
// 1, must both be placed at the same size, so neither the aspect ratio nor the dpi may enter into
// it.
TEST_F(InventoryExportsTest, ThePictureIsTheFirstNonEmptyPhotoAt130By95PixelsInTheRowsFirstCell)
{
    struct Case {
        const char* what;
        QSize size;
        int dotsPerMeter; // 0: the writer's default
        const char* format;
    };
    const QList<Case> cases{{"a 96 dpi JPEG", {400, 300}, 0, "JPG"},
                            {"a wide 300 dpi PNG", {1000, 50}, 11811, "PNG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image = test_images::flat(c.size, Qt::darkGreen);
        if (c.dotsPerMeter) {
            image.setDotsPerMeterX(c.dotsPerMeter);
            image.setDotsPerMeterY(c.dotsPerMeter);
        }
        const QString photo =
            QDir(env.dir()).filePath(QStringLiteral("photo.") + QString(c.format).toLower());
        ASSERT_TRUE(image.save(photo, c.format));
        InventoryItem first = full("INV-1", "No picture here");
        InventoryItem second = full("INV-2", "Pictured");
        // The empty file and the missing path come first, so the export has to pass over both to
        // reach the real photo.
        second.photos = {file("empty.jpg", {}), QDir(env.dir()).filePath("missing.jpg"), photo};
        const Workbook book = workbookOf({first, second});

        const QString drawing = book.drawing();
        ASSERT_FALSE(drawing.isEmpty()) << book.parts().join(", ").toStdString();
        EXPECT_EQ(drawing.count("<xdr:pic>"), 1);
        // Drawing anchors count from 0, so row 2 is the sheet's third row: the header, the first
        // item, then the pictured one.
        EXPECT_TRUE(drawing.contains("<xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff>"
                                     "<xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"))
            << drawing.toStdString();
        // Sizes are in EMU, 9525 to a pixel at 96 dpi: 130 x 9525 = 1238250 and 95 x 9525 =
        // 904875.
        EXPECT_TRUE(drawing.contains("<a:ext cx=\"1238250\" cy=\"904875\"/>")) << drawing.toStdString();
        EXPECT_TRUE(drawing.contains("noChangeAspect=\"1\""));
        // The picture is the photo's own file.
        QFile original(photo);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Comparing whole files shows that the photo was embedded as it is, without being decoded
        // and compressed again.
        const QByteArray bytes = original.readAll();
        bool found = false;
        for (const QString& name : book.parts())
            found = found || (name.startsWith("xl/media/") && test_workbook::part(book.bytes, name) == bytes);
        EXPECT_TRUE(found) << book.parts().join(", ").toStdString();
        QFile::remove(photo);
    }
}

TEST_F(InventoryExportsTest, RowsSharingAPhotoEachShowItAtItsSizeFromOneCopyOfIt)
{
    const QString shared = jpeg("shared.jpg");
    const QString own = jpeg("own.jpg", QSize(300, 400));
    QList<InventoryItem> items;
    // Bleach, Wax and Soap use the same photo with Mop's in between, so sharing has to work across
    // rows that are not neighbours.
    for (const auto& [name, photo] : {std::pair{"Bleach", shared}, std::pair{"Mop", own},
                                      std::pair{"Wax", shared}, std::pair{"Soap", shared}}) {
        InventoryItem item = full(QStringLiteral("INV-") + name, name);
        item.photos = {photo};
        items.append(item);
    }
    const Workbook book = workbookOf(items);
    const QString drawing = book.drawing();
    EXPECT_EQ(drawing.count("<xdr:pic>"), 4);
    EXPECT_EQ(drawing.count("<a:ext cx=\"1238250\" cy=\"904875\"/>"), 4) << drawing.toStdString();
    int row = 1;
    for (const char* name : {"Bleach", "Mop", "Wax", "Soap"}) {
        EXPECT_TRUE(drawing.contains(
            QStringLiteral("<xdr:row>%1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>").arg(row++)));
        EXPECT_TRUE(drawing.contains(QStringLiteral("descr=\"%1\"").arg(QLatin1String(name)))) << name;
    }
    // One media part per photo, each the photo's own bytes.
    QStringList media;
    for (const QString& part : book.parts()) {
        if (part.startsWith("xl/media/"))
            media.append(QString::fromLatin1(test_workbook::part(book.bytes, part).toBase64()));
    }
    // Sorted because neither the order nor the numbering of the media parts matters, and base64
    // makes a mismatch printable. Four rows with two photos must give two parts; a further copy
    // would make the lists differ in length.
    media.sort();
    QStringList photos;
    for (const QString& path : {shared, own}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        photos.append(QString::fromLatin1(f.readAll().toBase64()));
    }
    photos.sort();
    EXPECT_EQ(media, photos);
    // The user's photos are left as they were.
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_TRUE(QFile::exists(own));
}

// Three kinds of unusable photo are covered: a local path with no file, a storage address that is
// no local path, and a WebP file, whose bytes here are no more than the start of a header.
TEST_F(InventoryExportsTest, PhotosThatAreNoUsableFilesSaySeePictureWithoutAPicture)
{
    InventoryItem missing = full("INV-1", "Missing");
    missing.photos = {QDir(env.dir()).filePath("gone.jpg"),
                      QStringLiteral("org-storage://inspection-media/org/inventory/INV-1/a.jpg")};
    InventoryItem webp = full("INV-2", "WebP");
    webp.photos = {file("p.webp", "RIFF....WEBPVP8 ")};
    InventoryItem none = full("INV-3", "None");
    const Workbook book = workbookOf({missing, webp, none});
    const std::optional<XlsxSheet> read = XlsxReader::readFirstSheet(book.bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows[1][0], QStringLiteral("See picture"));
    EXPECT_EQ(read->rows[2][0], QStringLiteral("See picture"));
    // Having no photos at all is a different case: the cell stays empty, while an item whose
    // photos cannot be shown gets the words.
    EXPECT_EQ(read->rows[3][0], QString());
    for (const QString& name : book.parts())
        EXPECT_FALSE(name.contains("drawing") || name.startsWith("xl/media/")) << name.toStdString();
}

TEST_F(InventoryExportsTest, AnEmptyListGivesTheHeaderRowOnly)
{
    const Workbook book = workbookOf({});
    const std::optional<XlsxSheet> read = XlsxReader::readFirstSheet(book.bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 1);
    EXPECT_EQ(read->rows[0].size(), 14);
}

// ---- the PDF ------------------------------------------------------------------------------------

namespace {

struct InventoryPdf {
    QString path;
    explicit InventoryPdf(const QByteArray& bytes)
        : path(pdf_text::keep(bytes, QStringLiteral("inventory.pdf")))
    {
    }
    QString text(int page = 0) const { return pdf_text::text(path, page); }
    QString layout(int page = 0) const { return pdf_text::layoutText(path, page); }
    int pages() const { return pdf_text::pageCount(path); }
};

} // namespace

TEST_F(InventoryExportsTest, AnEmptyPdfHasTheHeaderWithZeroItemsAboveTheEmptyBox)
{
    env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    const InventoryPdf pdf(
        runTask(InventoryPdfExportService::instance().build({}, InventoryItem::CleaningSupplies)));
    ASSERT_EQ(pdf.pages(), 1);
    const QStringList lines = pdf.layout().split(u'\n', Qt::SkipEmptyParts);
    QStringList trimmed;
    for (const QString& line : lines)
        trimmed.append(line.trimmed());
    // The lines are checked by their place after the brand, so an unexpected line in between
    // fails. value() gives an empty string past the end, so a short page fails the comparison
    // without an index error.
    const qsizetype brand = trimmed.indexOf("VANTOREL");
    ASSERT_GE(brand, 0) << pdf.layout().toStdString();
    EXPECT_EQ(trimmed.value(brand + 1), QStringLiteral("CLEANING SUPPLIES"));
    // Month and day are printed without leading zeros, hour and minute with them: 7 March 2026 at
    // 9:05 becomes 3/7/2026 09:05.
    EXPECT_EQ(trimmed.value(brand + 2), QStringLiteral("Inventory report | 3/7/2026 09:05 | 0 items"));
    EXPECT_EQ(trimmed.value(brand + 3), QStringLiteral("No inventory items."));
    EXPECT_TRUE(trimmed.contains("Page 1"));
    const QString info = pdf_text::info(pdf.path);
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Cleaning Supplies Inventory\\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Vantorel\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Inventory report\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts \\(letter\\)\\n")))
        << info.toStdString();
}

TEST_F(InventoryExportsTest, ACardShowsItsFactsLeavingBlankOnesOutButNotTheQuantity)
{
    // Facts are blanked in both ways, by spaces and by clearing, since either one must drop the
    // label together with the value.
    InventoryItem unnamed = full("INV-1", QString());
    unnamed.brand = QStringLiteral("  ");
    unnamed.model.clear();
    unnamed.serialNumber = QStringLiteral(" ");
    unnamed.description = QStringLiteral("   ");
    unnamed.notes.clear();
    const InventoryPdf one(
        runTask(InventoryPdfExportService::instance().build({unnamed}, InventoryItem::MaintenanceTools)));
    const QString text = one.layout();
    EXPECT_TRUE(text.contains("MAINTENANCE TOOLS & EQUIPMENT")) << text.toStdString();
    // The line end right after item rules out the plural form.
    EXPECT_TRUE(text.contains(QRegularExpression("\\| 1 item\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains("Unnamed item"));
    EXPECT_TRUE(text.contains("Quantity: 12 each"));
    EXPECT_TRUE(text.contains("Category: Disinfectant"));
    EXPECT_TRUE(text.contains("Asset Tag / ID: AT-5"));
    EXPECT_TRUE(text.contains("No picture"));
    for (const char* left : {"Brand:", "Model:", "Serial Number:", "Notes:", "Concentrated"})
        EXPECT_FALSE(text.contains(left)) << left;

    InventoryItem fraction = full("INV-2", "Wax");
    fraction.quantity = 2.5;
    fraction.unit = QStringLiteral("gal");
    InventoryItem zero = full("INV-3", "Gloves");
    zero.quantity = 0;
    // A fraction is shown with two decimals, while 0 is a value and not a blank, so its line
    // stays.
    const InventoryPdf two(runTask(
        InventoryPdfExportService::instance().build({fraction, zero}, InventoryItem::CleaningSupplies)));
    const QString both = two.layout();
    EXPECT_TRUE(both.contains("Quantity: 2.50 gal")) << both.toStdString();
    EXPECT_TRUE(both.contains("Quantity: 0 each"));
    EXPECT_TRUE(both.contains("Notes: Reorder in March"));
    EXPECT_TRUE(both.contains("Concentrated, for floors"));
    EXPECT_TRUE(both.contains(QRegularExpression("\\| 2 items\\n")));
}

// A value of several lines (a scanned label's text) keeps its lines: none runs into the next fact.
TEST_F(InventoryExportsTest, AFactOfSeveralLinesKeepsItsLinesApartFromTheNextFact)
{
    InventoryItem drill = full("INV-1", "Drill");
    drill.scannedText = QStringLiteral("TORVEX TX771 DRILL\n18V BRUSHLESS");
    // With location and status gone, the model is the next fact shown after the barcode, which
    // puts the two texts that could run together side by side.
    drill.location.clear();
    drill.status.clear();
    const InventoryPdf pdf(
        runTask(InventoryPdfExportService::instance().build({drill}, InventoryItem::MaintenanceTools)));
    QStringList lines;
    // Layout text may hold runs of spaces that keep words in their columns; simplified() folds
    // them so that pieces can be searched as plain words.
    for (const QString& line : pdf.layout().split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.simplified());
    const QString text = lines.join(u'\n');
    EXPECT_FALSE(text.contains("DRILLModel")) << text.toStdString();
    EXPECT_FALSE(text.contains("DRILL18V")) << text.toStdString();
    // Gives the index of the first line holding the piece, or -1. The cast gives both returns the
    // same type, which a lambda without a declared return type needs.
    const auto lineWith = [&](const QString& piece) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(piece))
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype first = lineWith("Barcode: TORVEX TX771 DRILL");
    ASSERT_GE(first, 0) << text.toStdString();
    EXPECT_TRUE(lines[first].endsWith("TORVEX TX771 DRILL")) << text.toStdString();
    EXPECT_EQ(lineWith("18V BRUSHLESS"), first + 1) << text.toStdString();
    EXPECT_GT(lineWith("Model: CX-9"), first + 1) << text.toStdString();
}

TEST_F(InventoryExportsTest, ThePdfPicturesTheFirstNonEmptyPhotoAtItsPrintedSize)
{
    InventoryItem pictured = full("INV-1", "Pictured");
    pictured.photos = {file("empty.jpg", {}), jpeg("big.jpg", QSize(4000, 3000))};
    InventoryItem missing = full("INV-2", "Missing");
    missing.photos = {QDir(env.dir()).filePath("gone.jpg")};
    InventoryItem broken = full("INV-3", "Broken");
    broken.photos = {file("broken.jpg", "not a picture at all")};
    const InventoryPdf pdf(runTask(InventoryPdfExportService::instance().build(
        {pictured, missing, broken}, InventoryItem::CleaningSupplies)));
    const QStringList images = pdf_text::imageSizes(pdf.path);
    ASSERT_EQ(images.size(), 1) << images.join(", ").toStdString();
    const QStringList size = images[0].split(" x ");
    // 103 points at 200 pixels per inch, not the camera's 4000.
    EXPECT_LE(size[0].toInt(), 290) << images[0].toStdString();
    // 103 / 72 x 200 is about 286 pixels, so the range of 280 to 290 leaves room for rounding.
    EXPECT_GE(size[0].toInt(), 280) << images[0].toStdString();
    EXPECT_EQ(pdf.text().count("No picture"), 2);
}

TEST_F(InventoryExportsTest, ManyItemsFlowOverPagesWithHeaderAndFooterOnEachAndNoCardSplit)
{
    QList<InventoryItem> items;
    for (int i = 1; i <= 40; ++i)
        items.append(full(QStringLiteral("INV-%1").arg(i), QStringLiteral("Item number %1").arg(i)));
    const InventoryPdf pdf(
        runTask(InventoryPdfExportService::instance().build(items, InventoryItem::CleaningSupplies)));
    ASSERT_GE(pdf.pages(), 4);
    int cards = 0;
    for (int page = 1; page <= pdf.pages(); ++page) {
        const QString text = pdf.layout(page);
        EXPECT_TRUE(text.contains("VANTOREL")) << page;
        EXPECT_TRUE(text.contains("| 40 items")) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page))) << page;
        // A card's name and its last line share a page.
        const int names = int(text.count(QRegularExpression("Item number \\d+")));
        // A card cut by a page break would put its name on one page and its notes on the next, and
        // the two counts would differ on both pages.
        EXPECT_EQ(names, text.count("Notes: Reorder in March")) << page;
        // Added up over the pages, so an item lost or repeated at a page break shows in the total.
        cards += names;
    }
    EXPECT_EQ(cards, 40);
}

// With Spanish chosen the document's own words are Spanish; what the item holds prints as stored.
TEST_F(InventoryExportsTest, WithSpanishChosenThePdfSpeaksSpanish)
{
    // The language belongs to the shared context and is not passed to build, so it must be set
    // before the PDFs are made.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    InventoryItem unnamed = full("INV-1", QString());
    const InventoryPdf one(
        runTask(InventoryPdfExportService::instance().build({unnamed}, InventoryItem::MaintenanceTools)));
    const InventoryPdf none(
        runTask(InventoryPdfExportService::instance().build({}, InventoryItem::CleaningSupplies)));
    // Both PDFs are finished by now and keep their words, so English can be restored before the
    // checks.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    // One text serves for both documents: the first gives the words of a card, the second those of
    // an empty list. simplified() turns line breaks into single spaces, so a phrase can be matched
    // across them.
    const QString text = one.layout().simplified() + u' ' + none.layout().simplified();
    const char* spanish[] = {
        "HERRAMIENTAS Y EQUIPOS DE MANTENIMIENTO",
        "Informe de inventario | 3/7/2026 09:05 | 1 artículo",
        "Artículo sin nombre",
        "Categoría: Disinfectant",
        "Cantidad: 12 each",
        "Marca: Clorox",
        "Código de barras: 0044600012345",
        "Ubicación: Basement B2",
        "Estado: In Stock",
        "Modelo: CX-9",
        "Número de serie: SN-77",
        "Etiqueta de activo / ID: AT-5",
        "Notas: Reorder in March",
        "Sin imagen",
        "Página 1",
        "PRODUCTOS DE LIMPIEZA",
        "Informe de inventario | 3/7/2026 09:05 | 0 artículos",
        "No hay artículos en el inventario.",
    };
    for (const char* line : spanish)
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    for (const char* english : {"Inventory report", "Unnamed item", "Quantity:", "Serial Number",
                                "No picture", "Page 1", "No inventory items", "CLEANING SUPPLIES"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(english))) << english;
    const QString info = pdf_text::info(none.path);
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Inventario de Productos de Limpieza\\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Informe de inventario\\n")))
        << info.toStdString();
}

// A card taller than a page (notes of many lines) is drawn smaller on one page: nothing of it lies
// on the footer or below, none of its text is lost, and the cards around it are whole.
TEST_F(InventoryExportsTest, ACardTallerThanAPageIsDrawnAboveTheFooter)
{
    InventoryItem tall = full("INV-2", "Tall card");
    QStringList notes;
    for (int i = 1; i <= 150; ++i)
        notes.append(QStringLiteral("Line %1 of the notes.").arg(i));
    notes.append(QStringLiteral("LastNotesWord"));
    tall.notes = notes.join(u'\n');
    const InventoryPdf pdf(runTask(InventoryPdfExportService::instance().build(
        {full("INV-1", "Before card"), tall, full("INV-3", "After card")}, InventoryItem::CleaningSupplies)));
    // The groups are the top, the bottom and the text of a word. The raw string needs its own
    // delimiter because the pattern contains a closing bracket followed by a quote, which would
    // end a plain one.
    const QRegularExpression word(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    QString all;
    for (int page = 1; page <= pdf.pages(); ++page) {
        all += pdf.text(page);
        double footerTop = 0;
        // Collected first and compared after the loop, since the footer's position is known only
        // once its word has been met.
        QList<std::pair<double, QString>> bottoms;
        for (const auto& m : word.globalMatch(pdf_text::wordBoxes(pdf.path, page))) {
            if (m.captured(3) == QStringLiteral("Page"))
                footerTop = m.captured(1).toDouble();
            else
                bottoms.append({m.captured(2).toDouble(), m.captured(3)});
        }
        // Heights run downwards from the top of a page 792 points high, so the footer must start
        // near the bottom edge. A page without a footer leaves 0 and stops the test here.
        ASSERT_GT(footerTop, 700) << page;
        for (const auto& [bottom, text] : bottoms) {
            // The page number is part of the footer itself. A 2 in the notes on page 2 is skipped
            // with it, but the other words of that line are still compared.
            if (text != QString::number(page)) {
                EXPECT_LT(bottom, footerTop - 2) << "page " << page << ": " << text.toStdString();
            }
        }
    }
    EXPECT_TRUE(all.contains("LastNotesWord"));
    EXPECT_TRUE(all.contains("Line 1 of the notes."));
    EXPECT_TRUE(all.contains("Before card"));
    EXPECT_TRUE(all.contains("After card"));
    // The tall card sits on a page of its own, between the other two.
    EXPECT_EQ(pdf.pages(), 3);
    EXPECT_TRUE(pdf.text(2).contains("LastNotesWord"));
    EXPECT_TRUE(pdf.text(2).contains("Tall card"));
}

TEST(InventoryExportText, QuantitiesAndFileNames)
{
    EXPECT_EQ(InventoryExport::quantityText(3), QStringLiteral("3"));
    EXPECT_EQ(InventoryExport::quantityText(4.0), QStringLiteral("4"));
    EXPECT_EQ(InventoryExport::quantityText(2.5), QStringLiteral("2.50"));
    // 0.125 is exact in binary, so this is a true tie: it has to go up to 0.13, where rounding
    // half to even would give 0.12.
    EXPECT_EQ(InventoryExport::quantityText(0.125), QStringLiteral("0.13"));
    EXPECT_EQ(InventoryExport::fileName(InventoryItem::CleaningSupplies, "xlsx"),
              QStringLiteral("Cleaning_Supplies_Inventory.xlsx"));
    // The ampersand that the PDF heading shows leaves no trace in the file name: a single
    // underscore joins Tools and Equipment.
    EXPECT_EQ(InventoryExport::fileName(InventoryItem::MaintenanceTools, "pdf"),
              QStringLiteral("Maintenance_Tools_Equipment_Inventory.pdf"));
}
