/*
 * Builds service request analytics PDFs from hand-made work orders and checks them by reading the
 * finished document back: its text, page count, document properties and, for the bars, the pixels
 * of a rendered page. The fixture fixes the clock and stores property settings before a build,
 * because buildPdf receives only the orders and takes company, address and logo from the saved
 * settings. PdfReader keeps the bytes under a path and queries them from there. The duration,
 * letterhead, logo and colour helpers are also tested directly, without producing a document.
 */
#include "core/work_orders/service_request_analytics_pdf_service.h"

#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"

#include "support/pdf_text.h"
#include "support/test_images.h"

#include <QImage>

namespace {

const QDateTime AnalyticsCreated(QDate(2026, 3, 7), QTime(9, 0));

// Sets just the two ranked fields and the creation time. The rest stays at WorkOrder's defaults,
// so a test that needs a status, cost or completion time sets it on the returned order.
WorkOrder analyticsOrder(const QString& category, const QString& type)
{
    WorkOrder w;
    w.requestCategory = category;
    w.requestType = type;
    w.createdAt = AnalyticsCreated;
    return w;
}

// Identical orders raise one category and one type by the same count, which is how the tests
// choose the ranking and the bar lengths. Zero times gives an empty list.
QList<WorkOrder> repeated(int times, const QString& category, const QString& type)
{
    QList<WorkOrder> orders;
    for (int i = 0; i < times; ++i)
        orders.append(analyticsOrder(category, type));
    return orders;
}

// The 60 by 30 size is part of the contract: the logo test expects exactly these dimensions after
// decoding.
QString chartPhotoBase64()
{
    return test_images::pngBase64(test_images::flat(QSize(60, 30), Qt::darkGreen));
}

// The document read back with poppler's tools.
class PdfReader {
public:
    explicit PdfReader(const QByteArray& pdf) : m_path(pdf_text::keep(pdf, QStringLiteral("analytics.pdf")))
    {
    }
    // The text of one page (1-based), or of the whole document.
    QString text(int page = 0) const { return pdf_text::text(m_path, page); }
    // The colon is part of the match, so a field whose name merely begins with the requested one
    // is passed over. The value is what follows the colon, without outer blanks; a field that is
    // not listed gives an empty string.
    QString info(const QString& field) const
    {
        for (const QString& line : pdf_text::info(m_path).split(QLatin1Char('\n'))) {
            if (line.startsWith(field + QLatin1Char(':')))
                return line.mid(field.size() + 1).trimmed();
        }
        return {};
    }
    int pages() const { return pdf_text::pageCount(m_path); }
    QImage render(int page, int dpi) const { return pdf_text::renderPage(m_path, page, dpi); }

private:
    QString m_path;
};

// Tests call saveSettings before build, since the letterhead is made from what is stored when the
// report is built.
struct AnalyticsPdfTest : SaasFixture {
    void SetUp() override
    {
        // The base set-up comes first because env is used right after it. The fixed date is what
        // makes the printed "Generated 3/7/2026" predictable.
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));
    }
    void saveSettings(const PropertySettings& settings) { runTask(PropertySettingsService().save(settings)); }
    QByteArray build(const QList<WorkOrder>& orders)
    {
        return runTask(ServiceRequestAnalyticsPdfService::buildPdf(orders));
    }
};

