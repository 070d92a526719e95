#include "core/ui/live_barcode_scanner.h"
#include "support/barcode_images.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QQuickItem>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

const QString starting = QStringLiteral("Starting device camera...");
const QString pointCamera = QStringLiteral("Point the camera at the barcode...");
const QString scanning = QStringLiteral("Scanning... hold the barcode inside the box");
const QString retrying = QStringLiteral("Scanner retrying...");

const QSize medium(640, 480);

QImage codePicture(const QString& text = QStringLiteral("1Z999AA1"))
{
    return pictureWith(medium, barcodeImage(TestBarcode::Code128, text, 2, 100));
}

QImage blankPicture()
{
    QImage picture(medium, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// A reader the test steers: it counts the frames it was given (noting the width of the last)
// and, while held, waits for the test to let each read finish. It notes when the thread it
// reads on has ended: by then, whatever its reads posted to the main thread is queued there.
struct SteeredReader {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> lastWidth = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> threadEnded = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<BarcodeRead> answer = std::make_shared<BarcodeRead>();

    BarcodeDecoder::Reader reader() const
    {
        return [c = calls, w = lastWidth, e = threadEnded, g = gate, h = held,
                a = *answer](const CameraFrame& frame, const BarcodeCrop&) {
            // The width first: a test that sees the count go up reads the width of that frame.
            w->store(frame.size().width());
            if (c->fetch_add(1) == 0)
                QObject::connect(QThread::currentThread(), &QThread::finished, [e] { e->store(true); });
            if (h->load())
                g->acquire();
            return a;
        };
    }
};

// Runs the main thread's queue up to a call queued now: what was posted before it has run.
bool queueDrained()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&reached] { return reached; });
}

// Smaller than the frames the reader is shown: a frame it is not meant to read.
QImage smallBlankPicture()
{
    QImage picture(QSize(320, 240), QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

class LiveBarcodeScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        cameras->addCamera(QStringLiteral("Desk camera"),
                           QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
        env.env().setCamera(cameras->share());
    }

    std::unique_ptr<LiveBarcodeScannerDialogState> openScanner()
    {
        auto state = std::make_unique<LiveBarcodeScannerDialogState>();
        QObject::connect(state.get(), &LiveBarcodeScannerDialogState::scanned,
                         [this](const QString& code) { results.append(code); });
        QObject::connect(state.get(), &LiveBarcodeScannerDialogState::cancelled,
                         [this] { results.append(QStringLiteral("<cancelled>")); });
        state->start(QStringLiteral("fake:Desk camera"), QStringLiteral("Desk camera"));
        return state;
    }

    // Opens a scanner and waits until its stream runs.
    std::unique_ptr<LiveBarcodeScannerDialogState> scanningScanner(const SteeredReader* steered = nullptr)
    {
        auto state = openScanner();
        if (steered)
            state->decoder().setReader(steered->reader());
        EXPECT_TRUE(waitUntil([&] { return cameras->streamingSessions() == 1; }));
        return state;
    }

    void deliver(int count, const QImage& picture, CameraPixelFormat format = CameraPixelFormat::NV12)
    {
        for (int i = 0; i < count; ++i)
            cameras->deliverImage(picture, format);
    }

    TestEnv env;
    std::unique_ptr<FakeCameraService> cameras;
    QStringList results;
};

// --- Opening -------------------------------------------------------------------------------------

TEST_F(LiveBarcodeScannerTest, OpensTheCameraAtTheMediumPresetAndStreams)
{
    {
        LiveBarcodeScannerDialogState unopened;
        EXPECT_TRUE(unopened.initializing());
        EXPECT_EQ(unopened.status(), starting);
        EXPECT_EQ(unopened.statusLine(), QStringLiteral("Initializing camera..."));
        EXPECT_FALSE(unopened.previewShown());
    }
    // The camera still opening: the status box tells so.
    cameras->setHoldOpens(true);
    auto state = openScanner();
    EXPECT_TRUE(state->initializing());
    EXPECT_EQ(state->statusLine(), QStringLiteral("Initializing camera..."));
    EXPECT_FALSE(state->previewShown());
    cameras->finishHeldOpens();
    ASSERT_TRUE(waitUntil([&] { return cameras->streamingSessions() == 1; }));
    EXPECT_FALSE(state->initializing());
    EXPECT_EQ(state->statusLine(), pointCamera);
    EXPECT_TRUE(state->previewShown());
    EXPECT_TRUE(state->decoder().isRunning());
    EXPECT_EQ(cameras->opened(), QStringList{"Desk camera"});
    EXPECT_EQ(cameras->openedPresets(), QList<CameraPreset>{CameraPreset::Medium});
}

// A camera that cannot open leaves the error on screen: the dialog neither closes nor goes on.
TEST_F(LiveBarcodeScannerTest, ACameraThatCannotOpenLeavesTheErrorUntilTheCloseButton)
{
    cameras->failOpen(QStringLiteral("Desk camera"),
                      QStringLiteral("The camera is in use by another program."));
    auto state = openScanner();
    ASSERT_TRUE(waitUntil([&] { return !state->initializing(); }));
    EXPECT_EQ(state->statusLine(),
              QStringLiteral("Camera error: Exception: The camera is in use by another program."));
    EXPECT_FALSE(state->decoder().isRunning());
    EXPECT_FALSE(state->previewShown());
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(state->closed());
    // The close button's answer is the first the dialog gives: the error gave none before it.
    state->cancel();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QStringList{"<cancelled>"});
}

