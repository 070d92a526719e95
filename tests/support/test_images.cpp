/*
 * Makes images in memory, either of one colour or with computed grain, and encodes them as base64
 * PNG text or as JPEG files.
 */
#include "support/test_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>

#include <gtest/gtest.h>

namespace test_images {

QString pngBase64(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QImage flat(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString writeFlatJpeg(const QString& folder, const QString& name, QSize size, const QColor& colour)
{
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(flat(size, colour).save(path, "JPG")) << path.toStdString();
    return path;
}

QString writeCameraJpeg(const QString& folder, const QString& name, int seed)
{
    QImage shot(4000, 3000, QImage::Format_RGB32);
    // Unsigned arithmetic wraps, so any seed is allowed; seed 0 starts at 1. The same seed gives
    // the same pixels.
    quint32 grain = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < shot.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            grain = grain * 1664525u + 1013904223u;
            // The top six bits give a grain of 0 to 63.
            const int v = int(grain >> 26);
            // Blue also rises down the picture, before grain: 120 at y = 0, 183 at y = 2999.
            line[x] = qRgb(150 + v + seed % 8 * 10, 140 + v, 120 + y * 64 / shot.height() + v);
        }
    }
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(shot.save(path, "JPG", 92)) << path.toStdString();
    return path;
}
} // namespace test_images
