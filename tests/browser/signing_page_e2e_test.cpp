#include "features/front_desk/parcel_handover_test_support.h"
#include "support/test_paths.h"

#include <QDir>
#include <QImage>
#include <QProcess>

namespace {

// The signing page in a real browser: headless Chromium at a phone's viewport, driven over the
// DevTools protocol by tests/browser/signing_page.mjs (its client pinned by package-lock.json).
struct SigningPageE2eTest : ParcelHandoverFixture {
    QString driverDir = buildPath(QStringLiteral("/browser"));

    void SetUp() override
    {
        ParcelHandoverFixture::SetUp();
        QProcess install;
        install.start(QStringLiteral("bash"),
                      {sourcePath(QStringLiteral("/tests/browser/install.sh")), driverDir});
        ASSERT_TRUE(install.waitForFinished(240000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }

    // What the page shows after loading it (and, with sign, after signing on it).
    QJsonObject browse(const QString& url, bool sign, const QString& screenshot = {})
    {
        QStringList args{driverDir + QStringLiteral("/signing_page.mjs"), url,
                         sign ? QStringLiteral("sign") : QStringLiteral("read"),
                         QStringLiteral("Robin Tablet")};
        if (!screenshot.isEmpty() && qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
            args << QDir(qEnvironmentVariable("KORVALINDE_SCREENSHOT_DIR")).filePath(screenshot);
        QProcess node;
        node.start(QStringLiteral("node"), args);
        // The browser runs in the child; this loop keeps the workspace server's replies moving.
        const bool done = waitUntil([&] { return node.state() == QProcess::NotRunning; }, 90000);
        EXPECT_TRUE(done);
        EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
        const QByteArray out = node.readAllStandardOutput().trimmed();
        return QJsonDocument::fromJson(out.split('\n').last()).object();
    }
};

// Signed on a phone with a finger: the page thanks the recipient, and the dialog's next poll
// brings that signature and name to review; confirm finishes the handover as a tablet one.
TEST_F(SigningPageE2eTest, ASignatureFromThePhoneReachesTheDialog)
{
    auto dialog = openDialog();
    dialog->chooseMethod(QStringLiteral("tablet"));
    const QJsonObject page =
        browse(dialog->signingUrl(), true, QStringLiteral("handover_signing_page_phone.png"));
    EXPECT_EQ(page.value("message"), QJsonValue("Thank you. Your signature was sent to the front desk."));
    EXPECT_EQ(page.value("hasForm"), QJsonValue(false));
    EXPECT_GT(page.value("inkPixels").toInt(), 500);

    tick(*dialog);
    EXPECT_EQ(dialog->stage(), QStringLiteral("signedOnSession"));
    EXPECT_EQ(dialog->recipientName(), QStringLiteral("Robin Tablet"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(dialog->signaturePng(), "PNG"));
    EXPECT_EQ(picture.size(), QSize(1200, 400));
    runTask(dialog->confirmHandover());
    EXPECT_EQ(dialog->error(), QString());
    const QJsonObject parcel = parcelRow();
    EXPECT_EQ(parcel.value("status"), QJsonValue("Picked Up"));
    EXPECT_EQ(
        row("parcel_receipts", "id=eq." + parcel.value("signed_receipt_id").toString()).value("input_method"),
        QJsonValue("tablet"));
}

// A link past its 15 minutes, one already signed and one whose handover was cancelled each show
// their refusal and no form.
TEST_F(SigningPageE2eTest, ExpiredAndFinishedLinksShowTheirRefusal)
{
    auto dialog = openDialog();
    const QString url = dialog->signingUrl();
    const QString id = dialog->session().value("id").toString();

    ws.serviceUpdate("parcel_handover_sessions", "id=eq." + id, {{"expires_at", "2020-01-01T00:00:00Z"}});
    QJsonObject page = browse(url, false, QStringLiteral("handover_signing_page_expired.png"));
    EXPECT_EQ(page.value("message"), QJsonValue("This signing link has expired."));
    EXPECT_EQ(page.value("hasForm"), QJsonValue(false));

    ws.serviceUpdate("parcel_handover_sessions", "id=eq." + id, {{"expires_at", "2099-01-01T00:00:00Z"}});
    runTask(dialog->cancelHandover());
    page = browse(url, false);
    EXPECT_EQ(page.value("message"), QJsonValue("This handover is already finished."));
    EXPECT_EQ(page.value("hasForm"), QJsonValue(false));

    page = browse(url.left(url.lastIndexOf('/') + 1) + QString(64, 'a'), false);
    EXPECT_EQ(page.value("message"), QJsonValue("This signing link is not valid."));
}

} // namespace