// A camera whose stream does not start is a camera error too, and lets the reader's worker go.
TEST_F(LiveBarcodeScannerTest, AStreamThatDoesNotStartIsACameraError)
{
    cameras->failStreamStart(true);
    auto state = openScanner();
    ASSERT_TRUE(waitUntil([&] { return state->status().startsWith(QStringLiteral("Camera error: ")); }));
    EXPECT_EQ(
        state->status(),
        QStringLiteral("Camera error: Exception: Camera image stream did not start. (stream_not_started)"));
    EXPECT_FALSE(state->decoder().isRunning());
    EXPECT_TRUE(results.isEmpty());
}

// Closing while the camera still opens: the camera that arrives afterwards is let go at once.
TEST_F(LiveBarcodeScannerTest, CancelWhileTheCameraOpensLetsTheLateCameraGo)
{
    cameras->setHoldOpens(true);
    auto state = openScanner();
    ASSERT_TRUE(waitUntil([&] { return cameras->heldOpens() == 1; }));
    state->cancel();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    cameras->finishHeldOpens();
    ASSERT_TRUE(waitUntil([&] { return cameras->opened().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return cameras->liveSessions() == 0; }));
    EXPECT_FALSE(state->decoder().isRunning());
    EXPECT_EQ(results, QStringList{"<cancelled>"});
}

// --- Frames --------------------------------------------------------------------------------------

// Reading every frame would load the processor for nothing; counting dropped frames would read
// the wrong ones.
TEST_F(LiveBarcodeScannerTest, OnlyEveryThirdAcceptedFrameIsReadAndDroppedFramesDoNotCount)
{
    SteeredReader steered;
    *steered.held = true;
    auto state = scanningScanner(&steered);
    // The frames not to be read are smaller: the one read first, which the held read keeps the
    // only one, must be the third.
    deliver(2, smallBlankPicture());
    EXPECT_EQ(state->frameCount(), 2);
    deliver(1, blankPicture());
    ASSERT_TRUE(waitUntil([&] { return steered.calls->load() == 1; }));
    EXPECT_EQ(steered.lastWidth->load(), medium.width());
    // While the third frame is read, ten more arrive and are dropped uncounted.
    deliver(10, blankPicture());
    EXPECT_EQ(state->frameCount(), 3);
    steered.gate->release();
    ASSERT_TRUE(waitUntil([&] { return state->status() == scanning; }));
    deliver(2, smallBlankPicture());
    deliver(1, blankPicture());
    ASSERT_TRUE(waitUntil([&] { return steered.calls->load() == 2; }));
    EXPECT_EQ(steered.lastWidth->load(), medium.width());
    EXPECT_EQ(state->frameCount(), 6);
    steered.gate->release();
}

// A code of blank text is no code: scanning goes on and the status tells the frame's format.
TEST_F(LiveBarcodeScannerTest, ACodeOfBlankTextIsIgnoredAndScanningGoesOn)
{
    SteeredReader steered;
    *steered.answer = {true, QStringLiteral(" \t\n ")};
    auto state = scanningScanner(&steered);
    deliver(3, blankPicture(), CameraPixelFormat::NV21);
    ASSERT_TRUE(waitUntil([&] { return state->status() == scanning; }));
    EXPECT_EQ(state->formatLabel(), QStringLiteral("NV21"));
    EXPECT_EQ(state->statusLine(), scanning + QStringLiteral("  •  NV21"));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(state->closed());
    EXPECT_EQ(cameras->streamingSessions(), 1);
}