// The lengths, in points, of the bars drawn in the bar column, top to bottom.
QList<double> barLengths(const QImage& page, int dpi)
{
    const double px = dpi / 72.0;
    // Repeats the report's column layout in points, so a change of margins or column shares there
    // has to be made here too. It comes to 40 + 496 / 3 + 36, about 241.33 points, or 482.67
    // pixels at 144 dpi.
    const double barLeft = (40 + (532 - 36) * 2.5 / 7.5 + 36) * px;
    // Three pixels in from the edge, so the softened border pixels of a bar are not what gets
    // probed. At 144 dpi this is column 485.
    const int probe = int(barLeft) + 3;
    // The tolerance of 40 per channel accepts slightly blended pixels of the bar colour but
    // refuses pale tints: a red of 0xE3 is 202 away from 0x19.
    const auto blue = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return std::abs(c.red() - 0x19) < 40 && std::abs(c.green() - 0x76) < 40 &&
               std::abs(c.blue() - 0xD2) < 40;
    };
    QList<double> lengths;
    int runRows = 0;
    double longest = 0;
    for (int y = 0; y < page.height(); ++y) {
        if (blue(probe, y)) {
            int x = probe;
            while (x < page.width() && blue(x, y))
                ++x;
            // The longest row counts, so a row shortened at the bar's top or bottom edge does not
            // reduce the result. The length is taken from barLeft, not from the probe, which sits
            // a little to the right of it.
            longest = std::max(longest, x - barLeft);
            ++runRows;
            continue;
        }
        // Bars are 7 points high; the rule under the letterhead is 1.5.
        if (runRows >= int(5 * px))
            lengths.append(longest / px);
        // Both are cleared after rejected runs too, or the rule's rows and width would carry over
        // into the next bar.
        runRows = 0;
        longest = 0;
    }
    return lengths;
}

} // namespace

