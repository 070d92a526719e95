/*
 * Drives the front desk page through its QML: clicks open the receive dialog and then the scanner,
 * and pictures handed to a fake camera take the place of a real lens. SetUp puts the fake camera
 * into the environment, loads the page and waits until its state is idle. Both tests start with
 * openScanner, which ends with one camera streaming, and then read the result back through
 * barcode().
 */
#include "features/front_desk/front_desk_test_support.h"
#include "support/barcode_images.h"
#include "support/fake_camera.h"
#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The receive dialog's camera button through the real scanner dialog and the fake camera.
struct FrontDeskScannerTest : FrontDeskFixture {
    std::unique_ptr<FakeCameraService> cameras;
    // Declared after the camera service, so it is destroyed first and the page goes while the
    // cameras still exist.
    std::unique_ptr<QmlHarness> qml;
    QQuickItem* page = nullptr;

    void SetUp() override
    {
        FrontDeskFixture::SetUp();
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        cameras->addCamera(QStringLiteral("Desk camera"), QStringLiteral(":/no-image.png"));
        env.env().setCamera(cameras->share());
        qml = std::make_unique<QmlHarness>(QSize(1440, 900));
        page = qobject_cast<QQuickItem*>(
            qml->load(QStringLiteral("FrontDeskPage"),
                      {{QStringLiteral("width"), 1440}, {QStringLiteral("height"), 900}}));
        ASSERT_NE(page, nullptr);
        // Clicks have to wait for this: the page is still busy after load returns.
        ASSERT_TRUE(qml->waitFor([&] { return !state()->busy(); }));
    }
    FrontDeskPageState* state() const { return page->property("pageState").value<FrontDeskPageState*>(); }
    QObject* openScanner()
    {
        // ASSERT macros need a void function, so a failed step is recorded here and the rest still
        // runs; callers assert the returned pointer.
        EXPECT_TRUE(qml->click(QStringLiteral("receiveParcelButton")));
        EXPECT_TRUE(qml->waitFor([&] {
            QObject* dialog = qml->findObject(QStringLiteral("receiveParcelDialog"));
            return dialog && dialog->property("opened").toBool();
        }));
        EXPECT_TRUE(qml->click(QStringLiteral("cameraScanButton")));
        QObject* scanner = nullptr;
        // An open dialog is not enough: a picture delivered before the session streams would have
        // no reader.
        EXPECT_TRUE(qml->waitFor([&] {
            scanner = qml->findObject(QStringLiteral("liveBarcodeScanner"));
            return scanner && scanner->property("opened").toBool() && cameras->streamingSessions() == 1;
        }));
        return scanner;
    }
    QString barcode() const
    {
        QObject* field = qml->findObject(QStringLiteral("barcodeField"));
        // The marker keeps a field that was not found apart from an empty one, which the closing
        // test expects.
        return field ? field->property("text").toString() : QStringLiteral("<missing>");
    }
};

// A read fills the barcode field with the trimmed code; the camera is let go with the dialog.
TEST_F(FrontDeskScannerTest, TheCameraScanFillsTheBarcodeField)
{
    ASSERT_TRUE(openScanner());
    const QImage picture = pictureWith(
        QSize(1280, 720), barcodeImage(TestBarcode::Code128, QStringLiteral("1Z999AA10123456784"), 2, 100));
    for (int i = 0; i < 3; ++i)
        cameras->deliverImage(picture, CameraPixelFormat::NV12);
    ASSERT_TRUE(qml->waitFor([&] { return barcode() == QStringLiteral("1Z999AA10123456784"); }));
    EXPECT_TRUE(
        qml->waitFor([&] { return qml->findObject(QStringLiteral("liveBarcodeScanner")) == nullptr; }));
    EXPECT_EQ(cameras->liveSessions(), 0);
}

// The close button returns nothing: the field keeps what it had, and the next scan opens a new
// camera session.
TEST_F(FrontDeskScannerTest, ClosingTheScannerLeavesTheFieldAndTheNextScanStartsAfresh)
{
    ASSERT_TRUE(openScanner());
    ASSERT_TRUE(qml->click(QStringLiteral("scannerClose")));
    EXPECT_TRUE(
        qml->waitFor([&] { return qml->findObject(QStringLiteral("liveBarcodeScanner")) == nullptr; }));
    EXPECT_EQ(cameras->liveSessions(), 0);
    EXPECT_EQ(barcode(), QString());
    ASSERT_TRUE(qml->click(QStringLiteral("cameraScanButton")));
    EXPECT_TRUE(qml->waitFor([&] { return cameras->streamingSessions() == 1; }));
    // One session from openScanner and one from the second click, so the first was not reused.
    EXPECT_EQ(cameras->opened().size(), 2);
}

} // namespace
