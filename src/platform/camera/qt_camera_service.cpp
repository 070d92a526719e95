/*
 * Drives a camera through Qt Multimedia and offers it as a CameraSession. open() finds the device
 * again by its id, builds a session around it and waits in start() until the camera is active.
 * From then on each frame enters the session's own sink, which hands it to the preview and, while
 * streaming, wraps it for frameArrived(). Starting and picture taking share one pattern: signals
 * and a timer report to an Outcome, and the coroutine waits for its future. Readiness, streaming
 * and picture taking are flags whose changes are announced through stateChanged().
 */
#include "platform/camera/qt_camera_service.h"

#include "platform/app_error.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFuture>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <mutex>
#include <optional>

namespace {

CameraPixelFormat pixelFormatOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_Invalid:
        // Makes CameraFrame::isValid() false even though the frame carries pixels.
        return CameraPixelFormat::Invalid;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        return CameraPixelFormat::ARGB8888;
    case QVideoFrameFormat::Format_XRGB8888:
        return CameraPixelFormat::XRGB8888;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return CameraPixelFormat::BGRA8888;
    case QVideoFrameFormat::Format_BGRX8888:
        return CameraPixelFormat::BGRX8888;
    case QVideoFrameFormat::Format_ABGR8888:
        return CameraPixelFormat::ABGR8888;
    case QVideoFrameFormat::Format_XBGR8888:
        return CameraPixelFormat::XBGR8888;
    case QVideoFrameFormat::Format_RGBA8888:
        return CameraPixelFormat::RGBA8888;
    case QVideoFrameFormat::Format_RGBX8888:
        return CameraPixelFormat::RGBX8888;
    case QVideoFrameFormat::Format_NV12:
        return CameraPixelFormat::NV12;
    case QVideoFrameFormat::Format_NV21:
        return CameraPixelFormat::NV21;
    case QVideoFrameFormat::Format_YUV420P:
        return CameraPixelFormat::YUV420P;
    case QVideoFrameFormat::Format_YV12:
        return CameraPixelFormat::YV12;
    case QVideoFrameFormat::Format_Y8:
        return CameraPixelFormat::Y8;
    case QVideoFrameFormat::Format_Jpeg:
        return CameraPixelFormat::Jpeg;
    default:
        // Layouts without a case of their own, such as UYVY or P010, are not read plane by plane;
        // readBarcode() takes them through toImage().
        return CameraPixelFormat::Other;
    }
}

// A Qt frame's pixels, mapped for reading on first use (on the decoder's thread, so the camera
// thread never waits for a download from the graphics card).
class VideoFramePixels final : public CameraFrame::Pixels {
public:
    explicit VideoFramePixels(QVideoFrame frame) : m_frame(std::move(frame)) {}
    // The mapping lasts until the last copy of the CameraFrame is gone, because the pointers given
    // out by planes() lead into it. The decoder drops its copy on its worker, so the unmapping can
    // happen there.
    ~VideoFramePixels() override
    {
        if (m_mapped)
            m_frame.unmap();
    }

    QList<CameraFrame::Plane> planes() override
    {
        // Copies of a frame share this object, so the lock keeps two calls from both seeing
        // m_mapped false and mapping twice.
        const std::lock_guard lock(m_mutex);
        // A failed mapping leaves m_mapped false: this call returns no planes, which
        // checkedPlane() reports as an unreadable frame, and the next call tries again.
        if (!m_mapped)
            m_mapped = m_frame.map(QVideoFrame::ReadOnly);
        QList<CameraFrame::Plane> out;
        if (!m_mapped)
            return out;
        for (int i = 0; i < m_frame.planeCount(); ++i)
            out.append({m_frame.bits(i), m_frame.bytesPerLine(i), m_frame.mappedBytes(i)});
        return out;
    }

    QImage toImage() override
    {
        const std::lock_guard lock(m_mutex);
        QVideoFrame copy = m_frame;
        return copy.toImage();
    }

private:
    std::mutex m_mutex;
    QVideoFrame m_frame;
    bool m_mapped = false;
};

// The end of one device operation that Qt reports through signals: a value, or the sentence
// that says why it failed. The first report wins; later ones are ignored.
class Outcome {
public:
    struct Result {
        bool ok = false;
        QString text; // the value, or the failure's sentence
    };

