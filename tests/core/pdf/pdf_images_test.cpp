#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_images.h"

#include "support/pdf_text.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QDir>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

const QColor Tan(0xD2, 0xB4, 0x8C);
const QColor Navy(0x0D, 0x47, 0xA1);

// One kind of picture file: how it is made, as the file's bytes, and the colour it shows.
struct PictureKind {
    const char* name;
    const char* format; // the file's kind, as QImageWriter names it
    std::function<QImage()> make;
};

// Wide like a banner or a scanned strip: 1600 by 100, reduced as it is read for print.
const QSize PictureSize(1600, 100);

QImage flatOf(QImage::Format format, const QColor& colour)
{
    QImage image(PictureSize, QImage::Format_ARGB32);
    image.fill(colour);
    return image.convertToFormat(format);
}

// A picture of one palette colour stored one bit a pixel, as many tools write a flat picture.
QImage oneBit(QImage::Format format, const QList<QRgb>& table, int index)
{
    QImage image(PictureSize, format);
    image.setColorTable(table);
    image.fill(index);
    return image;
}

const QList<PictureKind>& kinds()
{
    static const QList<PictureKind> all{
        {"png_1bit_palette", "png",
         [] {
             return oneBit(QImage::Format_Mono, {Tan.rgb(), Navy.rgb()}, 0);
         }},
        {"png_1bit_one_colour", "png", [] { return oneBit(QImage::Format_MonoLSB, {Tan.rgb()}, 0); }},
        {"png_1bit_black_white", "png",
         [] {
             return oneBit(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, 0);
         }},
        {"png_indexed", "png",
         [] {
             return oneBit(QImage::Format_Indexed8, {Navy.rgb(), Tan.rgb()}, 1);
         }},
        {"png_grey", "png", [] { return flatOf(QImage::Format_Grayscale8, Tan); }},
        {"png_grey_16bit", "png", [] { return flatOf(QImage::Format_Grayscale16, Tan); }},
        {"png_rgb_16bit", "png", [] { return flatOf(QImage::Format_RGBX64, Tan); }},
        {"png_rgba_16bit", "png",
         [] { return flatOf(QImage::Format_RGBA64, QColor(0xD2, 0xB4, 0x8C, 128)); }},
        {"png_half_transparent", "png",
         [] { return flatOf(QImage::Format_ARGB32, QColor(0xD2, 0xB4, 0x8C, 128)); }},
        {"png_rgb", "png", [] { return flatOf(QImage::Format_RGB888, Tan); }},
        {"jpeg", "jpeg", [] { return flatOf(QImage::Format_RGB32, Tan); }},
        {"jpeg_grey", "jpeg", [] { return flatOf(QImage::Format_Grayscale8, Tan); }},
        {"webp", "webp", [] { return flatOf(QImage::Format_RGB32, Tan); }},
        {"bmp_1bit_palette", "bmp",
         [] {
             return oneBit(QImage::Format_Mono, {Tan.rgb(), Navy.rgb()}, 0);
         }},
        {"bmp_indexed", "bmp",
         [] {
             return oneBit(QImage::Format_Indexed8, {Navy.rgb(), Tan.rgb()}, 1);
         }},
    };
    return all;
}

// What the picture looks like on a white page: its colour over white.
QColor onWhite(const QImage& picture)
{
    const QColor c = picture.convertToFormat(QImage::Format_ARGB32).pixelColor(800, 50);
    const auto over = [&](int channel) { return (channel * c.alpha() + 255 * (255 - c.alpha())) / 255; };
    return QColor(over(c.red()), over(c.green()), over(c.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Every kind of picture the application takes prints as it looks, fitted and stretched alike:
// a palette, grey or 16-bit picture is not printed as a black-and-white bit mask.
TEST(PdfImagesTest, EveryPictureKindPrintsInItsOwnColours)
{
    TestEnv env;
    QList<std::pair<QString, QString>> files; // name, path
    for (const PictureKind& kind : kinds()) {
        const QString path = QDir(env.dir()).filePath(QString::fromLatin1(kind.name) + u'.' + kind.format);
        QImageWriter writer(path, kind.format);
        if (qstrcmp(kind.format, "jpeg") == 0)
            writer.setQuality(100);
        ASSERT_TRUE(writer.write(kind.make())) << kind.name << ": " << writer.errorString().toStdString();
        files.append({QString::fromLatin1(kind.name), path});
    }
    // One colour in a palette of one, one bit a pixel: as image tools write a flat picture.
    files.append(
        {QStringLiteral("png_1bit_palette_of_one"), sourcePath("/tests/data/pictures/tan_1bit_palette.png")});
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name.toStdString());
        // What the file holds is what must print (a JPEG is near the colour, not on it).
        const QImage read(path);
        ASSERT_FALSE(read.isNull());
        const QColor expected = onWhite(read);

        const QImage fitted = PdfImages::loadForPrint(path, QSizeF(400, 25));
        // Reduced much further, as a card's picture box takes it.
        const QImage small = PdfImages::loadForPrint(path, QSizeF(103, 103));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QImage stretched = PdfImages::decodeStretched(file.readAll(), QSizeF(400, 25));
        PdfFlow flow(QPageSize(QPageSize::Letter), QMarginsF(72, 72, 72, 72));
        flow.block([](const PdfCanvas&, double) { return 183.0; },
                   [&](const PdfCanvas& c, const QRectF& r) {
                       c.image(QRectF(r.left(), r.top(), 400, 25), fitted);
                       c.imageFilled(QRectF(r.left(), r.top() + 40, 400, 25), stretched, 4);
                       c.image(QRectF(r.left(), r.top() + 80, 103, 103), small);
                   });
        const QString pdf = pdf_text::keep(flow.toPdf({QStringLiteral("t"), QStringLiteral("a"), {}}),
                                           name + QStringLiteral(".pdf"));
        const QImage page = pdf_text::renderPage(pdf, 1, 72);
        ASSERT_FALSE(page.isNull());
        // Samples inside each picture, away from its edges: every one has the picture's colour.
        QList<QPoint> samples;
        for (const int top : {72, 72 + 40})
            samples << QPoint(72 + 30, top + 12) << QPoint(72 + 200, top + 12) << QPoint(72 + 370, top + 12);
        // The small one stands 6.4 points high in the middle of its box.
        samples << QPoint(72 + 15, 72 + 80 + 51) << QPoint(72 + 51, 72 + 80 + 51)
                << QPoint(72 + 90, 72 + 80 + 51);
        {
            for (const QPoint at : samples) {
                const QColor seen = page.pixelColor(at);
                EXPECT_TRUE(near(seen, expected, 6))
                    << "at " << at.x() << "," << at.y() << " seen " << seen.name().toStdString()
                    << " expected " << expected.name().toStdString();
            }
        }
    }
}
