/*
 * Paints the round photo item straight onto a canvas to check its pixels, then loads it inside the
 * StaffAvatar component to check which source it ends up showing. The test pictures are
 * single-colour PNGs built in memory, passed as base64 text or written to a file and passed as a
 * link. Colour tells the sources apart: blue comes from the bytes, red from the link. A picture
 * may still be loading once the component exists, so the avatar test waits for that to end before
 * it looks at anything.
 */
#include "core/ui/round_picture.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

const QColor Blue(0x14, 0x6C, 0xBE);

// PNG is lossless, so a filled image keeps its exact colour and the tests can compare pixels for
// equality.
QByteArray pngOf(QSize size, QColor colour = Blue)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString base64Of(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// What the item paints on a transparent canvas of its size.
QImage painted(RoundPicture& picture)
{
    QImage canvas(QSize(int(picture.width()), int(picture.height())), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    picture.paint(&painter);
    return canvas;
}

} // namespace

// The picture fills the circle and nothing outside it, whatever its shape.
TEST(RoundPictureTest, DrawsThePictureInsideTheCircleOnly)
{
    for (const QSize source : {QSize(40, 40), QSize(120, 30), QSize(9, 600)}) {
        SCOPED_TRACE(testing::Message() << source.width() << "x" << source.height());
        RoundPicture picture;
        picture.setSize(QSizeF(30, 30));
        picture.setPhotoBase64(base64Of(pngOf(source)));
        ASSERT_TRUE(picture.shown());
        const QImage canvas = painted(picture);
        // (3, 3) is the closest of these to the circle: its centre is 11.5 pixels from the middle
        // on both axes, about 16.3 in all, which is beyond the radius of 15 and its soft edge.
        for (const QPoint corner : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 29), QPoint(29, 29), QPoint(3, 3)})
            EXPECT_EQ(qAlpha(canvas.pixel(corner)), 0) << corner.x() << "," << corner.y();
        // These catch a picture that is fitted rather than cropped: 120x30 fitted into 30 pixels
        // would be 7.5 high and leave (15, 1) transparent.
        for (const QPoint inside :
             {QPoint(15, 15), QPoint(15, 1), QPoint(1, 15), QPoint(28, 15), QPoint(15, 28)})
            EXPECT_EQ(QColor(canvas.pixel(inside)), Blue) << inside.x() << "," << inside.y();
    }
}

TEST(RoundPictureTest, ALargePictureIsDecodedSmall)
{
    const QImage decoded = RoundPicture::decode(pngOf(QSize(2000, 1000)));
    // The longer side comes down to 512 and the ratio is kept, so 2000x1000 becomes 512x256.
    EXPECT_EQ(decoded.size(), QSize(512, 256));
    EXPECT_TRUE(RoundPicture::decode("not a picture").isNull());
}

// Bytes first, then the link, then the label or the person icon.
struct AvatarCase {
    const char* name;
    // goodBytes is looked at before badBytes; with both false the avatar gets no bytes.
    bool goodBytes;
    bool badBytes;
    const char* link; // "good", "missing", "blank" or ""
    const char* label;
    bool pictureShown;
    const char* fallback; // "label", "icon" or ""
};

class StaffAvatarTest : public ::testing::TestWithParam<AvatarCase> {};

TEST_P(StaffAvatarTest, ShowsThePictureItCanElseItsFallback)
{
    const AvatarCase& c = GetParam();
    TestEnv env;
    const QString good = QDir(env.dir()).filePath(QStringLiteral("staff.png"));
    {
        // The inner block closes the file, which flushes it, before the avatar opens the link.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(QSize(8, 8), QColor(Qt::red)));
    }
    // "missing" adds an x to the good path, so the link is well formed but names no file.
    const QString link = QLatin1String(c.link) == QLatin1String("good") ? QUrl::fromLocalFile(good).toString()
                         : QLatin1String(c.link) == QLatin1String("missing")
                             ? QUrl::fromLocalFile(good + "x").toString()
                         : QLatin1String(c.link) == QLatin1String("blank") ? QStringLiteral("   ")
                                                                           : QString();
    const QString bytes = c.goodBytes  ? base64Of(pngOf(QSize(8, 8)))
                          : c.badBytes ? QStringLiteral("bm90IGEgcGljdHVyZQ==")
                                       : QString();
    QmlHarness qml;
    auto* avatar = qobject_cast<QQuickItem*>(
        qml.load(QStringLiteral("StaffAvatar"), {{"radius", 15},
                                                 {"photoBase64", bytes},
                                                 {"photoUrl", link},
                                                 {"label", QString::fromLatin1(c.label)}}));
    ASSERT_NE(avatar, nullptr);
    // The width is twice the radius passed in.
    EXPECT_EQ(avatar->width(), 30);
    auto* picture = qml.find<RoundPicture>(QStringLiteral("staffAvatarPicture"));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(qml.waitFor([&] { return !picture->loading(); }));
    qml.settle();
    EXPECT_EQ(picture->shown(), c.pictureShown);
    if (c.pictureShown) { // the link's picture is red, the bytes' blue
        // The "bytes" case also has a good link, so blue proves that the bytes took precedence.
        EXPECT_EQ(QColor(picture->picture().pixel(4, 4)), c.goodBytes ? Blue : QColor(Qt::red));
    }
    EXPECT_EQ(picture->isVisible(), c.pictureShown);
    // An empty fallback matches neither name, so when a picture shows, both the label and the icon
    // must be hidden.
    EXPECT_EQ(qml.find(QStringLiteral("staffAvatarLabel"))->isVisible(),
              QLatin1String(c.fallback) == QLatin1String("label"));
    EXPECT_EQ(qml.find(QStringLiteral("staffAvatarIcon"))->isVisible(),
              QLatin1String(c.fallback) == QLatin1String("icon"));
    qml.checkNoWarnings();
}

INSTANTIATE_TEST_SUITE_P(
    Avatar, StaffAvatarTest,
    ::testing::Values(AvatarCase{"bytes", true, false, "good", "AB", true, ""},
                      AvatarCase{"undecodableBytesThenLink", false, true, "good", "AB", true, ""},
                      AvatarCase{"link", false, false, "good", "", true, ""},
                      AvatarCase{"undecodableBytesNoLink", false, true, "", "AB", false, "label"},
                      AvatarCase{"missingLink", false, false, "missing", "AB", false, "label"},
                      AvatarCase{"blankLinkNoLabel", false, false, "blank", "", false, "icon"},
                      AvatarCase{"nothing", false, false, "", "", false, "icon"}),
    [](const auto& info) { return std::string(info.param.name); });
