#include "platform/app_error.h"
#include "platform/barcode/barcode_frame_reader.h"
#include "support/barcode_images.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"

#include <QColor>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::string nameOf(CameraPixelFormat format)
{
    static const char* names[] = {"Invalid",  "ARGB8888", "XRGB8888", "BGRA8888", "BGRX8888", "ABGR8888",
                                  "XBGR8888", "RGBA8888", "RGBX8888", "NV12",     "NV21",     "YUV420P",
                                  "YV12",     "Y8",       "Jpeg",     "Other"};
    return names[int(format)];
}

// --- The searched square -------------------------------------------------------------------------

struct CropCase {
    QSize frame;
    BarcodeCrop crop;
};

// A square off by one or outside the frame would search the wrong pixels or read past them.
TEST(BarcodeCrop, CentredSquareOfEightyTwoPercent)
{
    const CropCase cases[] = {
        {{1280, 720}, {345, 65, 590}},  // 590.4
        {{640, 480}, {123, 43, 394}},   // 393.6
        {{1920, 1080}, {517, 97, 886}}, // 885.6
        {{641, 481}, {123, 43, 394}},   // odd sizes: remainders dropped
        {{1281, 721}, {345, 65, 591}},  // 591.22
        {{480, 640}, {43, 123, 394}},   // portrait
        {{720, 1280}, {65, 345, 590}},
        {{25, 25}, {2, 2, 21}},   // 20.5 rounds up
        {{75, 200}, {6, 69, 62}}, // 61.5 rounds up
        {{1, 1}, {0, 0, 1}},
        {{3, 100}, {0, 49, 2}},
        {{0, 0}, {0, 0, 0}},
    };
    for (const CropCase& c : cases)
        EXPECT_EQ(centredBarcodeCrop(c.frame), c.crop) << c.frame.width() << "x" << c.frame.height();
}

TEST(BarcodeCrop, NeverLeavesTheFrame)
{
    for (int w = 1; w <= 64; ++w)
        for (int h = 1; h <= 64; ++h) {
            const BarcodeCrop crop = centredBarcodeCrop({w, h});
            ASSERT_GE(crop.left, 0);
            ASSERT_GE(crop.top, 0);
            ASSERT_GE(crop.side, 1);
            ASSERT_LE(crop.left + crop.side, w) << w << "x" << h;
            ASSERT_LE(crop.top + crop.side, h) << w << "x" << h;
        }
}

// --- Every pixel format through the whole frame path ---------------------------------------------

struct Symbol {
    TestBarcode kind;
    QString text;
};

const Symbol symbols[] = {
    {TestBarcode::Ean13, QStringLiteral("5901234123457")},
    // Read as a UPC-A by the reader, which would drop the leading 0.
    {TestBarcode::Ean13, QStringLiteral("0036000291452")},
    {TestBarcode::Code128, QStringLiteral("1Z999AA10123456784")},
    {TestBarcode::Qr, QStringLiteral("PKG-1765761600000000 parcel")},
};

class FrameFormat : public ::testing::TestWithParam<CameraPixelFormat> {};

// A wrong view of a layout (an RGB view of a 4:2:0 frame, a swapped byte order, a dropped stride)
// reads noise or past the buffer and finds nothing.
TEST_P(FrameFormat, ReadsEveryKindOfCodeAsTheCameraHandsItOver)
{
    for (const Symbol& symbol : symbols) {
        // A frame whose rows are not a multiple of 4 bytes wide tests the strides too.
        const QImage code = barcodeImage(symbol.kind, symbol.text, 2);
        ASSERT_LT(code.width(), centredBarcodeCrop(QSize(1282, 722)).side)
            << "the symbol must fit the square";
        const QImage picture = pictureWith(QSize(1282, 722), code);
        const CameraFrame frame = FakeCameraService::frame(picture, GetParam());
        ASSERT_TRUE(frame.isValid());
        EXPECT_EQ(frame.pixelFormat(), GetParam());
        const BarcodeRead read = readBarcode(frame, centredBarcodeCrop(frame.size()));
        EXPECT_TRUE(read.valid) << symbol.text.toStdString() << " in " << frame.formatName().toStdString();
        EXPECT_EQ(read.text, symbol.text);
    }
}