// A read ends the scan with the trimmed text, and the camera and the worker are let go; a
// failing stream stop does not keep the code from its caller.
TEST_F(LiveBarcodeScannerTest, AReadFinishesWithTheTrimmedCodeAndLetsEverythingGo)
{
    cameras->failStreamStops(QStringLiteral("The stream is stuck."));
    auto state = scanningScanner();
    deliver(3, codePicture(QStringLiteral("  ABC-123  ")), CameraPixelFormat::BGRA8888);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QStringList{"ABC-123"});
    EXPECT_TRUE(state->closed());
    EXPECT_FALSE(state->decoder().isRunning());
    EXPECT_EQ(cameras->liveSessions(), 0);
    EXPECT_EQ(cameras->releasedSessions(), 1);
    // Later frames change nothing: the closed scanner takes none in, so none is read.
    const int frames = state->frameCount();
    deliver(6, codePicture());
    EXPECT_EQ(state->frameCount(), frames);
    EXPECT_EQ(results, QStringList{"ABC-123"});
}

// The guide frame on screen is wider than the square the reader searches: a code at its edge,
// outside the square, is not read (the same code inside the square is).
TEST_F(LiveBarcodeScannerTest, ACodeInsideTheGuideButOutsideTheSquareIsNotRead)
{
    // A 1280 x 720 frame fills the largest dialog (900 x 650) cropped, at a scale of 650 / 720:
    // the 620-wide guide covers frame columns 296.6 .. 983.4, the square 345 .. 935.
    const QSize frame(1280, 720);
    const QSizeF guide = LiveBarcodeScannerDialogState::guideSizeFor(1280, 900);
    const qreal scale = std::max(900.0 / frame.width(), 650.0 / frame.height());
    const qreal guideLeft = frame.width() / 2 - guide.width() / scale / 2;
    const BarcodeCrop square = centredBarcodeCrop(frame);
    const QImage symbol = barcodeImage(TestBarcode::Qr, QStringLiteral("EDGE"), 2);
    const int left = int(std::ceil(guideLeft)) + 1;
    ASSERT_LT(left + symbol.width(), square.left);
    const QImage edge = pictureWith(frame, symbol, QPoint(left + symbol.width() / 2, frame.height() / 2));
    ASSERT_TRUE(
        readBarcode(FakeCameraService::frame(edge, CameraPixelFormat::NV12), BarcodeCrop{0, 0, 720}).valid)
        << "the code must be readable where it is";

    auto state = scanningScanner();
    deliver(3, edge);
    ASSERT_TRUE(waitUntil([&] { return state->status() == scanning; }));
    EXPECT_TRUE(results.isEmpty());
    deliver(3, pictureWith(frame, symbol));
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QStringList{"EDGE"});
}

// A frame that does not match its format fails that frame only: the next third frame is read.
TEST_F(LiveBarcodeScannerTest, AMalformedFrameRetriesAndScanningGoesOn)
{
    auto state = scanningScanner();
    deliver(3, blankPicture(), CameraPixelFormat::NV12);
    ASSERT_TRUE(waitUntil([&] { return state->status() == scanning; }));
    const CameraFrame shortFrame = CameraFrame::fromBytes({1280, 720}, CameraPixelFormat::NV12, "NV12",
                                                          {QByteArray(1280 * 100, '\x10')}, {1280});
    for (int i = 0; i < 3; ++i)
        cameras->deliverFrame(shortFrame);
    ASSERT_TRUE(waitUntil([&] { return state->status() == retrying; }));
    EXPECT_EQ(state->formatLabel(), QStringLiteral("NV12")) << "the label keeps the last read frame's format";
    EXPECT_EQ(state->statusLine(), retrying + QStringLiteral("  •  NV12"));
    deliver(3, codePicture(QStringLiteral("AFTER-RETRY")), CameraPixelFormat::YUV420P);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QStringList{"AFTER-RETRY"});
}

// --- Closing -------------------------------------------------------------------------------------

