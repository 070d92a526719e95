#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace bench {

// How one benchmark's camera pictures look: the gradient's two ends, the grain's seed and the
// hue step from one picture to the next.
struct CameraLook {
    QColor from;
    QColor to;
    quint32 seed = 0;
    int hueStep = 0;
};

// A 12-megapixel camera-like picture (4000 x 3000): smooth gradients with fine grain, so the
// JPEG is as heavy to decode as a real photo (a flat colour would decode far faster). The grain
// is made once per look; each picture n tints it differently.
QImage cameraPicture(int n, const CameraLook& look);

struct CameraPhotos {
    QStringList paths;
    qint64 bytes = 0;
};

// `count` pictures saved as JPEG (quality 90) into the folder as photo_<n>.jpg.
CameraPhotos writeCameraPhotos(const QString& folder, int count, const CameraLook& look);

// `count` photos of their own, as a camera's shots are: `looks` pictures written as
// writeCameraPhotos() does, each then saved again as own_<n>.jpg for every n that is that
// picture's number modulo `looks`, with the shot's number in a JPEG comment after its JFIF
// segment. Every file has bytes of its own (no writer can find two the same) at a camera photo's
// size and decoding weight, without encoding thousands of 12-megapixel pictures.
CameraPhotos writeOwnCameraPhotos(const QString& folder, int count, int looks, const CameraLook& look);

} // namespace bench