TEST(AnalyticsPdfDurationTest, DurationTextTable)
{
    struct Case {
        qint64 ms;
        QString text;
    };
    const qint64 minute = 60'000;
    const qint64 hour = 60 * minute;
    const qint64 day = 24 * hour;
    // Parts that are zero are left out, so a day and five minutes reads "1d 5m" with no hours.
    // Seconds are cut, not rounded: the extra 59'999 ms still give 3m. Negative lengths read as
    // zero.
    const QList<Case> cases{
        {0, QStringLiteral("0m")},
        {30'000, QStringLiteral("0m")},
        {45 * minute, QStringLiteral("45m")},
        {2 * hour, QStringLiteral("2h")},
        {day + 5 * minute, QStringLiteral("1d 5m")},
        {3 * day + 4 * hour, QStringLiteral("3d 4h")},
        {day + 2 * hour + 3 * minute + 59'999, QStringLiteral("1d 2h 3m")},
        {-1, QStringLiteral("0m")},
        {-3 * day, QStringLiteral("0m")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceRequestAnalyticsPdfService::durationText(c.ms), c.text) << c.ms;
}

TEST(AnalyticsPdfLetterheadTest, FallbacksForEmptySettings)
{
    struct Case {
        PropertySettings settings;
        QString company;
        QString building;
        QString address;
    };
    // The company name falls back only when it is empty, while an address of blanks becomes empty.
    // In the second case the two-space company name therefore survives, and a real address keeps
    // its outer blanks.
    PropertySettings blank;
    blank.companyName = QString();
    blank.address = QStringLiteral("   ");
    PropertySettings spaces;
    spaces.companyName = QStringLiteral("  ");
    spaces.buildingName = QStringLiteral("Harbor Tower");
    spaces.address = QStringLiteral(" 12 Quay St ");
    const QList<Case> cases{
        {blank, QStringLiteral("Vantorel"), QStringLiteral("Property"), QString()},
        {spaces, QStringLiteral("  "), QStringLiteral("Harbor Tower"), QStringLiteral(" 12 Quay St ")},
    };
    for (const Case& c : cases) {
        const auto head = ServiceRequestAnalyticsPdfService::letterheadFor(c.settings);
        EXPECT_EQ(head.companyLine, c.company);
        EXPECT_EQ(head.buildingLine, c.building);
        EXPECT_EQ(head.addressLine, c.address);
    }
}

TEST(AnalyticsPdfLetterheadTest, ALogoThatIsNoPictureGivesNone)
{
    // The refused inputs fail at different stages: nothing to decode, text that is no base64, and
    // valid base64 whose bytes are no image.
    const QString png = chartPhotoBase64();
    EXPECT_FALSE(ServiceRequestAnalyticsPdfService::logo(QString()));
    EXPECT_FALSE(ServiceRequestAnalyticsPdfService::logo(QStringLiteral("   ")));
    EXPECT_FALSE(ServiceRequestAnalyticsPdfService::logo(QStringLiteral("not base64 at all!")));
    EXPECT_FALSE(
        ServiceRequestAnalyticsPdfService::logo(QString::fromLatin1(QByteArray("plain text").toBase64())));
    // The text is decoded as stored: blanks around it make it no base64.
    EXPECT_FALSE(ServiceRequestAnalyticsPdfService::logo(QLatin1Char(' ') + png));
    // An ASSERT, because the next line dereferences the result and must not run when there is
    // none.
    ASSERT_TRUE(ServiceRequestAnalyticsPdfService::logo(png));
    EXPECT_EQ(ServiceRequestAnalyticsPdfService::logo(png)->size(), QSize(60, 30));
}

TEST(AnalyticsPdfLetterheadTest, MetricColoursFollowTheAccent)
{
    using S = ServiceRequestAnalyticsPdfService;
    EXPECT_EQ(S::metricBackground(QColor(0xF5, 0x7C, 0x00)), QColor(0xFF, 0xF3, 0xE0));
    EXPECT_EQ(S::metricBorder(QColor(0x7B, 0x1F, 0xA2)), QColor(0xE1, 0xBE, 0xE7));
    EXPECT_EQ(S::metricBackground(QColor(0x19, 0x76, 0xD2)), QColor(0xE3, 0xF2, 0xFD));
    // An accent unlike the others in this test must still yield a usable border, here a light
    // blue.
    EXPECT_EQ(S::metricBorder(QColor(0x12, 0x34, 0x56)), QColor(0xBB, 0xDE, 0xFB));
}

TEST_F(AnalyticsPdfTest, AnEmptyListGivesOnePageWithTheEmptyTexts)
{
    const QByteArray bytes = build({});
    const PdfReader pdf(bytes);
    EXPECT_EQ(pdf.pages(), 1);
    const QString text = pdf.text();
    for (const char* expected :
         {"SERVICE REQUEST ANALYTICS REPORT", "Generated 3/7/2026", "TOTAL REQUESTS", "AVG TIME TO COMPLETE",
          "No service request data yet.", "No request type data yet.",
          "No completed service requests have a recorded completion time.", "Generated by Vantorel", "Page 1",
          "ANALYTICS", "VTL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Completion time is calculated")));
    // The count is exact, so a dash added anywhere else in the report breaks this check. One of
    // the two is the cost figure, whose text is a dash when the costs sum to zero.
    EXPECT_EQ(text.count(QStringLiteral("—")), 2);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Service Request Analytics Report"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Service Request Analytics"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Vantorel"));
}

TEST_F(AnalyticsPdfTest, TheLetterheadFallsBackForEmptySettings)
{
    PropertySettings settings;
    settings.companyName = QString();
    settings.buildingName = QString();
    settings.address = QStringLiteral("    ");
    // A stored logo that cannot be decoded must not stop the report; the letters VTL are printed
    // in its place.
    settings.logoBase64 = QStringLiteral("%%% not a logo %%%");
    saveSettings(settings);
    const PdfReader pdf(build({}));
    const QString text = pdf.text();
    // The letterhead's and the footer's.
    EXPECT_EQ(text.count(QStringLiteral("Vantorel")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Property")));
    EXPECT_TRUE(text.contains(QStringLiteral("VTL")));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Vantorel"));
}

TEST_F(AnalyticsPdfTest, TheLetterheadPrintsTheSettingsAndTheLogo)
{
    PropertySettings settings;
    // Parentheses delimit strings in PDF syntax, so this name also checks that they come through
    // intact, both on the page and in the Author property.
    settings.companyName = QStringLiteral("Nordlicht (Estates) & Co");
    settings.buildingName = QStringLiteral("Harbor Tower");
    settings.address = QStringLiteral("12 Quay Street, Portside");
    settings.phone = QStringLiteral("555-0100");
    settings.logoBase64 = chartPhotoBase64();
    saveSettings(settings);
    const QByteArray bytes = build({});
    const PdfReader pdf(bytes);
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Nordlicht (Estates) & Co")));
    EXPECT_TRUE(text.contains(QStringLiteral("Harbor Tower")));
    EXPECT_TRUE(text.contains(QStringLiteral("12 Quay Street, Portside")));
    // No contact line on this letterhead.
    EXPECT_FALSE(text.contains(QStringLiteral("555-0100")));
    EXPECT_FALSE(text.contains(QStringLiteral("VTL")));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Nordlicht (Estates) & Co"));
}

TEST_F(AnalyticsPdfTest, FiguresAndTheCompletionSentence)
{
    QList<WorkOrder> orders = repeated(2, QStringLiteral("Plumbing"), QStringLiteral("Sink Clogged"));
    orders[0].status = QStringLiteral("Completed");
    orders[0].priority = QStringLiteral("Emergency");
    orders[0].cost = 12.5;
    // 26 hours and 3 minutes are 93,780 seconds, printed as 1d 2h 3m. As the only order with a
    // completion time it also fixes the singular "1 completed request".
    orders[0].completedAt = AnalyticsCreated.addSecs(3600 * 26 + 60 * 3);
    // Brings Roof level with Plumbing at two orders each, so only the tie rule decides their
    // order. The empty type here is what prints as the custom request row; the single blank below
    // is a separate name.
    orders.append(analyticsOrder(QStringLiteral("Roof"), QString()));
    orders.append(analyticsOrder(QStringLiteral("Roof"), QStringLiteral(" ")));
    const QByteArray bytes = build(orders);
    const PdfReader pdf(bytes);
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(QStringLiteral("$12.50"))) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Average completion time across 1 completed request: 1d 2h 3m.")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Completion time is calculated from the service request creation")));
    // An outside category is ranked by its count, ties after the catalog's.
    EXPECT_LT(text.indexOf(QStringLiteral("Plumbing")), text.indexOf(QStringLiteral("Roof")));
    EXPECT_TRUE(text.contains(QStringLiteral("Other / Custom Request")));
}