    Outcome() : m_state(std::make_shared<State>()) { m_state->promise.start(); }

    void succeed(const QString& value) const { finish({true, value}); }
    void fail(const QString& error) const { finish({false, error}); }
    QFuture<Result> future() const { return m_state->promise.future(); }

private:
    // Shared by the copies of an Outcome, so the signal handlers that capture one by value all
    // report to the same promise.
    struct State {
        QPromise<Result> promise;
        bool done = false;
    };

    void finish(Result result) const
    {
        // The flag has no lock, so the reports have to come from one thread. It is set before the
        // promise finishes, so a report arriving during that step is ignored too.
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->promise.addResult(std::move(result));
        m_state->promise.finish();
    }

    std::shared_ptr<State> m_state;
};

// Lists the devices afresh on each call, so a camera unplugged since listCameras() gives nullopt.
// The id has to be turned into text just as listCameras() does it, or nothing would match.
std::optional<QCameraDevice> findDevice(const CameraInfo& camera)
{
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (QString::fromUtf8(device.id()) == camera.id)
            return device;
    return std::nullopt;
}

// The format of the preset's size with the highest frame rate; none when the camera lists none.
std::optional<QCameraFormat> chooseFormat(const QCameraDevice& device, CameraPreset preset)
{
    const QList<QCameraFormat> formats = device.videoFormats();
    QList<QSize> sizes;
    for (const QCameraFormat& format : formats)
        sizes.append(format.resolution());
    const QSize size = chooseCameraResolution(sizes, preset);
    std::optional<QCameraFormat> best;
    // The strict comparison keeps the first of equally fast formats: for 1280 x 720 at 30, 60 and
    // 60 frames a second, the second entry wins.
    for (const QCameraFormat& format : formats)
        if (format.resolution() == size && (!best || format.maxFrameRate() > best->maxFrameRate()))
            best = format;
    return best;
}

