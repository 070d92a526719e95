/*
 * Turns a preset into one of the frame sizes a camera offers, and supplies the service that lists
 * no cameras and refuses to open one.
 */
#include "platform/camera/camera_service.h"

#include "platform/app_error.h"

#include <algorithm>

CameraService::~CameraService() = default;

QSize cameraPresetSize(CameraPreset preset)
{
    switch (preset) {
    case CameraPreset::Medium:
        return {640, 480};
    case CameraPreset::High:
        return {1280, 720};
    case CameraPreset::Max:
        break;
    }
    return {};
}

QSize chooseCameraResolution(const QList<QSize>& offered, CameraPreset preset)
{
    QList<QSize> sizes;
    for (const QSize& size : offered)
        if (size.isValid() && !size.isEmpty())
            sizes.append(size);
    if (sizes.isEmpty())
        return {};
    // Products are taken in 64 bits so large sizes cannot overflow. Equal areas are ordered by
    // width, which makes the choice independent of the order offered.
    const auto byArea = [](const QSize& a, const QSize& b) {
        const qint64 areaA = qint64(a.width()) * a.height();
        const qint64 areaB = qint64(b.width()) * b.height();
        return areaA != areaB ? areaA < areaB : a.width() < b.width();
    };
    std::sort(sizes.begin(), sizes.end(), byArea);
    const QSize wanted = cameraPresetSize(preset);
    if (!wanted.isValid())
        return sizes.constLast();
    if (sizes.contains(wanted))
        return wanted;
    // Ascending area makes the first size that covers both sides the smallest fit: 640 x 480 asked
    // of 320 x 240, 800 x 600 and 1280 x 720 gives 800 x 600.
    for (const QSize& size : sizes)
        if (size.width() >= wanted.width() && size.height() >= wanted.height())
            return size;
    return sizes.constLast();
}

QCoro::Task<QList<CameraInfo>> NoCameraService::listCameras()
{
    co_return QList<CameraInfo>{};
}

QCoro::Task<std::unique_ptr<CameraSession>> NoCameraService::open(CameraInfo camera, CameraPreset)
{
    throw AppError::state(QStringLiteral("The camera %1 is not connected.").arg(camera.name));
    co_return std::unique_ptr<CameraSession>();
}
