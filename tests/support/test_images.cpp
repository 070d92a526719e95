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

} // namespace test_images
