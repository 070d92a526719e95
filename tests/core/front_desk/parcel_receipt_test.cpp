/*
 * Checks how a receipt made from a JSON object turns its values into display text, a signature
 * picture and a file name. The receipts are built in memory and their accessors compared with
 * literals, with no server or store involved. Missing or unusable input is expected to give a
 * printable text or a null picture, not a failure.
 */
#include "core/front_desk/parcel_receipt.h"

#include "support/local_zone.h"

#include <QBuffer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Encodes a blank white PNG as base64 text, the form signature_png carries; the caller compares
// only the size after decoding.
QString signatureBase64(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(ReceiptTimeTest, ShowsTheEasternCalendarAndClock)
{
    // Berlin as the computer's zone: a text without a zone is Berlin's wall-clock time.
    const LocalZone zone("Europe/Berlin");
    // The offset fixes the instant and the date picks the abbreviation: 10:15 at -04:00 is 14:15Z,
    // which on 1 March is 9:15 AM EST because daylight time has not begun.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"2025-01-15T19:05:00Z", "1/15/2025 2:05 PM EST"},
        {"2025-07-04T03:30:00Z", "7/3/2025 11:30 PM EDT"},     // the Eastern date, not the UTC one
        {"2025-07-04T04:30:00.000Z", "7/4/2025 12:30 AM EDT"}, // hour 0 shows as 12
        {"2025-07-04T04:30:00.123456+00:00", "7/4/2025 12:30 AM EDT"},
        {"2025-03-01T10:15:00-04:00", "3/1/2025 9:15 AM EST"},
        {"2025-01-15T20:05:00", "1/15/2025 2:05 PM EST"}, // 20:05 in Berlin is 19:05Z
        // Not an ISO-8601 time: shown as received.
        {"yesterday", "yesterday"},
        {"null", "null"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(receiptTime(QString::fromLatin1(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(ParcelReceiptTest, ValuesReadByTheirTextFormWithNullForMissing)
{
    // recipient_name is present but null and staff_name is absent; both have to read "null".
    const ParcelReceipt receipt(
        QJsonObject{{"id", 42},
                    {"package_snapshot", QJsonObject{{"carrier", "UPS"}, {"apartment", 4}}},
                    {"recipient_name", QJsonValue::Null},
                    {"consent_text", QJsonArray{"a"}}});
    EXPECT_EQ(receipt.text("id"), "42");
    EXPECT_EQ(receipt.text("recipient_name"), "null");
    EXPECT_EQ(receipt.text("staff_name"), "null");
    EXPECT_EQ(receipt.text("consent_text"), R"(["a"])");
    EXPECT_EQ(receipt.snapshot("carrier"), "UPS");
    EXPECT_EQ(receipt.snapshot("apartment"), "4");
    EXPECT_EQ(receipt.snapshot("resident"), "null");
    // A snapshot that is text instead of an object acts like one without fields.
    EXPECT_EQ(ParcelReceipt(QJsonObject{{"package_snapshot", "text"}}).snapshot("carrier"), "null");
    EXPECT_EQ(receipt.time("signed_at"), "null");
}

TEST(ParcelReceiptTest, PickupNotificationStatusAndError)
{
    // A null error and an empty one both read as no error.
    const struct {
        QJsonValue notification;
        const char* status;
        const char* error;
    } cases[] = {
        {QJsonValue::Null, "No notification recorded for this receipt.", ""},
        {QJsonValue(), "No notification recorded for this receipt.", ""},
        {QJsonObject{{"status", "sent"}, {"error", QJsonValue::Null}}, "sent", ""},
        {QJsonObject{{"status", "failed"}, {"error", ""}}, "failed", ""},
        {QJsonObject{{"status", "failed"}, {"error", "Mailbox full"}}, "failed", "Mailbox full"},
    };
    for (const auto& c : cases) {
        QJsonObject map{{"id", "r"}};
        if (!c.notification.isUndefined())
            map.insert("pickup_notification", c.notification);
        const ParcelReceipt receipt(map);
        EXPECT_EQ(receipt.pickupStatus(), QString::fromLatin1(c.status));
        EXPECT_EQ(receipt.pickupError(), QString::fromLatin1(c.error));
    }
}

TEST(ParcelReceiptTest, TheSignatureIsAPictureOrNothing)
{
    EXPECT_EQ(ParcelReceipt(QJsonObject{{"signature_png", signatureBase64({1200, 400})}}).signature().size(),
              QSize(1200, 400));
    // The second value is valid base64, so decoding accepts it and it has to be turned down as an
    // image.
    for (const QJsonValue& value : {QJsonValue(QStringLiteral("not base64 !!")),
                                    QJsonValue(QString::fromLatin1(QByteArray("plain text").toBase64())),
                                    QJsonValue(12), QJsonValue(QJsonValue::Null)})
        EXPECT_TRUE(ParcelReceipt(QJsonObject{{"signature_png", value}}).signature().isNull());
    EXPECT_TRUE(ParcelReceipt().signature().isNull());
}

TEST(ParcelReceiptTest, TheSuggestedFileNameHoldsOnlyWhatAFileNameMay)
{
    EXPECT_EQ(ParcelReceipt(QJsonObject{{"id", 42}}).suggestedFileName(), "Parcel_receipt_42.pdf");
    // Each forbidden character becomes one underscore and runs are not merged: the six characters
    // between d and e give six underscores.
    EXPECT_EQ(ParcelReceipt(QJsonObject{{"id", "a/b\\c:d*?\"<>|e"}}).suggestedFileName(),
              "Parcel_receipt_a_b_c_d______e.pdf");
}