// One camera with its capture session. The constructor only configures and connects; start() has
// to succeed before pictures or the frame stream are available.
class QtCameraSession final : public CameraSession {
public:
    QtCameraSession(const QCameraDevice& device, CameraInfo info, CameraPreset preset,
                    const QtCameraService::Options& options)
        : m_info(std::move(info)), m_options(options), m_camera(std::make_unique<QCamera>(device)),
          m_imageCapture(std::make_unique<QImageCapture>())
    {
        // Without a listed format both the camera and the still capture keep their own defaults.
        // Otherwise stills get the same resolution as the live picture.
        if (const auto format = chooseFormat(device, preset)) {
            m_camera->setCameraFormat(*format);
            m_imageCapture->setResolution(format->resolution());
        }
        m_imageCapture->setFileFormat(QImageCapture::JPEG);
        m_imageCapture->setQuality(QImageCapture::HighQuality);
        m_session.setCamera(m_camera.get());
        m_session.setImageCapture(m_imageCapture.get());
        // The capture session feeds one sink: ours, which passes each frame on to the preview
        // and, while it runs, to the frame stream.
        m_session.setVideoSink(&m_frames);
        connect(&m_frames, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (m_sink)
                m_sink->setVideoFrame(frame);
            // Invalid frames still go to the preview but not to the stream. The wrapping is done
            // only while streaming, so a plain preview does not pay for it.
            if (m_streaming && frame.isValid())
                emit frameArrived(cameraFrameFromVideoFrame(frame));
        });
        // A device unplugged or taken by another program ends the session's readiness.
        connect(m_camera.get(), &QCamera::activeChanged, this, [this](bool active) {
            if (!active)
                setInitialized(false);
        });
        // An error ends readiness even if the camera still counts as active. When activeChanged
        // reports the same loss, the second setInitialized(false) does nothing.
        connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error) {
            if (error != QCamera::NoError)
                setInitialized(false);
        });
    }

    ~QtCameraSession() override
    {
        // Members are destroyed in reverse order, so m_frames goes before m_session; detaching it
        // first leaves the capture session no sink that is about to vanish.
        m_session.setVideoSink(nullptr);
        m_camera->stop();
    }

    CameraInfo camera() const override { return m_info; }
    bool isInitialized() const override { return m_initialized; }
    bool isTakingPicture() const override { return m_takingPicture; }

    void setPreviewSink(QVideoSink* sink) override { m_sink = sink; }

    bool isStreamingFrames() const override { return m_streaming; }

    QCoro::Task<void> startFrameStream() override
    {
        // The frames already flow into m_frames for the preview, so starting the stream just opens
        // the gate in the frame handler. Without readiness the call returns quietly and the flag
        // stays false.
        if (!m_streaming && m_initialized) {
            m_streaming = true;
            emit stateChanged();
        }
        co_return;
    }

    QCoro::Task<void> stopFrameStream() override
    {
        setStreaming(false);
        co_return;
    }

    // Starts the camera and waits for the first of three reports: active, error or timeout. The
    // handlers are connected before the camera starts, so a report made during the start is not
    // missed.
    QCoro::Task<void> start()
    {
        Outcome outcome;
        // Context object for the connections and the timer. It lives in the coroutine's frame, so
        // they end with this call and a late timeout cannot fire into a running session.
        QObject guard;
        connect(m_camera.get(), &QCamera::activeChanged, &guard, [outcome](bool active) {
            if (active)
                outcome.succeed({});
        });
        connect(m_camera.get(), &QCamera::errorOccurred, &guard,
                [outcome](QCamera::Error error, const QString& text) {
                    if (error != QCamera::NoError)
                        outcome.fail(text.isEmpty() ? QStringLiteral("The camera could not be started.")
                                                    : text);
                });
        QTimer::singleShot(m_options.openTimeout, &guard,
                           [outcome] { outcome.fail(QStringLiteral("The camera did not start in time.")); });
        m_camera->start();
        // Covers a camera that is already active when start() returns; if activeChanged has
        // reported it too, the Outcome ignores the repeat.
        if (m_camera->isActive())
            outcome.succeed({});
        QFuture<Outcome::Result> future = outcome.future();
        const Outcome::Result result = co_await future;
        if (!result.ok) {
            // Readiness was never set on this path, so stopping here causes no stateChanged().
            m_camera->stop();
            throw AppError::generic(result.text);
        }
        setInitialized(true);
    }

    // Takes one still and waits for the first of: file saved, capture error, camera stopped or
    // timeout. If the device is not yet ready for a still, the capture is put off until it is,
    // within the same time limit.
    QCoro::Task<QString> takePicture() override
    {
        if (!m_initialized)
            throw AppError::state(QStringLiteral("The camera is not ready."));
        if (m_takingPicture)
            throw AppError::state(QStringLiteral("A picture is already being taken."));
        // Set before the first wait, so a second call made meanwhile is refused by the check
        // above.
        setTakingPicture(true);
        // The caller may drop the session while the picture is pending. After the wait, members
        // may be reached only through this pointer, which is null once the session is gone.
        const QPointer<QtCameraSession> self(this);
        Outcome outcome;
        auto guard = std::make_unique<QObject>();
        const QString dir = m_options.pictureDir.isEmpty()
                                ? QDir::temp().filePath(QStringLiteral("korvalinde-camera"))
                                : m_options.pictureDir;
        QDir().mkpath(dir);
        // A fresh UUID in each name keeps pictures from overwriting one another.
        const QString path = QDir(dir).filePath(
            QStringLiteral("picture_%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        // Shared with handlers that are connected before the request number is known; -1 means no
        // capture has been accepted yet.
        std::shared_ptr<int> requestId = std::make_shared<int>(-1);
        connect(m_imageCapture.get(), &QImageCapture::imageSaved, guard.get(),
                [outcome, requestId](int id, const QString& fileName) {
                    if (id == *requestId)
                        outcome.succeed(fileName);
                });
        connect(m_imageCapture.get(), &QImageCapture::errorOccurred, guard.get(),
                [outcome, requestId](int id, QImageCapture::Error, const QString& text) {
                    // An error numbered -1 belongs to no accepted request, as when the capture is
                    // refused outright, so it has to end the wait as well.
                    if (id == *requestId || id == -1)
                        outcome.fail(text.isEmpty() ? QStringLiteral("The picture could not be taken.")
                                                    : text);
                });
        // release() or a lost device stops the camera, and this ends the wait at once instead of
        // leaving it to the timeout.
        connect(m_camera.get(), &QCamera::activeChanged, guard.get(), [outcome](bool active) {
            if (!active)
                outcome.fail(QStringLiteral("The camera stopped."));
        });
        QTimer::singleShot(m_options.captureTimeout, guard.get(), [outcome] {
            outcome.fail(QStringLiteral("The camera took too long to take the picture."));
        });
        if (m_imageCapture->isReadyForCapture()) {
            *requestId = m_imageCapture->captureToFile(path);
        } else {
            // Just after start some devices need a moment before the first still.
            connect(m_imageCapture.get(), &QImageCapture::readyForCaptureChanged, guard.get(),
                    [this, outcome, requestId, path](bool ready) {
                        // Readiness can come and go several times; the check on -1 keeps a later
                        // change from taking a second picture.
                        if (ready && *requestId == -1) {
                            *requestId = m_imageCapture->captureToFile(path);
                            // If errorOccurred has already reported the refusal, its sentence
                            // stands and this one is ignored.
                            if (*requestId == -1)
                                outcome.fail(m_imageCapture->errorString());
                        }
                    });
        }
        QFuture<Outcome::Result> future = outcome.future();
        const Outcome::Result result = co_await future;
        // Cleared before the failure is thrown, so a failed picture does not block the next
        // attempt.
        if (self)
            self->setTakingPicture(false);
        if (!result.ok)
            throw AppError::generic(result.text);
        // Prefers the file name Qt reports as saved and falls back to the requested path when that
        // is empty.
        co_return result.text.isEmpty() ? path : result.text;
    }

    QCoro::Task<void> release() override
    {
        // Repeating this is harmless: the two setters below return early once their flags are
        // false. Detaching the sink first stops frames from reaching the preview while the camera
        // shuts down.
        m_session.setVideoSink(nullptr);
        m_camera->stop();
        setStreaming(false);
        setInitialized(false);
        co_return;
    }

private:
    void setInitialized(bool value)
    {
        if (m_initialized == value)
            return;
        m_initialized = value;
        // A lost device ends the stream with it.
        if (!value)
            m_streaming = false;
        // Sent after both flags have changed, so a listener never sees a stream running on a lost
        // device, and one signal covers both.
        emit stateChanged();
    }
    void setStreaming(bool value)
    {
        if (m_streaming == value)
            return;
        m_streaming = value;
        emit stateChanged();
    }
    void setTakingPicture(bool value)
    {
        if (m_takingPicture == value)
            return;
        m_takingPicture = value;
        emit stateChanged();
    }

    CameraInfo m_info;
    QtCameraService::Options m_options;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
    QVideoSink m_frames;
    // Not owned; it turns null when the preview's sink is destroyed, and the frame handler then
    // skips it.
    QPointer<QVideoSink> m_sink;
    bool m_initialized = false;
    bool m_streaming = false;
    bool m_takingPicture = false;
};

} // namespace