// The close button during a read: nothing is returned, and the read that ends afterwards is dropped.
TEST_F(LiveBarcodeScannerTest, CloseDuringAReadReturnsNothingAndTheLateResultIsIgnored)
{
    SteeredReader steered;
    *steered.held = true;
    *steered.answer = {true, QStringLiteral("LATE-CODE")};
    auto state = scanningScanner(&steered);
    deliver(3, codePicture());
    ASSERT_TRUE(waitUntil([&] { return steered.calls->load() == 1; }));
    state->cancel();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QStringList{"<cancelled>"});
    EXPECT_EQ(cameras->liveSessions(), 0);
    EXPECT_FALSE(state->decoder().isRunning());
    const QString statusBefore = state->status();
    steered.gate->release();
    // The let-go reader's thread ends after that read; then its late result is queued here.
    ASSERT_TRUE(waitUntil([&] { return steered.threadEnded->load(); }));
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(results, QStringList{"<cancelled>"});
    EXPECT_EQ(state->status(), statusBefore);
    state->cancel(); // a closed scanner answers nothing, at once
    EXPECT_EQ(results.size(), 1) << "closed once";
}

// Every way out lets the camera and the worker go, and the next scanner starts both afresh.
TEST_F(LiveBarcodeScannerTest, EachScannerStartsAndLetsGoItsOwnCameraAndWorker)
{
    {
        auto first = scanningScanner();
        deliver(3, codePicture(QStringLiteral("FIRST")));
        ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    }
    {
        auto second = scanningScanner();
        EXPECT_TRUE(second->decoder().isRunning());
        EXPECT_EQ(cameras->liveSessions(), 1);
        second->cancel();
        ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
        EXPECT_EQ(cameras->liveSessions(), 0);
    }
    {
        // Destroyed while scanning (the window closed under it).
        auto third = scanningScanner();
        EXPECT_EQ(cameras->liveSessions(), 1);
    }
    EXPECT_EQ(cameras->liveSessions(), 0);
    EXPECT_EQ(cameras->opened().size(), 3);
    EXPECT_EQ(cameras->releasedSessions(), 3);
    EXPECT_EQ(results, (QStringList{"FIRST", "<cancelled>"}));
}

// --- Layout --------------------------------------------------------------------------------------

struct LayoutCase {
    QSizeF window;
    QSizeF dialog;
    QSizeF guide;
};

TEST(LiveBarcodeScannerLayout, DialogAndGuideSizesFollowTheWindow)
{
    const LayoutCase cases[] = {
        {{980, 760}, {900, 650}, {620, 190}},   // W 980 -> 948 clamped; h0 728 -> 650 clamped
        {{981, 761}, {900, 650}, {620, 190}},   // above the bounds: the fixed 900 x 650
        {{900, 700}, {868, 650}, {620, 190}},   // h0 668 clamped
        {{600, 500}, {568, 468}, {528, 140.4}}, // nothing clamped
        {{400, 560}, {368, 528}, {328, 158.4}}, //
        {{300, 380}, {280, 360}, {240, 120}},   // every minimum
        {{200, 100}, {280, 360}, {240, 120}},   // smaller than the minimums: the minimums
        {{1600, 1200}, {900, 650}, {620, 190}}, //
        {{692, 700}, {660, 650}, {620, 190}},   // guide 620 just reached
        {{312, 392}, {280, 360}, {240, 120}},   // w0 280, h0 360: the minimums exactly
    };
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(LiveBarcodeScannerDialogState::dialogSizeFor(c.window.width(), c.window.height()), c.dialog)
            << c.window.width() << "x" << c.window.height();
        const QSizeF guide = LiveBarcodeScannerDialogState::guideSizeFor(c.window.width(), c.window.height());
        EXPECT_NEAR(guide.width(), c.guide.width(), 1e-9) << c.window.width() << "x" << c.window.height();
        EXPECT_NEAR(guide.height(), c.guide.height(), 1e-9) << c.window.width() << "x" << c.window.height();
    }
}

// --- The dialog on screen ------------------------------------------------------------------------

