#pragma once

#include "core/page_state.h"
#include "platform/camera/camera_service.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

// The camera page of an inspection photo: the computer's cameras, the open one with its
// preview, switching between them and one still picture. The page closes with the picture's
// path (captured()); the page copies nothing itself. Dropping the state releases the camera,
// also one that is still opening. Busy while cameras are listed or opened; a camera that cannot
// be reached is the error text, a failed picture a notice.
class CameraCapturePageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int cameraCount READ cameraCount NOTIFY changed)
    Q_PROPERTY(int cameraIndex READ cameraIndex NOTIFY changed)
    Q_PROPERTY(QString cameraName READ cameraName NOTIFY changed)
    Q_PROPERTY(bool canSwitch READ canSwitch NOTIFY changed)
    // An open, initialised camera: the preview and the capture button show.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
public:
    explicit CameraCapturePageState(QObject* parent = nullptr);
    ~CameraCapturePageState() override;

    int cameraCount() const { return int(m_cameras.size()); }
    int cameraIndex() const { return m_index; }
    QString cameraName() const;
    bool canSwitch() const { return m_cameras.size() > 1; }
    bool ready() const;
    bool capturing() const;

    // Lists the cameras and opens the one at the current index; also "TRY AGAIN".
    Q_INVOKABLE void start();
    QCoro::Task<void> runStart();
    // The next camera; only with more than one camera, nothing loading and no picture pending.
    Q_INVOKABLE void switchCamera();
    QCoro::Task<void> runSwitch();
    // One still picture; ignored unless a camera is ready and no picture is being taken.
    Q_INVOKABLE void takePicture();
    QCoro::Task<void> runTakePicture();
    // The preview's sink (a VideoOutput's videoSink, a QVideoSink); kept for every camera opened
    // later. Typed as QObject so that users of this header need no Qt Multimedia headers.
    Q_INVOKABLE void setPreviewSink(QObject* sink);

signals:
    void changed();
    // The picture was taken: the page closes with its path.
    void captured(const QString& path);

private:
    // Opens the camera at the current index; false when the page must not be touched.
    QCoro::Task<bool> openCurrent(QString failure);
    void adopt(std::unique_ptr<CameraSession> session);

    QList<CameraInfo> m_cameras;
    int m_index = 0;
    std::unique_ptr<CameraSession> m_session;
    QPointer<QObject> m_sink; // a QVideoSink
};