// The fake's frames are what the camera system itself reads them as: colours converted by Qt's
// own converter match the picture, so the byte orders the reader assumes are the real ones.
TEST_P(FrameFormat, FakeFramesAreWhatTheCameraSystemReads)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            picture.setPixel(x, y, qRgb(220, 30, 30));
            picture.setPixel(x + 32, y, qRgb(30, 200, 40));
            picture.setPixel(x, y + 24, qRgb(30, 40, 210));
        }
    const CameraFrame frame = FakeCameraService::frame(picture, GetParam());
    const QImage seen = frame.toImage();
    ASSERT_FALSE(seen.isNull()) << frame.formatName().toStdString();
    ASSERT_EQ(seen.size(), picture.size());
    const bool grey = GetParam() == CameraPixelFormat::Y8;
    for (const QPoint p : {QPoint(10, 10), QPoint(42, 10), QPoint(10, 34), QPoint(42, 34)}) {
        const QColor want =
            grey ? QColor(qGray(picture.pixel(p)), qGray(picture.pixel(p)), qGray(picture.pixel(p)))
                 : QColor(picture.pixel(p));
        const QColor got(seen.pixel(p));
        EXPECT_NEAR(got.red(), want.red(), 24)
            << frame.formatName().toStdString() << " at " << p.x() << "," << p.y();
        EXPECT_NEAR(got.green(), want.green(), 24) << frame.formatName().toStdString();
        EXPECT_NEAR(got.blue(), want.blue(), 24) << frame.formatName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Camera, FrameFormat, ::testing::ValuesIn(FakeCameraService::frameFormats()),
                         [](const auto& info) { return nameOf(info.param); });

// --- Frames that do not match their format -------------------------------------------------------

struct BadFrame {
    const char* name;
    CameraFrame frame;
};

// A driver that hands over fewer bytes than the size calls for must fail the frame, not make the
// reader run off the end of the buffer (this test runs under the address sanitizer too).
TEST(BarcodeFrameReader, FramesThatDoNotMatchTheirFormatFailAndAreNotRead)
{
    const QSize size(1280, 720);
    const QByteArray jpegOfOtherSize = [] {
        const CameraFrame small = FakeCameraService::frame(
            pictureWith(QSize(320, 240), barcodeImage(TestBarcode::Qr, QStringLiteral("X"))),
            CameraPixelFormat::Jpeg);
        const CameraFrame::Plane plane = small.planes().constFirst();
        return QByteArray(reinterpret_cast<const char*>(plane.bits), plane.size);
    }();
    const BadFrame frames[] = {
        {"NV12 one row short", CameraFrame::fromBytes(size, CameraPixelFormat::NV12, "NV12",
                                                      {QByteArray(1280 * 719, 'x')}, {1280})},
        {"NV21 stride below width",
         CameraFrame::fromBytes(size, CameraPixelFormat::NV21, "NV21", {QByteArray(640 * 720, 'x')}, {640})},
        {"YUV420P no planes", CameraFrame::fromBytes(size, CameraPixelFormat::YUV420P, "YUV420P", {}, {})},
        {"BGRA8888 as if three bytes a pixel",
         CameraFrame::fromBytes(size, CameraPixelFormat::BGRA8888, "BGRA8888",
                                {QByteArray(1280 * 3 * 720, 'x')}, {1280 * 3})},
        {"RGBA8888 last row short",
         CameraFrame::fromBytes(size, CameraPixelFormat::RGBA8888, "RGBA8888",
                                {QByteArray(1280 * 4 * 720 - 1, 'x')}, {1280 * 4})},
        {"JPEG of garbage",
         CameraFrame::fromBytes(size, CameraPixelFormat::Jpeg, "Jpeg", {QByteArray(5000, '\x7f')}, {0})},
        {"JPEG of another size",
         CameraFrame::fromBytes(size, CameraPixelFormat::Jpeg, "Jpeg", {jpegOfOtherSize}, {0})},
        {"other layout without a converter",
         CameraFrame::fromBytes(size, CameraPixelFormat::Other, "UYVY", {QByteArray(1280 * 2 * 720, 'x')},
                                {2560})},
        {"invalid",
         CameraFrame::fromBytes(size, CameraPixelFormat::Invalid, "Invalid", {QByteArray(100, 'x')}, {10})},
        {"empty", CameraFrame()},
    };
    for (const BadFrame& bad : frames)
        EXPECT_THROW(readBarcode(bad.frame, centredBarcodeCrop(size)), AppError) << bad.name;
    // A square outside the frame is refused as well.
    const CameraFrame fine =
        CameraFrame::fromBytes(size, CameraPixelFormat::Y8, "Y8", {QByteArray(1280 * 720, '\xff')}, {1280});
    EXPECT_FALSE(readBarcode(fine, centredBarcodeCrop(size)).valid);
    EXPECT_THROW(readBarcode(fine, BarcodeCrop{1000, 65, 590}), AppError);
}

