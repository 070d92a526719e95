/*
 * Builds service request PDFs from a sample work order and reads them back with external tools,
 * checking text, document properties, images and single pixels. The fixture's build stores the
 * property settings first and then runs the PDF task, since the service is handed only the order.
 * layoutText and infoField turn the file into text for comparison, and rendered pages show where
 * the footer band stands. Formatting helpers of the service, such as dates, durations and tag
 * colours, are also called directly.
 */
#include "core/services/work_order_pdf_service.h"

#include "core/saas/saas_test_support.h"
#include "core/services/property_settings_service.h"
#include "support/local_zone.h"
#include "support/pdf_text.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Has no zone given, so it is a local wall-clock time, printed as 3/7/2026 09:05.
const QDateTime Submitted(QDate(2026, 3, 7), QTime(9, 5));

// A complete apartment request; the tests copy it and clear or change single fields. The id
// differs from the request number so that a test can tell which of the two was printed.
WorkOrder request()
{
    WorkOrder w;
    w.id = QStringLiteral("1772874300000000");
    w.requestNumber = QStringLiteral("SR-000042");
    w.apartmentNumber = QStringLiteral("4B");
    w.title = QStringLiteral("Kitchen sink clogged");
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Sink Clogged");
    w.description = QStringLiteral("Water drains slowly.");
    w.priority = QStringLiteral("High");
    w.status = QStringLiteral("Open");
    w.residentName = QStringLiteral("Ana Ruiz");
    w.residentPhone = QStringLiteral("555-0100");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.assignedTo = QStringLiteral("Marta Gil");
    w.vendor = QStringLiteral("Acme Plumbing");
    w.cost = 125.5;
    w.createdAt = Submitted;
    return w;
}

// A real picture encoded in memory, in the base64 form in which the settings hold a logo. The
// buffer writes straight into bytes, so they are complete once save() returns.
QString pngBase64()
{
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The page as pdftotext lays it out (a label and its value on one line), blanks collapsed,
// empty lines dropped.
QStringList layoutLines(const QString& path, int page = 0)
{
    // Page 0 stands for the whole document; any other number is passed as both first and last
    // page, which limits the output to that page.
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    // The closing "-" makes pdftotext write to standard output, where it can be read without a
    // second file.
    arguments << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // Output is read only after the tool has ended, with a limit of one minute; reading earlier
    // could yield part of the text.
    process.waitForFinished(60000);
    QStringList out;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Column gaps in the layout vary in width, so runs of blanks become one. That is why
        // expectations can say "Cost $125.50" with a single space.
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out.append(simple);
    }
    return out;
}

QString layoutText(const QString& path, int page = 0)
{
    return layoutLines(path, page).join(QLatin1Char('\n'));
}

