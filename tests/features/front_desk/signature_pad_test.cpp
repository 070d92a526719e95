#include "features/front_desk/signature_canvas.h"
#include "features/front_desk/signature_controller.h"
#include "platform/app_error.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QString pngFailure(const SignatureController& pad)
{
    try {
        pad.png();
    } catch (const AppError& error) {
        return error.text();
    }
    return {};
}

bool ink(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The pad shown 600 x 200, as in a narrow dialog.
struct SignaturePadTest : ::testing::Test {
    SignatureController pad;
    SignatureCanvas canvas;

    void SetUp() override
    {
        canvas.setController(&pad);
        canvas.setSize(QSizeF(600, 200));
    }
};

// A tap and a two-point stroke draw at most a short line and are no signature.
TEST_F(SignaturePadTest, ATapAndATwoPointStrokeAreNoSignature)
{
    canvas.pointerDown(1, {100, 100});
    canvas.pointerUp(1);
    canvas.pointerDown(1, {200, 100});
    canvas.pointerMove(1, {260, 100});
    canvas.pointerUp(1);
    ASSERT_EQ(pad.strokes().size(), 2);
    EXPECT_FALSE(pad.hasSignature());
    EXPECT_EQ(pngFailure(pad), QStringLiteral("Bad state: Please draw your signature first."));
    canvas.pointerDown(1, {300, 100});
    canvas.pointerMove(1, {320, 110});
    canvas.pointerMove(1, {340, 100});
    EXPECT_TRUE(pad.hasSignature());
    EXPECT_EQ(pngFailure(pad), QString());
}

// A drag beyond the pad's edges continues along them.
TEST_F(SignaturePadTest, ADragPastTheEdgeStaysOnIt)
{
    canvas.pointerDown(7, {500, 100});
    canvas.pointerMove(7, {700, 100});
    canvas.pointerMove(7, {650, -40});
    const auto& stroke = pad.strokes().first();
    EXPECT_EQ(stroke[1], QPointF(1.0, 0.5));
    EXPECT_EQ(stroke[2], QPointF(1.0, 0.0));
}

// While one pointer draws, a second neither starts a stroke nor moves the first, for its whole
// contact; the first pointer's release frees the pad.
TEST_F(SignaturePadTest, ASecondPointerIsIgnored)
{
    canvas.pointerDown(1, {60, 100});
    canvas.pointerDown(2, {300, 50});
    canvas.pointerMove(2, {320, 60});
    canvas.pointerMove(1, {120, 100});
    canvas.pointerUp(2);
    canvas.pointerMove(1, {180, 100});
    ASSERT_EQ(pad.strokes().size(), 1);
    EXPECT_EQ(pad.strokes().first(), (QList<QPointF>{{0.1, 0.5}, {0.2, 0.5}, {0.3, 0.5}}));
    canvas.pointerUp(1);
    EXPECT_FALSE(canvas.activePointer().has_value());
    canvas.pointerDown(2, {300, 50});
    EXPECT_EQ(pad.strokes().size(), 2);
}

// The PNG is 1200 x 400 on white with the stroke at the same relative place, 4 pixels wide
// (it was 2 on the 600-wide pad).
TEST_F(SignaturePadTest, ThePngIsTwelveHundredByFourHundredWithAFourPixelStroke)
{
    canvas.pointerDown(1, {150, 100});
    canvas.pointerMove(1, {300, 100});
    canvas.pointerMove(1, {450, 100});
    canvas.pointerUp(1);
    QImage image;
    ASSERT_TRUE(image.loadFromData(pad.png(), "PNG"));
    EXPECT_EQ(image.size(), QSize(1200, 400));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1199, 399), qRgb(255, 255, 255));
    int inked = 0;
    for (int y = 190; y < 210; ++y)
        inked += ink(image, 600, y) ? 1 : 0;
    EXPECT_EQ(inked, 4);
    EXPECT_TRUE(ink(image, 600, 199) && ink(image, 600, 200));
    EXPECT_TRUE(ink(image, 302, 200));
    EXPECT_FALSE(ink(image, 290, 200));
    EXPECT_TRUE(ink(image, 898, 200));
    EXPECT_FALSE(ink(image, 910, 200));
    EXPECT_EQ(QColor(image.pixel(600, 200)).rgb() & 0xFFFFFF, 0x152B48u);

    // The screen draws the same strokes at its own size, 2 pixels wide.
    QImage screen(600, 200, QImage::Format_RGB32);
    {
        QPainter painter(&screen);
        SignatureController::paint(painter, QSizeF(600, 200), pad.strokes());
    }
    int onScreen = 0;
    for (int y = 90; y < 110; ++y)
        onScreen += ink(screen, 300, y) ? 1 : 0;
    EXPECT_EQ(onScreen, 2);
}

// clear empties the pad.
TEST_F(SignaturePadTest, ClearEmptiesThePad)
{
    int changes = 0;
    QObject::connect(&pad, &SignatureController::changed, [&] { ++changes; });
    canvas.pointerDown(1, {10, 10});
    canvas.pointerMove(1, {20, 10});
    canvas.pointerMove(1, {30, 10});
    EXPECT_TRUE(pad.hasSignature());
    pad.clear();
    EXPECT_TRUE(pad.strokes().isEmpty());
    EXPECT_FALSE(pad.hasSignature());
    EXPECT_EQ(changes, 4);
    pad.move({0.5, 0.5}); // no stroke: nothing happens
    EXPECT_EQ(changes, 4);
}

} // namespace
