/*
 * Checks the receipt dialog against receipts made by a real handover on the workspace server.
 * handOver() signs and confirms through the handover dialog and remembers the receipt's id, load()
 * reads the receipt by parcel id through the dialog's default loader, and setPickup() changes the
 * stored email status behind the dialog's back. Tests that need a receipt call handOver() first,
 * since setPickup() relies on the id it stores.
 */
#include "features/front_desk/parcel_handover_test_support.h"
#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "support/local_zone.h"

// The receipt dialog reading what a real handover left on the workspace server.
struct ParcelReceiptE2eTest : ParcelHandoverFixture {
    LocalZone zone{"UTC"};
    QString receiptId;

    void handOver()
    {
        auto dialog = openDialog();
        dialog->setRecipientName(QStringLiteral("Bo Ruiz"));
        dialog->setAcknowledged(true);
        // Name, acknowledgement and stroke are all in place before the review, and the review
        // comes before the confirmation.
        drawStroke(*dialog->signature());
        runTask(dialog->reviewSignature());
        runTask(dialog->confirmHandover());
        ASSERT_EQ(dialog->error(), QString());
        // The id is read from the parcel's own row, which also proves that the server linked the
        // receipt to the parcel. It must be a JSON string, as toString() gives an empty text for a
        // number.
        receiptId = parcelRow().value("signed_receipt_id").toString();
        ASSERT_FALSE(receiptId.isEmpty());
    }
    // Returns the dialog whether or not the load succeeded; the caller checks hasReceipt() or
    // error().
    std::unique_ptr<ParcelReceiptDialogState> load()
    {
        auto dialog = std::make_unique<ParcelReceiptDialogState>();
        dialog->setPackageId(parcelId);
        runTask(dialog->runLoad());
        return dialog;
    }
    void setPickup(const QJsonValue& notification)
    {
        ws.serviceUpdate(QStringLiteral("parcel_receipts"), QStringLiteral("id=eq.") + receiptId,
                         QJsonObject{{"pickup_notification", notification}});
    }
};

TEST_F(ParcelReceiptE2eTest, AfterAHandoverTheReceiptShowsItsLinesAndSignature)
{
    handOver();
    auto dialog = load();
    ASSERT_TRUE(dialog->hasReceipt()) << dialog->error().toStdString();
    const QStringList lines = dialog->summary().split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "UPS · 1Z999AA10123456784");
    EXPECT_EQ(lines[1], "Apartment 101 · Ana Ruiz");
    EXPECT_EQ(lines[2], "Recipient: Bo Ruiz");
    EXPECT_TRUE(lines[3].startsWith("Handed over by: ")) << lines[3].toStdString();
    // The handover is signed at the time of the run, so only the form is checked, and the zone may
    // be EST or EDT depending on the season.
    EXPECT_TRUE(lines[4].contains(QRegularExpression("^Signed: \\d+/\\d+/\\d{4} \\d+:\\d\\d [AP]M E[SD]T$")))
        << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("Handover: "));
    EXPECT_EQ(dialog->consentText(), "I acknowledge receiving the parcel shown above.");
    EXPECT_FALSE(dialog->signatureSource().isEmpty());
    EXPECT_EQ(dialog->receiptIdLine(), "Receipt ID: " + receiptId);
    // No extra wait comes before this, so the email's outcome must be on the receipt by the time
    // the dialog loads it.
    EXPECT_EQ(dialog->pickupLine(), "Pickup email: Sent");
    EXPECT_EQ(dialog->pickupError(), "");
    EXPECT_EQ(dialog->error(), "");
}

TEST_F(ParcelReceiptE2eTest, RefreshShowsTheEmailStatusTheServerHoldsNow)
{
    handOver();
    // Wipes the status the handover itself recorded, to get a receipt without a notification.
    setPickup(QJsonValue::Null);
    auto dialog = load();
    EXPECT_EQ(dialog->pickupLine(), "Pickup email: No notification recorded for this receipt.");
    EXPECT_EQ(dialog->pickupError(), "");

    setPickup(QJsonObject{{"status", "Failed"}, {"error", "Mailbox unavailable"}});
    runTask(dialog->runLoad());
    EXPECT_EQ(dialog->pickupLine(), "Pickup email: Failed");
    EXPECT_EQ(dialog->pickupError(), "Mailbox unavailable");

    // An empty error text must clear the earlier "Mailbox unavailable" from the same dialog.
    setPickup(QJsonObject{{"status", "Sent"}, {"error", ""}});
    runTask(dialog->runLoad());
    EXPECT_EQ(dialog->pickupLine(), "Pickup email: Sent");
    EXPECT_EQ(dialog->pickupError(), "");
}

TEST_F(ParcelReceiptE2eTest, AParcelWithoutAReceiptShowsTheServersSentence)
{
    // SetUp leaves the parcel received but not handed over. The server's wording is not fixed
    // here, only that some sentence is shown.
    auto dialog = load();
    EXPECT_FALSE(dialog->hasReceipt());
    EXPECT_FALSE(dialog->error().isEmpty());
}