TEST_F(AnalyticsPdfTest, ElevenTypesPrintTenRows)
{
    // Each type occurs once, so all eleven tie and order of appearance decides the cut: Kilo, the
    // last one added, is dropped. The shared category keeps the category table to one row.
    QList<WorkOrder> orders;
    const QStringList types{QStringLiteral("Alpha"),  QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                            QStringLiteral("Delta"),  QStringLiteral("Echo"),  QStringLiteral("Foxtrot"),
                            QStringLiteral("Golf"),   QStringLiteral("Hotel"), QStringLiteral("India"),
                            QStringLiteral("Juliet"), QStringLiteral("Kilo")};
    for (const QString& type : types)
        orders.append(analyticsOrder(QStringLiteral("Windows"), type));
    const QString text = PdfReader(build(orders)).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Juliet")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kilo")));
}

// Counts 6, 3 and 2 draw bars of 240, 120 and 80 points; the category table's one row is full.
TEST_F(AnalyticsPdfTest, BarsAreMeasuredOnTheRenderedPage)
{
    // All eleven orders share one category, so its bar has the full 240 points and comes first.
    // The types scale against the largest count, 6: 3 / 6 gives 120 and 2 / 6 gives 80.
    QList<WorkOrder> orders = repeated(6, QStringLiteral("Floor"), QStringLiteral("Chipped"));
    orders += repeated(3, QStringLiteral("Floor"), QStringLiteral("Buckled"));
    orders += repeated(2, QStringLiteral("Floor"), QStringLiteral("Broken"));
    const int dpi = 144;
    const QList<double> lengths = barLengths(PdfReader(build(orders)).render(1, dpi), dpi);
    // Stops here on a wrong number of bars, since the loop below indexes four entries.
    ASSERT_EQ(lengths.size(), 4) << lengths.size();
    const double expected[] = {240, 240, 120, 80};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(lengths[i], expected[i], 1.0) << i;
    EXPECT_DOUBLE_EQ(ServiceRequestAnalyticsPdfService::barWidth(2, 6), 80);
}