CameraFrame cameraFrameFromVideoFrame(const QVideoFrame& frame)
{
    // Gives a default frame, whose isValid() is false, rather than one wrapping nothing readable.
    if (!frame.isValid())
        return {};
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    return {frame.size(), pixelFormatOf(format), QVideoFrameFormat::pixelFormatToString(format),
            std::make_shared<VideoFramePixels>(frame)};
}

QtCameraService::QtCameraService() : QtCameraService(Options{}) {}

QtCameraService::QtCameraService(Options options) : m_options(std::move(options)) {}

QCoro::Task<QList<CameraInfo>> QtCameraService::listCameras()
{
    QList<CameraInfo> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        cameras.append({QString::fromUtf8(device.id()), device.description()});
    co_return cameras;
}

// Errors reach the caller when the task is awaited. If start() throws, the unique_ptr destroys the
// session on the way out, so no half-open camera is left behind.
QCoro::Task<std::unique_ptr<CameraSession>> QtCameraService::open(CameraInfo camera, CameraPreset preset)
{
    const std::optional<QCameraDevice> device = findDevice(camera);
    if (!device)
        throw AppError::state(QStringLiteral("The camera %1 is not connected.").arg(camera.name));
    auto session = std::make_unique<QtCameraSession>(*device, camera, preset, m_options);
    co_await session->start();
    co_return std::unique_ptr<CameraSession>(std::move(session));
}
