/*
 * Tests the receipt dialog's state without a window or a server. A scripted loader stands in for
 * the cloud and a fake file picker answers the save dialog, so each test queues replies, failures
 * and a chosen path, then runs runLoad() or runSave() to the end. The checks cover the formatted
 * texts, the busy flag, the error line and the PDF written. A load has to succeed before a save
 * has a receipt to write.
 */
#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/png_bytes.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

QString pngBase64()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes = pngBytes(image);
    return QString::fromLatin1(bytes.toBase64());
}

// One timestamp lies in winter and one in summer, so both offsets of the displayed zone are
// covered. The id is a JSON number, and the notification is null unless a test passes one.
QJsonObject receipt(const QJsonValue& notification = QJsonValue::Null)
{
    return {{"id", 42},
            {"package_snapshot", QJsonObject{{"carrier", "UPS"},
                                             {"tracking_number", "1Z9"},
                                             {"apartment", "4B"},
                                             {"resident", "Ann Lee"}}},
            {"recipient_name", "Bo Lee"},
            {"staff_name", "Sam Ortiz"},
            {"signed_at", "2025-01-15T19:05:00Z"},
            {"handed_over_at", "2025-07-04T04:30:00Z"},
            {"consent_text", "I received this parcel."},
            {"signature_png", pngBase64()},
            {"signature_sha256", "ab"},
            {"input_method", "touch"},
            {"pickup_notification", notification}};
}

// The fields are the script for the loader. The environment is declared before the dialog, so it
// is built first and destroyed last.
struct ParcelReceiptDialogTest : ::testing::Test {
    TestEnv env;
    // The machine's zone is set to UTC while the expected texts are in EST and EDT, so a time
    // formatted in the local zone would show up as wrong.
    LocalZone zone{"UTC"};
    QList<QJsonObject> replies;
    QList<QString> failures; // per call, "" for a reply
    QStringList asked;
    bool slow = false;
    ParcelReceiptDialogState dialog;
    FakeFilePicker* picker = nullptr;

    void SetUp() override
    {
        // Each call records the id first, then optionally waits, then takes one entry from the
        // failures. A failure throws and leaves the replies untouched; with both lists empty the
        // call returns an empty object.
        dialog.setLoader([this](QString id) -> QCoro::Task<QJsonObject> {
            asked.append(id);
            if (slow) {
                // The 20 ms wait makes the coroutine suspend, so a test can look at or close the
                // dialog while the load is under way.
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(20);
                co_await timer;
            }
            const QString failure = failures.isEmpty() ? QString() : failures.takeFirst();
            if (!failure.isEmpty())
                throw AppError::state(failure);
            co_return replies.isEmpty() ? QJsonObject() : replies.takeFirst();
        });
        auto owned = std::make_unique<FakeFilePicker>(std::nullopt);
        // The raw pointer is taken before ownership moves to the environment; it stays usable as
        // long as the environment keeps this picker.
        picker = owned.get();
        env.env().setFilePicker(std::move(owned));
        dialog.setPackageId("p-1");
    }
};

} // namespace

TEST_F(ParcelReceiptDialogTest, AShownReceiptGivesItsSixLinesAndItsParts)
{
    replies.append(receipt());
    slow = true;
    // A QCoro task starts running when it is called, so the dialog is already busy here. Without
    // the slow reply the load would be over before the check.
    auto load = dialog.runLoad();
    EXPECT_TRUE(dialog.busy());
    runTask(std::move(load));
    EXPECT_EQ(asked, QStringList{"p-1"});
    ASSERT_TRUE(dialog.hasReceipt());
    EXPECT_FALSE(dialog.busy());
    // 19:05 UTC in January is 2:05 PM at five hours behind, and 04:30 UTC in July is 12:30 AM at
    // four hours behind.
    EXPECT_EQ(dialog.summary(),
              "UPS · 1Z9\nApartment 4B · Ann Lee\nRecipient: Bo Lee\nHanded over by: Sam Ortiz\n"
              "Signed: 1/15/2025 2:05 PM EST\nHandover: 7/4/2025 12:30 AM EDT");
    EXPECT_EQ(dialog.consentText(), "I received this parcel.");
    EXPECT_TRUE(dialog.signatureSource().startsWith("data:image/png;base64,"));
    EXPECT_EQ(dialog.receiptIdLine(), "Receipt ID: 42");
    EXPECT_EQ(dialog.pickupLine(), "Pickup email: No notification recorded for this receipt.");
    EXPECT_EQ(dialog.pickupError(), "");
    EXPECT_EQ(dialog.error(), "");
}