// The colon is part of the match, so a field whose name merely begins alike is not taken. A field
// that is absent gives an empty string.
QString infoField(const QString& path, const QString& field)
{
    for (const QString& line : pdf_text::info(path).split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// Chicago is at UTC-6 on 7 March 2026, the day before its clocks go forward, so 15:05 UTC prints
// as 09:05.
struct WorkOrderPdfTest : SaasFixture {
    LocalZone zone{"America/Chicago"};

    // Saving comes first because buildPdf reads the stored settings. Each call saves a full set,
    // the defaults included, so nothing from an earlier build in the same test remains. The result
    // is the path of the kept file.
    QString build(const WorkOrder& order, const PropertySettings& settings = {},
                  const QString& name = QStringLiteral("service_request.pdf"))
    {
        runTask(PropertySettingsService().save(settings));
        return pdf_text::keep(runTask(WorkOrderPdfService::buildPdf(order)), name);
    }
    // All contact fields are filled; tests clear the ones they want missing.
    static PropertySettings company()
    {
        PropertySettings s;
        s.companyName = QStringLiteral("Harbor Living");
        s.buildingName = QStringLiteral("Tower One");
        s.address = QStringLiteral("12 Pier Road");
        s.phone = QStringLiteral("555-0199");
        s.email = QStringLiteral("desk@harbor.test");
        s.website = QStringLiteral("harbor.test");
        return s;
    }
};

} // namespace

// Most expected texts hold a label with its value, or neighbouring tags, and so also check that
// they stand on the same line. A date not yet set prints as "-".
TEST_F(WorkOrderPdfTest, OnePageWithLetterheadDetailsBandAndFooter)
{
    const QString path = build(request(), company());
    EXPECT_EQ(pdf_text::pageCount(path), 1);
    const QString all = layoutText(path);
    for (const char* expected : {"Harbor Living",
                                 "Tower One",
                                 "12 Pier Road",
                                 "555-0199 | desk@harbor.test | harbor.test",
                                 "SERVICE REQUEST",
                                 "SR-000042",
                                 "Kitchen sink clogged",
                                 "Apartment 4B High Open",
                                 "Resident / Requester",
                                 "Name Ana Ruiz",
                                 "Phone 555-0100",
                                 "Email ana@example.com",
                                 "Request Details",
                                 "Location Apartment 4B",
                                 "Category Plumbing",
                                 "Request Type Sink Clogged",
                                 "Description Water drains slowly.",
                                 "Assigned To Marta Gil",
                                 "Vendor Acme Plumbing",
                                 "Cost $125.50",
                                 "Submitted 3/7/2026 09:05",
                                 "Completed -",
                                 "Time to Complete -",
                                 "Generated by Vantorel",
                                 "Page 1"}) {
        // On a miss the whole extracted text is printed, since a moved line break is as likely a
        // cause as a missing value.
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
    }
    EXPECT_EQ(infoField(path, QStringLiteral("Title")), QStringLiteral("Service Request SR-000042"));
    EXPECT_EQ(infoField(path, QStringLiteral("Author")), QStringLiteral("Harbor Living"));
    EXPECT_EQ(infoField(path, QStringLiteral("Subject")), QStringLiteral("Service Request / Work Order"));
    EXPECT_TRUE(infoField(path, QStringLiteral("Page size")).startsWith(QStringLiteral("612 x 792 pts")));

    // The band stands at the foot of the page, above the footer line.
    const QStringList pages = pdf_text::renderPages(path, QStringLiteral("sr_page"), 72);
    // Rendered at 72 dots per inch, one pixel is one point, so a Letter page is 792 pixels high
    // and positions can be compared with the layout's own measures.
    ASSERT_EQ(pages.size(), 1);
    const QImage page(pages.first());
    ASSERT_EQ(page.height(), 792);
    int bandTop = -1;
    // Climbs from 38 points above the page's lower edge at one column, and stops at the first
    // band-grey row whose upper neighbour has another colour, which is the band's top edge.
    for (int y = 792 - 38; y > 600 && bandTop < 0; --y) {
        if (page.pixelColor(300, y) == QColor(0xF5, 0xF5, 0xF5) &&
            page.pixelColor(300, y - 1) != QColor(0xF5, 0xF5, 0xF5))
            bandTop = y;
    }
    // The edge must be below y = 709, so the band is less than 45 points high above the footer. If
    // no band was found, bandTop is still -1 and this fails.
    EXPECT_GT(bandTop, 792 - 38 - 45);
}

// Without a request number the id takes its place, on the page as well as in the title property. A
// missing company name gives "Property" in the letterhead, and the letters VTL stand where a logo
// would be.
TEST_F(WorkOrderPdfTest, FallbacksWithoutNumberNamesOrContacts)
{
    WorkOrder w = request();
    w.requestNumber.clear();
    PropertySettings empty;
    // Cleared explicitly, so the test does not depend on what a default-made settings object
    // holds.
    empty.companyName.clear();
    const QString path = build(w, empty);
    const QString all = layoutText(path);
    EXPECT_TRUE(all.contains(QStringLiteral("1772874300000000"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Property")));
    EXPECT_TRUE(all.contains(QStringLiteral("VTL")));
    // This order has an apartment and no common area, so a contact line would be the only source
    // of a bar.
    EXPECT_FALSE(all.contains(QLatin1Char('|'))) << "no contact line";
    EXPECT_EQ(infoField(path, QStringLiteral("Title")), QStringLiteral("Service Request 1772874300000000"));
    EXPECT_EQ(infoField(path, QStringLiteral("Author")), QStringLiteral("Vantorel"));
    // Letterhead, band and footer.
    EXPECT_EQ(all.count(QStringLiteral("Vantorel")), 3) << all.toStdString();
    EXPECT_EQ(WorkOrderPdfService::numberText(w), QStringLiteral("1772874300000000"));
}

// Values are trimmed and blank ones skipped before joining, so a bar appears only between two real
// values. The email of three spaces leaves no trace, and with nothing set the line is empty.
TEST_F(WorkOrderPdfTest, ContactLineHoldsOnlyWhatIsSet)
{
    PropertySettings s = company();
    s.phone.clear();
    s.email = QStringLiteral("   ");
    EXPECT_EQ(WorkOrderPdfService::contactLine(s), QStringLiteral("harbor.test"));
    s.phone = QStringLiteral(" 555-0199 ");
    // The joined text has two blanks on each side of the bar; on the page the other tests see one,
    // because layoutLines collapses them.
    EXPECT_EQ(WorkOrderPdfService::contactLine(s), QStringLiteral("555-0199  |  harbor.test"));
    EXPECT_EQ(WorkOrderPdfService::contactLine(PropertySettings{}), QString());

    PropertySettings websiteOnly;
    websiteOnly.website = QStringLiteral("harbor.test");
    const QString all = layoutText(build(request(), websiteOnly));
    EXPECT_TRUE(all.contains(QStringLiteral("harbor.test")));
    EXPECT_FALSE(all.contains(QLatin1Char('|')));
}

// The location type decides the layout: a common area request prints no resident block, although
// the order still holds Ana Ruiz's name, phone and email.
TEST_F(WorkOrderPdfTest, CommonAreaAndApartmentLocations)
{
    WorkOrder area = request();
    area.requestLocationType = QStringLiteral("Common Area");
    area.apartmentNumber.clear();
    area.commonArea.clear();
    const QStringList areaLines = layoutLines(build(area));
    const QString all = areaLines.join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("Resident / Requester")));
    EXPECT_FALSE(all.contains(QStringLiteral("Ana Ruiz")));
    // The tag reads "Common Area" alone; the row keeps its separator.
    EXPECT_TRUE(all.contains(QStringLiteral("Common Area High Open"))) << all.toStdString();
    // contains() on a list needs a whole line to be equal, so this proves that nothing follows the
    // bar. Searching the joined text would also accept a line with an area name after it.
    EXPECT_TRUE(areaLines.contains(QStringLiteral("Location Common Area |"))) << all.toStdString();

    WorkOrder lobby = area;
    lobby.commonArea = QStringLiteral("Lobby");
    const QString lobbyText = layoutText(build(lobby));
    EXPECT_TRUE(lobbyText.contains(QStringLiteral("Common Area | Lobby High Open")))
        << lobbyText.toStdString();
    EXPECT_TRUE(lobbyText.contains(QStringLiteral("Location Common Area | Lobby")));

    // With no apartment the tag says "Not assigned" while the details row prints only the word
    // "Apartment". The second check again compares a whole line.
    WorkOrder unplaced = request();
    unplaced.apartmentNumber.clear();
    const QStringList text = layoutLines(build(unplaced));
    EXPECT_TRUE(text.join('\n').contains(QStringLiteral("Apartment Not assigned High Open")));
    EXPECT_TRUE(text.contains(QStringLiteral("Location Apartment"))) << text.join('\n').toStdString();
}

TEST_F(WorkOrderPdfTest, CostCompletionAndTimes)
{
    // Zero and negative costs both count as no cost and print "-" rather than an amount.
    for (const double cost : {0.0, -5.0}) {
        WorkOrder w = request();
        w.cost = cost;
        w.status = QStringLiteral("Completed");
        // Fifty-nine seconds stay within the same minute, so the completion prints the same 09:05
        // and the duration is 0m, not "-": the request is completed.
        w.completedAt = w.createdAt.addSecs(59);
        const QString all = layoutText(build(w));
        EXPECT_TRUE(all.contains(QStringLiteral("Cost -"))) << cost;
        EXPECT_TRUE(all.contains(QStringLiteral("Time to Complete 0m"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Completed 3/7/2026 09:05"))) << all.toStdString();
    }
    // Month, day and hour differ in padding: month and day are written without a leading zero, the
    // time always with two digits.
    EXPECT_EQ(WorkOrderPdfService::dateTimeText(QDateTime(QDate(2026, 3, 7), QTime(9, 5))),
              QStringLiteral("3/7/2026 09:05"));
    EXPECT_EQ(WorkOrderPdfService::dateTimeText(QDateTime(QDate(2026, 11, 23), QTime(17, 40))),
              QStringLiteral("11/23/2026 17:40"));
    // An instant from the cloud prints in the computer's zone (Chicago, six hours behind).
    EXPECT_EQ(WorkOrderPdfService::dateTimeText(QDateTime(QDate(2026, 3, 7), QTime(15, 5), Qt::UTC)),
              QStringLiteral("3/7/2026 09:05"));
    // Seconds are cut off to whole minutes and a negative span counts as zero. Parts that are zero
    // are left out, so two days read "2d"; 26 hours and 5 minutes split into 1d 2h 5m.
    EXPECT_EQ(WorkOrderPdfService::durationText(59), QStringLiteral("0m"));
    EXPECT_EQ(WorkOrderPdfService::durationText(-3600), QStringLiteral("0m"));
    EXPECT_EQ(WorkOrderPdfService::durationText(90 * 60), QStringLiteral("1h 30m"));
    EXPECT_EQ(WorkOrderPdfService::durationText(2 * 86400), QStringLiteral("2d"));
    EXPECT_EQ(WorkOrderPdfService::durationText(26 * 3600 + 5 * 60), QStringLiteral("1d 2h 5m"));
}

// A logo that can be decoded replaces the VTL letters, and one image is then found in the file.
TEST_F(WorkOrderPdfTest, LogoPrintsOnlyWhenItIsAPicture)
{
    PropertySettings s = company();
    s.logoBase64 = pngBase64();
    const QString withLogo = build(request(), s, QStringLiteral("service_request_logo.pdf"));
    EXPECT_EQ(pdf_text::imageSizes(withLogo).size(), 1);
    EXPECT_FALSE(layoutText(withLogo).contains(QStringLiteral("VTL")));

    // The first text is not base64; the second decodes properly but its bytes are no picture. Both
    // must still give a PDF, with the letters in the logo's place.
    for (const QString& bad : {QStringLiteral("not base64 at all!"),
                               QString::fromLatin1(QByteArray("plain text, no picture").toBase64())}) {
        s.logoBase64 = bad;
        const QString path = build(request(), s);
        EXPECT_TRUE(pdf_text::imageSizes(path).isEmpty()) << bad.toStdString();
        EXPECT_TRUE(layoutText(path).contains(QStringLiteral("VTL"))) << bad.toStdString();
    }
}

// Medium priority and Open status share one orange, so a tag's background cannot always be told
// from the colour alone; tagBackground therefore takes the text as well. Location tags are
// recognised with their blue.
TEST_F(WorkOrderPdfTest, TagColoursAndBackgrounds)
{
    EXPECT_EQ(WorkOrderPdfService::priorityColor(QStringLiteral("Emergency")), QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(WorkOrderPdfService::priorityColor(QStringLiteral("High")), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(WorkOrderPdfService::priorityColor(QStringLiteral("Low")), QColor(0x7B, 0x1F, 0xA2));
    EXPECT_EQ(WorkOrderPdfService::priorityColor(QStringLiteral("Medium")), QColor(0xF5, 0x7C, 0x00));
    EXPECT_EQ(WorkOrderPdfService::statusColor(QStringLiteral("Completed")), QColor(0x38, 0x8E, 0x3C));
    EXPECT_EQ(WorkOrderPdfService::statusColor(QStringLiteral("In Progress")), QColor(0x19, 0x76, 0xD2));
    EXPECT_EQ(WorkOrderPdfService::statusColor(QStringLiteral("Open")), QColor(0xF5, 0x7C, 0x00));
    // The text rules come first: an orange "Open" and a blue location tag.
    EXPECT_EQ(WorkOrderPdfService::tagBackground(QStringLiteral("Open"), QColor(0xF5, 0x7C, 0x00)),
              QColor(0xFF, 0xF3, 0xE0));
    EXPECT_EQ(WorkOrderPdfService::tagBackground(QStringLiteral("Apartment 4B"), QColor(0x19, 0x76, 0xD2)),
              QColor(0xE3, 0xF2, 0xFD));
    // Emergency, Low and Medium each get a light shade of the colour they are written in.
    EXPECT_EQ(WorkOrderPdfService::tagBackground(QStringLiteral("Emergency"), QColor(0xD3, 0x2F, 0x2F)),
              QColor(0xFF, 0xEB, 0xEE));
    EXPECT_EQ(WorkOrderPdfService::tagBackground(QStringLiteral("Low"), QColor(0x7B, 0x1F, 0xA2)),
              QColor(0xF3, 0xE5, 0xF5));
    EXPECT_EQ(WorkOrderPdfService::tagBackground(QStringLiteral("Medium"), QColor(0xF5, 0x7C, 0x00)),
              QColor(0xFF, 0xF3, 0xE0));
}

// A description longer than a page goes on to a second page under the same letterhead and
// above the same band and footer; every line of it is printed once.
TEST_F(WorkOrderPdfTest, ALongRequestContinuesOnAnotherPage)
{
    // Ninety numbered sentences in one paragraph force the break to fall inside the description
    // and not between two rows.
    WorkOrder w = request();
    QStringList paragraph;
    for (int i = 1; i <= 90; ++i)
        paragraph.append(
            QStringLiteral("Step%1 of the repair history was noted by the night porter.").arg(i));
    w.description = paragraph.join(QLatin1Char(' '));
    const QString path = build(w, company(), QStringLiteral("service_request_long.pdf"));
    // The checks below read page 2 by number, so they make sense only with exactly two pages.
    ASSERT_EQ(pdf_text::pageCount(path), 2);
    const QString all = layoutText(path);
    // The word boundaries keep Step1 from matching inside Step10. A count of 0 would mean a line
    // lost at the page break, and 2 a line repeated on both pages.
    for (int i = 1; i <= 90; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bStep%1\\b").arg(i))), 1) << i;
    // Each page is extracted separately; in the text of the whole document a header missing from
    // one page could be hidden by the other's.
    for (int page = 1; page <= 2; ++page) {
        const QString text = layoutText(path, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Harbor Living"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("SR-000042"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Generated by Vantorel"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page))) << page;
    }
    // The last rows follow the description on the second page.
    EXPECT_TRUE(layoutText(path, 2).contains(QStringLiteral("Time to Complete")));

    // Nothing is drawn over the band: between the body's last line and the band there is only
    // white on both pages.
    const QStringList pages = pdf_text::renderPages(path, QStringLiteral("sr_long"), 72);
    ASSERT_EQ(pages.size(), 2);
    for (const QString& file : pages) {
        const QImage page(file);
        int bandTop = -1;
        // The same climb as in the one-page test, repeated for each page because the band has to
        // stand on both.
        for (int y = 792 - 38; y > 600; --y) {
            if (page.pixelColor(300, y) == QColor(0xF5, 0xF5, 0xF5) &&
                page.pixelColor(300, y - 1) != QColor(0xF5, 0xF5, 0xF5)) {
                bandTop = y;
                break;
            }
        }
        // Without a band the rows checked next would have negative coordinates, so the test stops
        // here.
        ASSERT_GT(bandTop, 0) << file.toStdString();
        // The row just above the band may be blended with its edge.
        for (int y = bandTop - 8; y < bandTop - 2; ++y) {
            // Covers the six rows from 8 to 3 pixels above the band, between margins of 45 pixels
            // on a page 612 wide. One dark pixel means that body text ran down to the band.
            for (int x = 45; x < 567; ++x)
                ASSERT_EQ(page.pixelColor(x, y), QColor(Qt::white))
                    << file.toStdString() << " " << x << "," << y;
        }
    }
}
