#pragma once

#include "platform/camera/camera_frame.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QVideoSink;

// One camera as the system lists it.
struct CameraInfo {
    QString id;   // stable while the camera stays connected
    QString name; // for people
    bool operator==(const CameraInfo&) const = default;
};

// The picture size asked of a camera; it gets the offered format nearest to it.
enum class CameraPreset {
    Medium, // 640 x 480
    High,   // 1280 x 720
    Max,    // the largest the camera offers
};

// The frame size a preset asks for; an invalid size for Max.
QSize cameraPresetSize(CameraPreset preset);
// Of the sizes a camera offers, the one a preset picks: the exact size, else the smallest
// larger one, else the largest; for Max the largest. Invalid when nothing is offered.
QSize chooseCameraResolution(const QList<QSize>& offered, CameraPreset preset);

// One open camera. Made by CameraService::open(), initialised by then; release() before
// dropping it lets the device go at once (dropping it releases too).
class CameraSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual CameraInfo camera() const = 0;
    // True from the end of open() until release() or a device failure.
    virtual bool isInitialized() const = 0;
    virtual bool isTakingPicture() const = 0;
    // Where the live preview goes (a QML VideoOutput's videoSink); nullptr stops it. The sink
    // is not owned and may be destroyed first.
    virtual void setPreviewSink(QVideoSink* sink) = 0;
    // Takes one still picture into a new file and returns its path. The file is the caller's;
    // the session keeps no reference to it. Throws AppError when it fails or a picture is
    // already being taken.
    virtual QCoro::Task<QString> takePicture() = 0;
    // The frame stream: while it runs, every frame of the live picture goes to frameArrived()
    // on the thread the session lives in. Starting a running stream does nothing; a session
    // whose device is gone does not start it (isStreamingFrames() stays false). Throws AppError
    // when the stream cannot be started.
    virtual QCoro::Task<void> startFrameStream() = 0;
    virtual QCoro::Task<void> stopFrameStream() = 0;
    virtual bool isStreamingFrames() const = 0;
    // Stops the camera and lets the device go; safe to call more than once.
    virtual QCoro::Task<void> release() = 0;

signals:
    // isInitialized(), isTakingPicture() or isStreamingFrames() changed.
    void stateChanged();
    void frameArrived(const CameraFrame& frame);
};

// The computer's cameras. Reached through Environment::camera(); the application registers the
// desktop implementation at start, tests install a fake.
class CameraService {
public:
    virtual ~CameraService();
    // In the system's order; empty when there is none. Throws AppError when the list cannot
    // be read.
    virtual QCoro::Task<QList<CameraInfo>> listCameras() = 0;
    // Opens a camera and waits until it delivers pictures. Throws AppError when it cannot.
    virtual QCoro::Task<std::unique_ptr<CameraSession>> open(CameraInfo camera, CameraPreset preset) = 0;
};

// The camera service of an environment without cameras (a tool, a test that sets none).
class NoCameraService : public CameraService {
public:
    QCoro::Task<QList<CameraInfo>> listCameras() override;
    QCoro::Task<std::unique_ptr<CameraSession>> open(CameraInfo camera, CameraPreset preset) override;
};
