#pragma once

#include "platform/camera/camera_service.h"

#include <chrono>

// The desktop's cameras through Qt Multimedia. Pictures are written as JPEG files into a
// folder of their own (by default one below the system's temporary folder).
class QtCameraService : public CameraService {
public:
    struct Options {
        QString pictureDir;                              // empty: <temp>/korvalinde-camera
        std::chrono::milliseconds openTimeout{15000};    // until the camera delivers pictures
        std::chrono::milliseconds captureTimeout{15000}; // until the picture file is written
    };

    QtCameraService();
    explicit QtCameraService(Options options);

    QCoro::Task<QList<CameraInfo>> listCameras() override;
    QCoro::Task<std::unique_ptr<CameraSession>> open(CameraInfo camera, CameraPreset preset) override;

private:
    Options m_options;
};
