#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures the tests hand to the code under test.
namespace test_images {

// The picture as PNG bytes in base64, as settings keep a logo and a receipt its signature.
QString pngBase64(const QImage& image);
// A picture of one colour.
QImage flat(QSize size, const QColor& colour);
// A JPEG of one colour written into the folder as `name`; its path. Fails the test when it
// cannot be written.
QString writeFlatJpeg(const QString& folder, const QString& name, QSize size, const QColor& colour);

} // namespace test_images
