#include "core/front_desk/parcel_receipt_pdf_service.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/local_zone.h"
#include "support/pdf_text.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A 1200 × 400 signature: white, with a black frame along its edges so its drawn box can be
// measured on the rendered page.
QString framedSignature()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1200, 8), Qt::black);
    painter.fillRect(QRect(0, 392, 1200, 8), Qt::black);
    painter.fillRect(QRect(0, 0, 8, 400), Qt::black);
    painter.fillRect(QRect(1192, 0, 8, 400), Qt::black);
    painter.end();
    return test_images::pngBase64(image);
}

QJsonObject receiptMap()
{
    return {{"id", "42"},
            {"package_snapshot", QJsonObject{{"carrier", "UPS"},
                                             {"tracking_number", "1Z999AA10123456784"},
                                             {"apartment", "4B"},
                                             {"resident", "Ann Lee"}}},
            {"recipient_name", "Ann Lee"},
            {"staff_name", "Sam Ortiz"},
            {"signed_at", "2025-01-15T19:05:00Z"},
            {"handed_over_at", "2025-07-04T03:30:00Z"},
            {"consent_text", "I confirm that I received this parcel."},
            {"signature_png", framedSignature()},
            {"signature_sha256", "ab12cd34"},
            {"input_method", "touch"},
            {"pickup_notification", QJsonValue::Null}};
}

// The box of the signature's frame on a rendered page: below the heading's rule, the rows that
// are dark over most of the frame's width are its top and bottom edges.
QRect frameBox(const QImage& page)
{
    QRect box;
    for (int y = 200; y < page.height(); ++y) {
        int dark = 0, left = page.width(), right = -1;
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 100) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (dark > 400)
            box |= QRect(left, y, right - left + 1, 1);
    }
    return box;
}

// The document is drawn in the language of a home of the test's own.
struct ParcelReceiptPdfTest : ::testing::Test {
    TestEnv env;
};

} // namespace

TEST_F(ParcelReceiptPdfTest, OnePageWithEveryLineAndTheSignatureAt450By150Points)
{
    const LocalZone zone("UTC");
    const QString path =
        pdf_text::keep(runTask(ParcelReceiptPdfService::build(ParcelReceipt(receiptMap()))), "receipt.pdf");
    ASSERT_EQ(pdf_text::pageCount(path), 1);
    const QString text = pdf_text::text(path);
    for (const char* line :
         {"Korvalinde - Signed parcel receipt", "Receipt: 42", "Tracking number: 1Z999AA10123456784",
          "Carrier: UPS", "Apartment: 4B", "Resident: Ann Lee", "Recipient: Ann Lee", "Staff: Sam Ortiz",
          "Signed: 1/15/2025 2:05 PM EST", "Handed over: 7/3/2025 11:30 PM EDT", "Capture method: touch",
          "I confirm that I received this parcel.", "Signature SHA-256: ab12cd34",
          "Cloud record saved by Korvalinde. Times shown in New York Eastern Time."})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    // In order.
    EXPECT_LT(text.indexOf("Capture method"), text.indexOf("I confirm"));
    EXPECT_LT(text.indexOf("I confirm"), text.indexOf("Signature SHA-256"));
    EXPECT_EQ(pdf_text::imageSizes(path), QStringList{"1200 x 400"});

    // At 72 dpi a point is a pixel: the frame of the signature is 450 × 150, at the left margin.
    const QStringList pages = pdf_text::renderPages(path, 72);
    ASSERT_EQ(pages.size(), 1);
    const QImage page(pages.first());
    const QRect frame = frameBox(page);
    EXPECT_NEAR(frame.width(), 450, 2);
    EXPECT_NEAR(frame.height(), 150, 2);
    EXPECT_NEAR(frame.left(), 57, 2);
}

TEST_F(ParcelReceiptPdfTest, ALongConsentFlowsOntoASecondPageUnclipped)
{
    QJsonObject map = receiptMap();
    QString consent;
    while (consent.size() < 5000)
        consent += QStringLiteral("I accept the parcel word%1 ").arg(consent.size());
    consent.truncate(5000);
    map.insert("consent_text", consent);
    const QString path =
        pdf_text::keep(ParcelReceiptPdfService::render(ParcelReceipt(map)), "long_receipt.pdf");
    ASSERT_EQ(pdf_text::pageCount(path), 2);
    // Every word of the consent is in the document, none lost at the page break.
    const QString text = pdf_text::text(path).simplified();
    for (const QString& word : consent.split(' ', Qt::SkipEmptyParts))
        ASSERT_TRUE(text.contains(word)) << word.toStdString();
    EXPECT_TRUE(pdf_text::text(path, 2).contains("Cloud record saved by Korvalinde."));
}

// What the receipt leaves unsettled never fails the document.
TEST_F(ParcelReceiptPdfTest, AnUnsettledReceiptStillGivesADocument)
{
    const QJsonObject map{{"id", 7},
                          {"package_snapshot", "not a map"},
                          {"signed_at", "last Tuesday"},
                          {"signature_png", "@@@"},
                          {"consent_text", 12}};
    const QString path =
        pdf_text::keep(ParcelReceiptPdfService::render(ParcelReceipt(map)), "odd_receipt.pdf");
    ASSERT_EQ(pdf_text::pageCount(path), 1);
    const QString text = pdf_text::text(path);
    EXPECT_TRUE(text.contains("Carrier: null"));
    EXPECT_TRUE(text.contains("Signed: last Tuesday"));
    EXPECT_TRUE(text.contains("Handed over: null"));
    EXPECT_TRUE(text.contains("12"));
    EXPECT_TRUE(pdf_text::imageSizes(path).isEmpty());
}

// With Spanish chosen the receipt's own texts are Spanish; its values, the consent text among them,
// print as the server keeps them.
TEST_F(ParcelReceiptPdfTest, WithSpanishChosenTheReceiptSpeaksSpanish)
{
    const LocalZone zone("UTC");
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    const QString path = pdf_text::keep(runTask(ParcelReceiptPdfService::build(ParcelReceipt(receiptMap()))),
                                        "receipt_es.pdf");
    const QString text = pdf_text::text(path);
    for (const char* line :
         {"Korvalinde - Recibo firmado del paquete", "Recibo: 42",
          "Número de seguimiento: 1Z999AA10123456784", "Transportista: UPS", "Apartamento: 4B",
          "Residente: Ann Lee", "Destinatario: Ann Lee", "Personal: Sam Ortiz",
          "Firmado: 1/15/2025 2:05 PM EST", "Entregado: 7/3/2025 11:30 PM EDT", "Método de captura: touch",
          "I confirm that I received this parcel.", "SHA-256 de la firma: ab12cd34",
          "Registro guardado en la nube por Korvalinde. Horas en la hora del Este de Nueva York."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    for (const char* english : {"Signed parcel", "Receipt:", "Tracking", "Carrier", "Apartment", "Resident:",
                                "Recipient", "Staff", "Handed", "Capture", "Signature", "Cloud record"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(english))) << english;
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
