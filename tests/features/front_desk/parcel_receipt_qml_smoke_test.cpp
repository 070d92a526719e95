/*
 * Opens the receipt dialog in a real QML window with a scripted loader and checks which parts are
 * visible while loading, after a receipt and after a failure. open() builds the window, swaps in
 * the loader and only then opens the dialog, because opening starts the load. The loader answers
 * after a short delay with a fixed receipt, or throws when the failure text is set, so a test must
 * set that text before the reply is due. Pictures are taken along the way, and one test exists
 * only for them.
 */
#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/local_zone.h"
#include "support/qml_harness.h"
#include "support/test_env.h"
#include "support/test_images.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

QString signaturePng()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(200, 300, 600, 100);
    painter.drawLine(600, 100, 1000, 300);
    // The painter has to let go of the image before it is encoded.
    painter.end();
    return test_images::pngBase64(image);
}

// The failure text and the answered flag are shared with the loader, which reaches them through
// the fixture.
struct ParcelReceiptQmlTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"UTC"};
    std::unique_ptr<QmlHarness> qml;
    QString failure;
    bool answered = false;

    // The receipts the dialog reads, in place of the handover function.
    ParcelReceiptDialogState::Loader loader()
    {
        return [this](QString) -> QCoro::Task<QJsonObject> {
            // The 50 ms delay leaves a moment in which the loading display can be seen. An instant
            // reply would skip that state.
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(50);
            co_await wait;
            answered = true;
            if (!failure.isEmpty())
                throw AppError::state(failure);
            // The notification is a failed one with a reason, so the pickup error line has
            // something to show.
            co_return QJsonObject{
                {"id", "5f0c2a4e-4b7d-4c1e-9a51-2f8e4b1d7c30"},
                {"package_snapshot", QJsonObject{{"carrier", "UPS"},
                                                 {"tracking_number", "1Z999AA10123456784"},
                                                 {"apartment", "101"},
                                                 {"resident", "Ana Ruiz"}}},
                {"recipient_name", "Bo Ruiz"},
                {"staff_name", "Sam Ortiz"},
                {"signed_at", "2025-01-15T19:05:00Z"},
                {"handed_over_at", "2025-01-15T19:06:00Z"},
                {"consent_text", "I acknowledge receiving the parcel shown above."},
                {"signature_png", signaturePng()},
                {"pickup_notification", QJsonObject{{"status", "Failed"}, {"error", "Mailbox unavailable"}}}};
        };
    }

    // Returns null when the dialog is not found, and callers assert on that. Each call builds a
    // new window in place of the last, so pointers from an earlier call are no longer good.
    QObject* open(QSize size = QSize(900, 900))
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->loadQml(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.FrontDesk
Item {
    width: %1; height: %2
    ParcelReceiptDialog { id: dialog }
}
)")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .toUtf8());
        EXPECT_NE(root, nullptr);
        QObject* dialog = qml->findObject("receiptDialog");
        if (!dialog)
            return nullptr;
        // The cast gives null if the property is missing or holds another type.
        auto* state =
            qobject_cast<ParcelReceiptDialogState*>(dialog->property("dialogState").value<QObject*>());
        EXPECT_NE(state, nullptr);
        // Must come before openFor, or the first load would go to the default loader instead of
        // the scripted one.
        if (state)
            state->setLoader(loader());
        QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, QVariant(QStringLiteral("PKG-1"))));
        return dialog;
    }
    // A name that is not found counts as not visible.
    bool visible(const char* name) { return qml->find(name) && qml->find(name)->isVisible(); }
};

} // namespace

TEST_F(ParcelReceiptQmlTest, LoadingThenTheReceiptWithItsSaveButton)
{
    QObject* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(visible("receiptLoading"));
    EXPECT_FALSE(visible("receiptSave"));
    // Waits for both signs: the loader has run and the dialog has put its result on screen.
    ASSERT_TRUE(qml->waitFor([&] { return answered && visible("receiptSummary"); }));
    EXPECT_FALSE(visible("receiptLoading"));
    EXPECT_TRUE(visible("receiptSignature"));
    EXPECT_TRUE(visible("receiptPickupError"));
    EXPECT_TRUE(visible("receiptSave"));
    EXPECT_FALSE(visible("receiptError"));
    EXPECT_EQ(qml->findObject("receiptPickup")->property("text").toString(), "Pickup email: Failed");
    if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
        qml->waitFor([] { return false; }, 200); // the signature fades in
    qml->screenshot(QStringLiteral("parcel_receipt_dialog.png"));
}

TEST_F(ParcelReceiptQmlTest, AFailedLoadOffersOnlyClose)
{
    // The loader adds nothing to this text; the "Bad state: " in front of it below comes from the
    // error type.
    failure = QStringLiteral("Connect to your company cloud account to save a signed receipt.");
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return visible("receiptError"); }));
    EXPECT_EQ(qml->findObject("receiptError")->property("text").toString(),
              "Bad state: Connect to your company cloud account to save a signed receipt.");
    EXPECT_FALSE(visible("receiptLoading"));
    EXPECT_FALSE(visible("receiptSave"));
    // With no receipt held, neither refresh nor save is offered, which leaves Close as the way
    // out.
    EXPECT_FALSE(visible("receiptRefresh"));
    EXPECT_TRUE(visible("receiptClose"));
    qml->screenshot(QStringLiteral("parcel_receipt_failed.png"));
    ASSERT_TRUE(qml->click("receiptClose"));
    // Closing may take an animation, so the visible flag is awaited rather than read at once.
    EXPECT_TRUE(
        qml->waitFor([&] { return !qml->findObject("receiptDialog")->property("visible").toBool(); }));
}

TEST_F(ParcelReceiptQmlTest, ScreenshotsInSpanishAndOnANarrowWindow)
{
    // This test is for pictures to look at; its assertions only make sure the receipt is on screen
    // before each one.
    if (!qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "screenshots only when KORVALINDE_SCREENSHOT_DIR is set";
    ASSERT_NE(open(QSize(420, 860)), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return visible("receiptSummary"); }));
    // A fixed pause, as the condition is never true, so that the signature has finished appearing.
    qml->waitFor([] { return false; }, 300);
    qml->screenshot(QStringLiteral("parcel_receipt_narrow.png"));

    // The language is switched before the second window is built, which then opens at the default
    // 900 by 900.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return visible("receiptSummary"); }));
    qml->waitFor([] { return false; }, 300);
    qml->screenshot(QStringLiteral("parcel_receipt_spanish.png"));
}