// Rows beyond the first page go on under the same letterhead; no row is cut in two.
TEST_F(AnalyticsPdfTest, ALongReportFlowsOntoPageTwo)
{
    PropertySettings settings;
    settings.companyName = QStringLiteral("Nordlicht Estates");
    saveSettings(settings);
    QList<WorkOrder> orders;
    for (int i = 0; i < 40; ++i)
        orders.append(analyticsOrder(QStringLiteral("Zone %1").arg(i, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("T%1").arg(i % 10)));
    const QByteArray bytes = build(orders);
    const PdfReader pdf(bytes);
    ASSERT_GE(pdf.pages(), 2);
    const QString first = pdf.text(1);
    const QString second = pdf.text(2);
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(second.contains(QStringLiteral("Nordlicht Estates")));
    EXPECT_TRUE(second.contains(QStringLiteral("ANALYTICS")));
    // The report title belongs to the first page only, unlike the letterhead and the page number.
    EXPECT_FALSE(second.contains(QStringLiteral("SERVICE REQUEST ANALYTICS REPORT")));
    // Every category row is printed once, with its name and count on the same page.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("Zone %1").arg(i, 2, 10, QLatin1Char('0'));
        // A sum of 0 would mean a row lost at a page break, 2 a row repeated after it.
        EXPECT_EQ(first.count(name) + second.count(name) + pdf.text(3).count(name), 1) << name.toStdString();
    }
    EXPECT_TRUE(pdf.text().contains(
        QStringLiteral("No completed service requests have a recorded completion time.")));
}

// With Spanish chosen the report's own texts, the categories and the request types are Spanish.
TEST_F(AnalyticsPdfTest, WithSpanishChosenTheReportSpeaksSpanish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // The orders keep their English catalog names; translation happens when the report is printed,
    // not in the data.
    QList<WorkOrder> orders = repeated(2, QStringLiteral("Plumbing"), QStringLiteral("Sink Clogged"));
    WorkOrder done = analyticsOrder(QStringLiteral("Appliances"), QStringLiteral("Stove"));
    done.status = QStringLiteral("Completed");
    done.completedAt = AnalyticsCreated.addSecs(7200);
    orders.append(done);
    const PdfReader pdf(build(orders));
    // Joins wrapped lines with single blanks, so that long sentences can be found whole.
    const QString text = pdf.text().simplified();
    const char* spanish[] = {
        "ANALÍTICA",
        "INFORME DE ANALÍTICA DE SOLICITUDES DE SERVICIO",
        "Generado el 3/7/2026",
        "TOTAL DE SOLICITUDES",
        "ABIERTAS / ACTIVAS",
        "COMPLETADAS",
        "EMERGENCIAS",
        "COSTO REGISTRADO",
        "TIEMPO PROMEDIO DE CIERRE",
        "SOLICITUDES POR CATEGORÍA",
        "Plomería",
        "Electrodomésticos",
        "TIPOS DE SOLICITUD MÁS REPETIDOS",
        "Lavabo tapado",
        "Estufa",
        "TIEMPO DE FINALIZACIÓN",
        "Tiempo promedio de finalización en 1 solicitud completada: 2h.",
        "El tiempo de finalización se calcula desde la fecha y hora de creación",
        "Generado por Vantorel",
        "Página 1",
    };
    for (const char* expected : spanish)
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    for (const char* english : {"ANALYTICS", "REQUEST", "Generated", "Plumbing", "Appliances", "Sink",
                                "Stove", "Average", "Completion", "Page "})
        EXPECT_FALSE(text.contains(QString::fromUtf8(english))) << english;
    EXPECT_EQ(pdf.info(QStringLiteral("Title")),
              QString::fromUtf8("Informe de analítica de solicitudes de servicio"));
    // Puts English back so the choice does not outlast the test. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT there could return before this line.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