// --- The worker ---------------------------------------------------------------------------------

// A worker left running after the scanner closed keeps a thread per scan; a stopped worker must
// refuse frames instead of hanging the caller.
TEST(BarcodeDecoder, StartAndStopAreIdempotentAndAStoppedWorkerRefusesFrames)
{
    BarcodeDecoder decoder;
    const CameraFrame frame = FakeCameraService::frame(
        pictureWith(QSize(640, 480), barcodeImage(TestBarcode::Code128, QStringLiteral("ABC-42"))),
        CameraPixelFormat::NV12);
    EXPECT_THROW(runTask(decoder.decode(frame, centredBarcodeCrop(frame.size()))), AppError);
    decoder.stop();
    runTask(decoder.start());
    runTask(decoder.start());
    EXPECT_TRUE(decoder.isRunning());
    EXPECT_EQ(decoder.startedWorkers(), 1);
    const BarcodeRead read = runTask(decoder.decode(frame, centredBarcodeCrop(frame.size())));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.text, QStringLiteral("ABC-42"));
    decoder.stop();
    decoder.stop();
    EXPECT_FALSE(decoder.isRunning());
    EXPECT_THROW(runTask(decoder.decode(frame, centredBarcodeCrop(frame.size()))), AppError);
    runTask(decoder.start());
    EXPECT_EQ(decoder.startedWorkers(), 2);
}

// The read runs off the caller's thread, and a worker stopped in the middle of a read neither
// blocks the caller nor delivers the late result.
TEST(BarcodeDecoder, ReadsOnItsOwnThreadAndAStopDoesNotWaitForTheRead)
{
    BarcodeDecoder decoder;
    auto gate = std::make_shared<QSemaphore>();
    auto readerThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    decoder.setReader([gate, readerThread](const CameraFrame&, const BarcodeCrop&) {
        readerThread->store(QThread::currentThread());
        gate->acquire();
        return BarcodeRead{true, QStringLiteral("LATE")};
    });
    runTask(decoder.start());
    const CameraFrame frame =
        CameraFrame::fromBytes({8, 8}, CameraPixelFormat::Y8, "Y8", {QByteArray(64, '\xff')}, {8});
    bool finished = false;
    bool failed = false;
    // A named lambda: the coroutine reads its captures after the call returns.
    const auto waitForRead = [&]() -> QCoro::Task<void> {
        try {
            co_await decoder.decode(frame, centredBarcodeCrop(frame.size()));
        } catch (const AppError&) {
            failed = true;
        }
        finished = true;
    };
    auto pending = waitForRead();
    ASSERT_TRUE(waitUntil([&] { return readerThread->load() != nullptr; }));
    EXPECT_NE(readerThread->load(), QThread::currentThread());
    decoder.stop();
    EXPECT_FALSE(finished);
    gate->release();
    // The read ends on its own; the waiting caller gets its result and the thread goes.
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(failed);
}

} // namespace