// The lines are the dialog's own texts; what the receipt holds is put in as it stands.
TEST_F(ParcelReceiptDialogTest, InSpanishTheLinesAreTranslatedAndTheValuesKeptLiterally)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    QJsonObject shown = receipt();
    // The values look like placeholders on purpose. Filled by chained arg() calls, "%1 · %2" with
    // "%2" would become "%2 · %2", and the next call would then overwrite both with the resident's
    // name.
    shown["package_snapshot"] = QJsonObject{
        {"carrier", "UPS"}, {"tracking_number", "1Z9"}, {"apartment", "%2"}, {"resident", "Ann %1"}};
    replies.append(shown);
    runTask(dialog.runLoad());
    EXPECT_EQ(dialog.summary(),
              "UPS · 1Z9\nApartamento %2 · Ann %1\nDestinatario: Bo Lee\nEntregado por: Sam Ortiz\n"
              "Firmado: 1/15/2025 2:05 PM EST\nEntrega: 7/4/2025 12:30 AM EDT");
    EXPECT_EQ(dialog.receiptIdLine(), "ID del recibo: 42");
    EXPECT_TRUE(dialog.pickupLine().startsWith("Correo de recogida: "));
}

TEST_F(ParcelReceiptDialogTest, RefreshShowsTheNewStatusAndAFailedLoadKeepsTheReceipt)
{
    // The status is shown word for word as the receipt holds it, and a null error gives an empty
    // error line.
    replies.append(receipt(QJsonObject{{"status", "pending"}, {"error", QJsonValue::Null}}));
    runTask(dialog.runLoad());
    EXPECT_EQ(dialog.pickupLine(), "Pickup email: pending");
    replies.append(receipt(QJsonObject{{"status", "failed"}, {"error", "Mailbox full"}}));
    runTask(dialog.runLoad());
    EXPECT_EQ(dialog.pickupLine(), "Pickup email: failed");
    EXPECT_EQ(dialog.pickupError(), "Mailbox full");

    // The queued failure is used up by this one load, so the next load gets its reply again.
    failures.append("The cloud could not be reached.");
    runTask(dialog.runLoad());
    EXPECT_TRUE(dialog.hasReceipt());
    EXPECT_EQ(dialog.pickupLine(), "Pickup email: failed");
    EXPECT_EQ(dialog.error(), "Bad state: The cloud could not be reached.");
    // A later success does not clear the error line.
    replies.append(receipt());
    runTask(dialog.runLoad());
    EXPECT_EQ(dialog.error(), "Bad state: The cloud could not be reached.");
}

TEST_F(ParcelReceiptDialogTest, WithoutACloudTheRealServiceSaysSoAndNothingIsShown)
{
    // Drops the loader from SetUp, so the load takes the path used outside tests.
    dialog.setLoader({});
    runTask(dialog.runLoad());
    EXPECT_FALSE(dialog.hasReceipt());
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(dialog.error(), "Bad state: Connect to your company cloud account to save a signed receipt.");
}

TEST_F(ParcelReceiptDialogTest, AReplyAfterTheDialogClosedChangesNothing)
{
    replies.append(receipt());
    slow = true;
    auto load = dialog.runLoad();
    // The load is still waiting on its timer here. The reply arrives afterwards and must be thrown
    // away, even though it is a valid receipt.
    dialog.close();
    runTask(std::move(load));
    EXPECT_FALSE(dialog.hasReceipt());
}

TEST_F(ParcelReceiptDialogTest, SavingSuggestsTheNameAndWritesWhereTheDialogSays)
{
    QTemporaryDir dir;
    replies.append(receipt());
    runTask(dialog.runLoad());
    const QString path = dir.filePath("chosen.pdf");
    // The answer is set beforehand, as the picker is asked in the middle of runSave().
    picker->answerSave(path);
    QList<bool> savingSeen;
    // Connected only after the load, so the list holds just the save's own changes: busy on, then
    // off.
    QObject::connect(&dialog, &PageState::busyChanged, [&] { savingSeen.append(dialog.busy()); });
    runTask(dialog.runSave());
    ASSERT_EQ(picker->saveRequests().size(), 1);
    EXPECT_EQ(picker->saveRequests()[0].title, "Save signed parcel receipt");
    EXPECT_EQ(picker->saveRequests()[0].suggestedName, "Parcel_receipt_42.pdf");
    EXPECT_EQ(picker->saveRequests()[0].extensions, QStringList{"pdf"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's opening bytes are enough to tell that a PDF was written; its content is not
    // compared.
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_EQ(savingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(dialog.error(), "");
}

TEST_F(ParcelReceiptDialogTest, ACancelWritesNothingAndAFailedWriteIsShown)
{
    QTemporaryDir dir;
    replies.append(receipt());
    runTask(dialog.runLoad());
    // No path stands for the user cancelling, which is an ordinary end and leaves the error line
    // empty.
    picker->answerSave(std::nullopt);
    runTask(dialog.runSave());
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(dialog.error(), "");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The parent folders do not exist, so the write fails. The message may depend on the system,
    // so only its presence is checked.
    picker->answerSave(dir.filePath("missing/folder/receipt.pdf"));
    runTask(dialog.runSave());
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(dialog.error().isEmpty());
}

TEST_F(ParcelReceiptDialogTest, ASecondSaveWhileOneRunsIsRefused)
{
    replies.append(receipt());
    runTask(dialog.runLoad());
    picker->answerSave(std::nullopt);
    auto first = dialog.runSave();
    // The first save must still be open when the second starts. The second is awaited first to
    // show that it ends by itself, without waiting for the other, and the picker is asked once.
    auto second = dialog.runSave();
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(picker->saveRequests().size(), 1);
}
