#pragma once

#include "platform/camera/camera_service.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class FakeCameraSession;

// Cameras for tests: each yields the picture of an image file, as the preview's frame and as
// the still it takes (a copy of the file in the service's picture folder). Opening, taking
// pictures and listing can be made to fail or to wait until the test lets them go on. Frames
// for the frame stream are handed in by the test (deliverImage(), deliverFrame()), in any of
// the pixel formats of frameFormats(), built as Qt Multimedia's frames and read through the
// desktop camera's own conversion.
//
//   FakeCameraService cameras(dir);
//   cameras.addCamera("front", ":/photo.png");
//   cameras.setHoldOpens(true);              // open() waits for finishHeldOpens()
//   env.setCamera(cameras.share());          // see share()
class FakeCameraService : public QObject, public CameraService {
    Q_OBJECT
public:
    explicit FakeCameraService(QString pictureDir);
    ~FakeCameraService() override;

    void addCamera(const QString& name, const QString& imagePath);

    // The service to install in an environment; it forwards to this object, which the test
    // keeps (and which must outlive every use of it).
    std::unique_ptr<CameraService> share();

    // Failures: listing throws; opening this camera (by name) throws; every picture fails.
    void failListing(const QString& message) { m_listingError = message; }
    void failOpen(const QString& name, const QString& message) { m_openErrors.insert(name, message); }
    void failCaptures(const QString& message) { m_captureError = message; }
    // The frame stream: starting leaves it stopped (isStreamingFrames() false); stopping throws.
    void failStreamStart(bool fail) { m_failStreamStart = fail; }
    void failStreamStops(const QString& message) { m_streamStopError = message; }
    void clearFailures();

    // The pixel formats frames are offered in; Other stands for a packed 4:2:2 layout (UYVY)
    // that only the camera system's converter reads.
    static QList<CameraPixelFormat> frameFormats();
    // The picture as a frame of that format, as the desktop camera hands it over.
    static CameraFrame frame(const QImage& image, CameraPixelFormat format);
    // Hands a frame to every session whose stream runs (the preview shows the picture too);
    // returns how many sessions got it.
    int deliverImage(const QImage& image, CameraPixelFormat format);
    int deliverFrame(const CameraFrame& frame);
    int streamingSessions() const;

    // Held operations wait until the test lets them finish.
    void setHoldOpens(bool hold) { m_holdOpens = hold; }
    void finishHeldOpens();
    void setHoldCaptures(bool hold) { m_holdCaptures = hold; }
    void finishHeldCaptures();
    int heldOpens() const { return m_waitingOpens; }
    int heldCaptures() const { return m_waitingCaptures; }

    // What happened: the names of the cameras opened, in order; sessions released (by release()
    // or by being dropped); sessions still open; pictures taken.
    const QStringList& opened() const { return m_opened; }
    // The preset each open() asked for, in order.
    const QList<CameraPreset>& openedPresets() const { return m_presets; }
    int releasedSessions() const { return m_released; }
    int liveSessions() const { return m_live; }
    int picturesTaken() const { return m_pictures; }
    QString pictureDir() const { return m_pictureDir; }

    QCoro::Task<QList<CameraInfo>> listCameras() override;
    QCoro::Task<std::unique_ptr<CameraSession>> open(CameraInfo camera, CameraPreset preset) override;

signals:
    void opensFinished();
    void capturesFinished();

private:
    friend class FakeCameraSession;
    struct Camera {
        CameraInfo info;
        QString imagePath;
    };

    QString m_pictureDir;
    QList<Camera> m_cameras;
    QString m_listingError;
    QHash<QString, QString> m_openErrors;
    QString m_captureError;
    bool m_failStreamStart = false;
    QString m_streamStopError;
    QList<QPointer<FakeCameraSession>> m_sessions;
    bool m_holdOpens = false;
    bool m_holdCaptures = false;
    int m_waitingOpens = 0;
    int m_waitingCaptures = 0;
    QStringList m_opened;
    QList<CameraPreset> m_presets;
    int m_released = 0;
    int m_live = 0;
    int m_pictures = 0;
};
