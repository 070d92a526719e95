/*
 * Draws a noisy gradient, tints copies of it and saves them as JPEG files. The slow per-pixel
 * noise is cached, so later pictures of the same look cost a copy and a translucent fill. To get
 * many files with different bytes, a few pictures are encoded, read back and written out
 * repeatedly with a numbered comment segment spliced in, which leaves the compressed image data as
 * it was.
 */
#include "camera_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace bench {
namespace {

QImage grain(const CameraLook& look)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, look.from);
    gradient.setColorAt(1, look.to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(look.seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -12 to 11, added alike to red, green and blue, so the noise changes brightness
            // and keeps the tone. Without the clamp, a channel of 250 plus 11 would wrap round to
            // 5.
            const int g = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + g, 0, 255), std::clamp(qGreen(p) + g, 0, 255),
                           std::clamp(qBlue(p) + g, 0, 255));
        }
    }
    return image;
}

} // namespace

QImage cameraPicture(int n, const CameraLook& look)
{
    // One grain per look, kept for the process: making it is most of a picture's cost.
    static std::map<std::tuple<QRgb, QRgb, quint32>, QImage> grains;
    const auto key = std::make_tuple(look.from.rgb(), look.to.rgb(), look.seed);
    auto it = grains.find(key);
    if (it == grains.end())
        it = grains.emplace(key, grain(look)).first;
    QImage image = it->second.copy();
    QPainter painter(&image);
    // The hue goes round the circle: with a step of 50, picture 8 gets 400 % 360 = 40. An alpha of
    // 60 out of 255 lets the grain show through.
    painter.fillRect(image.rect(), QColor::fromHsv((n * look.hueStep) % 360, 160, 200, 60));
    return image;
}

CameraPhotos writeCameraPhotos(const QString& folder, int count, const CameraLook& look)
{
    CameraPhotos photos;
    for (int n = 0; n < count; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo_%1.jpg").arg(n));
        cameraPicture(n, look).save(path, "JPG", 90);
        photos.bytes += QFileInfo(path).size();
        photos.paths.append(path);
    }
    return photos;
}

CameraPhotos writeOwnCameraPhotos(const QString& folder, int count, int looks, const CameraLook& look)
{
    const CameraPhotos pictures = writeCameraPhotos(folder, looks, look);
    QList<QByteArray> bytes;
    for (const QString& path : pictures.paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("a camera picture could not be read back");
        bytes.append(file.readAll());
    }
    CameraPhotos photos;
    for (int n = 0; n < count; ++n) {
        // Shots take the pictures in turn: with 4 looks, shot 6 reuses picture 2. To write any
        // shot, looks must be at least 1.
        const QByteArray& picture = bytes[n % looks];
        // A COM segment: its marker, then its length (two bytes, counting themselves) and text.
        const QByteArray text = QByteArrayLiteral("Shot ") + QByteArray::number(n);
        QByteArray comment("\xFF\xFE", 2);
        // High byte first. For shot 12 the text has 7 bytes, so the length is 9, stored as 0x00
        // 0x09.
        comment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xFF)).append(text);
        // After the JFIF segment, which must follow the start marker.
        qsizetype at = 2;
        // The segment's length field sits at offset 4 and counts itself, so a length of 16 puts
        // the comment at offset 20. Without a JFIF segment it goes right behind the two-byte start
        // marker.
        if (picture.size() > 6 && quint8(picture[2]) == 0xFF && quint8(picture[3]) == 0xE0)
            at = 4 + (quint8(picture[4]) << 8 | quint8(picture[5]));
        const QString path = QDir(folder).filePath(QStringLiteral("own_%1.jpg").arg(n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture.left(at)) != at ||
            file.write(comment) != comment.size() || file.write(picture.mid(at)) != picture.size() - at)
            throw std::runtime_error("a camera photo could not be written");
        photos.bytes += picture.size() + comment.size();
        photos.paths.append(path);
    }
    return photos;
}

} // namespace bench
