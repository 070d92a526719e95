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
// A phone camera's photo of 12 megapixels (4000 x 3000), grainy as such photos are, so it takes as
// long to read; `seed` makes each one differ. Its path; fails the test when it cannot be written.
QString writeCameraJpeg(const QString& folder, const QString& name, int seed);

} // namespace test_images