class LiveBarcodeScannerDialogTest : public LiveBarcodeScannerTest {
protected:
    QObject* openDialog(QmlHarness& qml)
    {
        QObject* root = qml.loadQml(QByteArrayLiteral(R"(
import QtQuick
import Korvalinde.Ui
Item {
    id: root
    property string outcome: "-"
    LiveBarcodeScannerDialog {
        id: dialog
        onScanned: (code) => root.outcome = code
        onDismissed: root.outcome = "<dismissed>"
    }
    function openScanner() { dialog.openFor("fake:Desk camera", "Desk camera") }
}
)"));
        if (root)
            QMetaObject::invokeMethod(root, "openScanner");
        return root;
    }

    QString statusText(QmlHarness& qml) const
    {
        auto* status = qml.find<QQuickItem>(QStringLiteral("scannerStatus"));
        return status ? status->property("text").toString() : QStringLiteral("<missing>");
    }

    // Once the dialog's opening transition is over.
    static void shoot(QmlHarness& qml, const QString& name)
    {
        QObject* dialog = qml.findObject(QStringLiteral("liveBarcodeScanner"));
        EXPECT_TRUE(qml.waitFor([&] { return dialog && dialog->property("opened").toBool(); }));
        if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR")) {
            qml.waitFor([] { return false; }, 300);
            qml.screenshot(name);
        }
    }
};

// The dialog as the user meets it: the status line follows the scan, the preview shows the
// camera's frames, a read closes it with the code.
TEST_F(LiveBarcodeScannerDialogTest, ScansWithTheFakeCameraAndClosesWithTheCode)
{
    QmlHarness qml(QSize(1100, 800));
    QObject* root = openDialog(qml);
    ASSERT_TRUE(root);
    auto* dialog = qml.findObject(QStringLiteral("liveBarcodeScanner"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("width").toReal(), 900);
    EXPECT_EQ(dialog->property("height").toReal(), 650);
    auto* guide = qml.find<QQuickItem>(QStringLiteral("scannerGuide"));
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->width(), 620);
    EXPECT_EQ(guide->height(), 190);
    EXPECT_EQ(qml.find<QQuickItem>(QStringLiteral("scannerTitle"))->property("text").toString(),
              QStringLiteral("SCAN BARCODE"));
    ASSERT_TRUE(qml.waitFor([&] { return cameras->streamingSessions() == 1; }));
    EXPECT_EQ(statusText(qml), pointCamera);

    // A code at the guide's edge shows in the preview but is not read.
    const QImage symbol = barcodeImage(TestBarcode::Ean13, QStringLiteral("5901234123457"), 2, 90);
    const QImage offCentre = pictureWith(medium, symbol, QPoint(96, 240));
    for (int i = 0; i < 3; ++i)
        cameras->deliverImage(offCentre, CameraPixelFormat::NV12);
    ASSERT_TRUE(qml.waitFor([&] { return statusText(qml) == scanning + QStringLiteral("  •  NV12"); }));
    EXPECT_TRUE(qml.find<QQuickItem>(QStringLiteral("scannerPreview"))->isVisible());
    shoot(qml, QStringLiteral("live_barcode_scanner_scanning.png"));

    for (int i = 0; i < 3; ++i)
        cameras->deliverImage(pictureWith(medium, symbol), CameraPixelFormat::NV12);
    ASSERT_TRUE(qml.waitFor([&] { return root->property("outcome").toString() != QStringLiteral("-"); }));
    EXPECT_EQ(root->property("outcome").toString(), QStringLiteral("5901234123457"));
    EXPECT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(cameras->liveSessions(), 0);
}

// A camera error stays on screen over the black camera area until the close button.
TEST_F(LiveBarcodeScannerDialogTest, ShowsTheCameraErrorUntilTheCloseButton)
{
    cameras->failOpen(QStringLiteral("Desk camera"),
                      QStringLiteral("The camera is in use by another program."));
    QmlHarness qml(QSize(700, 560));
    QObject* root = openDialog(qml);
    ASSERT_TRUE(root);
    auto* dialog = qml.findObject(QStringLiteral("liveBarcodeScanner"));
    EXPECT_EQ(dialog->property("width").toReal(), 668);
    EXPECT_EQ(dialog->property("height").toReal(), 528);
    ASSERT_TRUE(qml.waitFor([&] { return statusText(qml).startsWith(QStringLiteral("Camera error: ")); }));
    EXPECT_EQ(statusText(qml),
              QStringLiteral("Camera error: Exception: The camera is in use by another program."));
    EXPECT_FALSE(qml.find<QQuickItem>(QStringLiteral("scannerPreview"))->isVisible());
    shoot(qml, QStringLiteral("live_barcode_scanner_camera_error.png"));
    qml.settle();
    EXPECT_TRUE(dialog->property("visible").toBool());
    ASSERT_TRUE(qml.click(QStringLiteral("scannerClose")));
    ASSERT_TRUE(
        qml.waitFor([&] { return root->property("outcome").toString() == QStringLiteral("<dismissed>"); }));
    EXPECT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
}

} // namespace
