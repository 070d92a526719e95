#include "features/front_desk/front_desk_test_support.h"

namespace {

struct ReceiveDialogTest : FrontDeskFixture {
    ReceiveParcelDialogState dialog;
    QStringList notices;
    int focusRequests = 0;

    void SetUp() override
    {
        FrontDeskFixture::SetUp();
        dialog.setResidents({resident("r9", "9", "Zoe"),
                             resident("r10", "10", "Al", "al@example.test", "555-0100"),
                             resident("r2", "10", "", "", "")});
        QObject::connect(&dialog, &ReceiveParcelDialogState::notice,
                         [this](const QString& t) { notices.append(t); });
        QObject::connect(&dialog, &ReceiveParcelDialogState::focusRequested, [this] { ++focusRequests; });
    }
};

} // namespace

// Plain text order: "10 " sorts before "10 Al" and "9 Zoe".
TEST_F(ReceiveDialogTest, ResidentsAreOfferedInPlainTextOrder)
{
    EXPECT_EQ(dialog.residentOptions(),
              (QVariantList{QStringLiteral("Apt 10 • "), QStringLiteral("Apt 10 • Al"),
                            QStringLiteral("Apt 9 • Zoe")}));
    EXPECT_FALSE(dialog.hasResident());
    dialog.selectResident(0);
    EXPECT_EQ(dialog.contactText(), QStringLiteral("Resident contact: No email • No phone"));
    dialog.selectResident(1);
    EXPECT_EQ(dialog.contactText(), QStringLiteral("Resident contact: al@example.test • 555-0100"));
    EXPECT_EQ(focusRequests, 2);
}

// The resident is checked before the barcode; a blank barcode is refused.
TEST_F(ReceiveDialogTest, TheChecksRunInOrder)
{
    dialog.editBarcode("1Z999");
    EXPECT_FALSE(dialog.submit());
    dialog.selectResident(1);
    dialog.editBarcode("   ");
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(notices, (QStringList{"Select the apartment and resident.",
                                    "Scan or enter the package barcode/tracking number."}));
}

// Enter keeps the code and says the scanner is ready; the next keystroke brings the ready text
// back; Enter on a blank field changes nothing.
TEST_F(ReceiveDialogTest, EnterKeepsTheCodeAndTypingRestoresTheReadyText)
{
    const QString ready = QStringLiteral("USB 1D scanner ready. Set Model 5100 to USB HID / keyboard mode.");
    EXPECT_EQ(dialog.scannerText(), ready);
    dialog.editBarcode("  ");
    dialog.submitBarcode();
    EXPECT_EQ(dialog.scannerText(), ready);
    EXPECT_EQ(focusRequests, 0);
    dialog.editBarcode("1Z999AA10123456784");
    dialog.submitBarcode();
    EXPECT_EQ(dialog.barcode(), QStringLiteral("1Z999AA10123456784"));
    EXPECT_EQ(dialog.scannerText(),
              QStringLiteral("Barcode received. The USB scanner is ready for another scan."));
    EXPECT_EQ(focusRequests, 1);
    dialog.editBarcode("9");
    EXPECT_EQ(dialog.scannerText(), ready);
}

// A camera code replaces the whole field; a cancelled scan leaves it and refocuses; a scan that
// ends after the dialog closed changes nothing.
TEST_F(ReceiveDialogTest, ACameraCodeReplacesTheField)
{
    std::optional<QString> next = QStringLiteral("9400111899223344556677");
    dialog.setScanAction([&]() -> QCoro::Task<std::optional<QString>> { co_return next; });
    dialog.editBarcode("1Z");
    runTask(dialog.runScan());
    EXPECT_EQ(dialog.barcode(), QStringLiteral("9400111899223344556677"));
    EXPECT_EQ(dialog.scannerText(), QStringLiteral("Barcode captured from the camera."));
    next.reset();
    dialog.editBarcode("abc");
    runTask(dialog.runScan());
    EXPECT_EQ(dialog.barcode(), QStringLiteral("abc"));
    EXPECT_EQ(dialog.scannerLine(), QString());
    EXPECT_EQ(focusRequests, 2);

    next = QStringLiteral("late");
    dialog.close();
    runTask(dialog.runScan());
    EXPECT_EQ(dialog.barcode(), QStringLiteral("abc"));
}

// The parcel built: trimmed texts, the resident's data as they are now, "Not Sent" for "None".
TEST_F(ReceiveDialogTest, TheParcelIsBuiltTrimmed)
{
    for (const QString& preference : ReceiveParcelDialogState::preferences()) {
        SCOPED_TRACE(preference.toStdString());
        ReceiveParcelDialogState d;
        d.setResidents({resident("r10", "10", "Al", "al@example.test", "555-0100")});
        d.selectResident(0);
        d.editBarcode("  1Z999  ");
        d.setDescription(" medium box \n");
        d.setReceivedBy("  Kim ");
        d.setCarrier("LaserShip");
        d.setPreference(preference);
        ASSERT_TRUE(d.submit());
        const PackageRecord& p = d.parcel();
        EXPECT_TRUE(p.id.startsWith("PKG-"));
        EXPECT_EQ(p.id.mid(4).toLongLong() / 1000, now.toMSecsSinceEpoch());
        EXPECT_EQ(p.residentId, QStringLiteral("r10"));
        EXPECT_EQ(p.residentEmail, QStringLiteral("al@example.test"));
        EXPECT_EQ(p.residentPhone, QStringLiteral("555-0100"));
        EXPECT_EQ(p.barcode, QStringLiteral("1Z999"));
        EXPECT_EQ(p.description, QStringLiteral("medium box"));
        EXPECT_EQ(p.receivedBy, QStringLiteral("Kim"));
        EXPECT_EQ(p.carrier, QStringLiteral("LaserShip"));
        EXPECT_EQ(p.status, QStringLiteral("Received"));
        EXPECT_EQ(p.receivedAt, now);
        EXPECT_EQ(p.receivedAt.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(p.notificationPreference, preference);
        EXPECT_EQ(p.notificationStatus,
                  preference == "None" ? QStringLiteral("Not Sent") : QStringLiteral("Pending"));
    }
    // Two parcels logged in the same millisecond still get their own identifiers.
    ReceiveParcelDialogState a, b;
    for (ReceiveParcelDialogState* d : {&a, &b}) {
        d->setResidents({resident("r1", "1", "A")});
        d->selectResident(0);
        d->editBarcode("X");
        ASSERT_TRUE(d->submit());
    }
    EXPECT_NE(a.parcel().id, b.parcel().id);
    // A cleared carrier or preference falls back.
    a.setCarrier("");
    a.setPreference("");
    EXPECT_EQ(a.carrier(), QStringLiteral("Other"));
    EXPECT_EQ(a.preference(), QStringLiteral("Auto"));
}
