/*
 * Plays the part of a camera system from image files. A test registers cameras and failures on the
 * service, and open() gives out sessions that share its counters, error texts and hold flags. A
 * session shows its file on the preview sink and copies it to take a picture. Stream frames go
 * another way: the test passes an image, which is written into a video frame of the wanted pixel
 * format, converted to a CameraFrame and handed to the sessions that are streaming. Sessions and
 * service watch each other through QPointer, as either may be destroyed first.
 */
#include "support/fake_camera.h"

#include "platform/app_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cstring>

namespace {

// An image that can't be read stays null through the conversion and gives an empty frame.
QVideoFrame frameOf(const QString& imagePath)
{
    const QImage image = QImage(imagePath).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copies row by row because a line of the mapped frame may be longer than width * 4 bytes.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y),
                    size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

QVideoFrameFormat::PixelFormat qtFormatOf(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::ARGB8888:
        return QVideoFrameFormat::Format_ARGB8888;
    case CameraPixelFormat::XRGB8888:
        return QVideoFrameFormat::Format_XRGB8888;
    case CameraPixelFormat::BGRA8888:
        return QVideoFrameFormat::Format_BGRA8888;
    case CameraPixelFormat::BGRX8888:
        return QVideoFrameFormat::Format_BGRX8888;
    case CameraPixelFormat::ABGR8888:
        return QVideoFrameFormat::Format_ABGR8888;
    case CameraPixelFormat::XBGR8888:
        return QVideoFrameFormat::Format_XBGR8888;
    case CameraPixelFormat::RGBA8888:
        return QVideoFrameFormat::Format_RGBA8888;
    case CameraPixelFormat::RGBX8888:
        return QVideoFrameFormat::Format_RGBX8888;
    case CameraPixelFormat::NV12:
        return QVideoFrameFormat::Format_NV12;
    case CameraPixelFormat::NV21:
        return QVideoFrameFormat::Format_NV21;
    case CameraPixelFormat::YUV420P:
        return QVideoFrameFormat::Format_YUV420P;
    case CameraPixelFormat::YV12:
        return QVideoFrameFormat::Format_YV12;
    case CameraPixelFormat::Y8:
        return QVideoFrameFormat::Format_Y8;
    case CameraPixelFormat::Jpeg:
        return QVideoFrameFormat::Format_Jpeg;
    case CameraPixelFormat::Other:
        return QVideoFrameFormat::Format_UYVY;
    case CameraPixelFormat::Invalid:
        break;
    }
    // Reached for Invalid only; each other case returns above.
    return QVideoFrameFormat::Format_Invalid;
}

// The byte order of a 32-bit layout, by component letter.
const char* byteOrderOf(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::ARGB8888:
        return "ARGB";
    case CameraPixelFormat::XRGB8888:
        return "XRGB";
    case CameraPixelFormat::BGRA8888:
        return "BGRA";
    case CameraPixelFormat::BGRX8888:
        return "BGRX";
    case CameraPixelFormat::ABGR8888:
        return "ABGR";
    case CameraPixelFormat::XBGR8888:
        return "XBGR";
    case CameraPixelFormat::RGBA8888:
        return "RGBA";
    case CameraPixelFormat::RGBX8888:
        return "RGBX";
    default:
        // Null tells videoFrameOf() that the format isn't one of four bytes per pixel, so it goes
        // on to the other layouts.
        return nullptr;
    }
}

// Video range BT.601 luma and chroma of one pixel.
uchar lumaOf(QRgb p)
{
    // The 0.5 makes the cast round to nearest. Black gives 16.5, stored as 16; white gives 16 +
    // 219 + 0.5, stored as 235.
    return uchar(16 + (65.738 * qRed(p) + 129.057 * qGreen(p) + 25.064 * qBlue(p)) / 256.0 + 0.5);
}
uchar cbOf(QRgb p)
{
    // The three weights add up to zero, so any grey gives 128. Pure blue gives 128 + 112 + 0.5,
    // stored as 240.
    return uchar(128 + (-37.945 * qRed(p) - 74.494 * qGreen(p) + 112.439 * qBlue(p)) / 256.0 + 0.5);
}
uchar crOf(QRgb p)
{
    // Grey gives 128 here too, and pure red reaches 240.
    return uchar(128 + (112.439 * qRed(p) - 94.154 * qGreen(p) - 18.285 * qBlue(p)) / 256.0 + 0.5);
}

// Writes the image into a mapped frame of the given format, one branch for each family of layouts.
// An empty frame comes back when mapping fails or the JPEG data doesn't fit.
QVideoFrame videoFrameOf(const QImage& source, CameraPixelFormat format)
{
    // RGB32 lets pixel() read each scan line as an array of QRgb, whatever format the source had.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QVideoFrame frame(QVideoFrameFormat(image.size(), qtFormatOf(format)));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const auto pixel = [&](int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; };
    // A chroma sample: the pixel at the top left of its 2 x 2 block.
    const auto chroma = [&](int x, int y, bool blue) {
        const QRgb p = pixel(std::min(2 * x, w - 1), std::min(2 * y, h - 1));
        return blue ? cbOf(p) : crOf(p);
    };
    if (const char* order = byteOrderOf(format)) {
        for (int y = 0; y < h; ++y) {
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const QRgb p = pixel(x, y);
                    const char letter = order[c];
                    // Any letter but R, G and B, so both A and X, is written as 255. A pure red
                    // pixel in "BGRX" order becomes the bytes 0, 0, 255, 255.
                    row[4 * x + c] = letter == 'R'   ? qRed(p)
                                     : letter == 'G' ? qGreen(p)
                                     : letter == 'B' ? qBlue(p)
                                                     : 255;
                }
        }
    } else if (format == CameraPixelFormat::Jpeg) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        // The plane's size is fixed when the frame is made, while the compressed size depends on
        // the picture, so it has to be checked before the copy.
        if (bytes.size() > frame.mappedBytes(0))
            return {};
        // Clears the whole plane first, so the bytes after the compressed data are zeros and not
        // leftovers.
        std::memset(frame.bits(0), 0, size_t(frame.mappedBytes(0)));
        std::memcpy(frame.bits(0), bytes.constData(), size_t(bytes.size()));
    } else if (format == CameraPixelFormat::Other) {
        // UYVY: U Y0 V Y1 for each pair of pixels.
        for (int y = 0; y < h; ++y) {
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            // Two pixels share four bytes, so the pair at x starts at byte 2 * x: the pixels 2 and
            // 3 fill bytes 4 to 7. Both chroma values come from the left pixel.
            for (int x = 0; x + 1 < w; x += 2) {
                row[2 * x] = cbOf(pixel(x, y));
                row[2 * x + 1] = lumaOf(pixel(x, y));
                row[2 * x + 2] = crOf(pixel(x, y));
                row[2 * x + 3] = lumaOf(pixel(x + 1, y));
            }
        }
    } else {
        // The 4:2:0 layouts and Y8: a full luma plane, then the chroma planes at half size.
        for (int y = 0; y < h; ++y) {
            // Y8 holds the full-range grey of qGray(), where white is 255; the other layouts hold
            // video range luma, where white is 235.
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < w; ++x)
                row[x] = format == CameraPixelFormat::Y8 ? uchar(qGray(pixel(x, y))) : lumaOf(pixel(x, y));
        }
        // Rounds up so that an odd last column or row still has its chroma sample: a width of 5
        // gives 3 samples, taken from the columns 0, 2 and 4. Y8 has no chroma and enters neither
        // branch below.
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        if (format == CameraPixelFormat::NV12 || format == CameraPixelFormat::NV21) {
            // Both formats interleave the two chroma values in plane 1; NV12 puts Cb first, NV21
            // puts Cr first.
            const bool blueFirst = format == CameraPixelFormat::NV12;
            for (int y = 0; y < ch; ++y) {
                uchar* row = frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1);
                for (int x = 0; x < cw; ++x) {
                    row[2 * x] = chroma(x, y, blueFirst);
                    row[2 * x + 1] = chroma(x, y, !blueFirst);
                }
            }
        } else if (format == CameraPixelFormat::YUV420P || format == CameraPixelFormat::YV12) {
            // YUV420P keeps Cb in plane 1 and Cr in plane 2, and YV12 swaps them. For YV12, plane
            // 1 compares true with false and gets Cr; plane 2 compares false with false and gets
            // Cb.
            const bool blueFirst = format == CameraPixelFormat::YUV420P;
            for (int plane = 1; plane <= 2; ++plane)
                for (int y = 0; y < ch; ++y) {
                    uchar* row = frame.bits(plane) + qsizetype(y) * frame.bytesPerLine(plane);
                    for (int x = 0; x < cw; ++x)
                        row[x] = chroma(x, y, (plane == 1) == blueFirst);
                }
        }
    }
    frame.unmap();
    return frame;
}

// Gives an owner of a CameraService something to own and destroy while the real object stays with
// the test.
class ForwardingCameraService : public CameraService {
public:
    explicit ForwardingCameraService(FakeCameraService* target) : m_target(target) {}
    QCoro::Task<QList<CameraInfo>> listCameras() override { return m_target->listCameras(); }
    QCoro::Task<std::unique_ptr<CameraSession>> open(CameraInfo camera, CameraPreset preset) override
    {
        return m_target->open(std::move(camera), preset);
    }

private:
    FakeCameraService* m_target;
};

} // namespace

// An open camera, from construction until release() or destruction. It reads the service's failure
// and hold settings at the time of each call, so a test can change them while the session is open.
class FakeCameraSession final : public CameraSession {
public:
    FakeCameraSession(FakeCameraService* service, CameraInfo info, QString imagePath)
        : m_service(service), m_info(std::move(info)), m_imagePath(std::move(imagePath))
    {
        ++m_service->m_live;
        // The list doesn't own the session. Its entry turns null when the session is destroyed and
        // stays in the list, so loops over it test each entry.
        m_service->m_sessions.append(this);
    }
    ~FakeCameraSession() override { letGo(); }

    CameraInfo camera() const override { return m_info; }
    bool isInitialized() const override { return !m_released; }
    bool isTakingPicture() const override { return m_taking; }

    void setPreviewSink(QVideoSink* sink) override
    {
        m_sink = sink;
        // The still picture is shown as soon as a sink is set, with no frame stream needed.
        if (m_sink && !m_released)
            m_sink->setVideoFrame(frameOf(m_imagePath));
    }

    QCoro::Task<QString> takePicture() override
    {
        if (m_released)
            throw AppError::state(QStringLiteral("The camera is not ready."));
        if (m_taking)
            throw AppError::state(QStringLiteral("A picture is already being taken."));
        // The session or the service may be destroyed while the capture is held, so after the wait
        // these guards decide whether members may still be touched.
        const QPointer<FakeCameraService> service(m_service);
        const QPointer<FakeCameraSession> self(this);
        // Set before the wait, so a second takePicture() during a held capture is refused.
        m_taking = true;
        emit stateChanged();
        if (service->m_holdCaptures) {
            ++service->m_waitingCaptures;
            co_await qCoro(service.data(), &FakeCameraService::capturesFinished);
            if (service)
                --service->m_waitingCaptures;
        }
        // Done ahead of the error checks, so a failed capture doesn't leave the session busy.
        if (self) {
            self->m_taking = false;
            emit self->stateChanged();
        }
        if (!service || !self)
            throw AppError::state(QStringLiteral("The camera was released."));
        // Read after the hold, so a failure set while the capture was waiting still applies to it.
        if (!service->m_captureError.isEmpty())
            throw AppError::generic(service->m_captureError);
        // Counted before the copy, so a copy that fails uses up its number too. The first picture
        // of a ".png" source is picture_1.png.
        const int number = ++service->m_pictures;
        const QString path =
            QDir(service->m_pictureDir)
                .filePath(QStringLiteral("picture_%1.%2").arg(number).arg(QFileInfo(m_imagePath).suffix()));
        QDir().mkpath(service->m_pictureDir);
        // QFile::copy() refuses to overwrite, so a file left under this name has to go first.
        QFile::remove(path);
        if (!QFile::copy(m_imagePath, path))
            throw AppError::generic(QStringLiteral("The picture could not be written."));
        co_return path;
    }

    bool isStreamingFrames() const override { return m_streaming; }

    QCoro::Task<void> startFrameStream() override
    {
        // A refused start is silent: no exception and no signal, so the caller has to look at
        // isStreamingFrames().
        if (!m_released && !m_streaming && m_service && !m_service->m_failStreamStart) {
            m_streaming = true;
            emit stateChanged();
        }
        co_return;
    }

    QCoro::Task<void> stopFrameStream() override
    {
        // Throws before the flag changes, so the stream goes on running after a failed stop.
        if (m_service && !m_service->m_streamStopError.isEmpty())
            throw AppError::generic(m_service->m_streamStopError);
        if (m_streaming) {
            m_streaming = false;
            emit stateChanged();
        }
        co_return;
    }

    QCoro::Task<void> release() override
    {
        letGo();
        co_return;
    }

    // Returns whether the session took the frame; the service counts these answers.
    bool deliver(const CameraFrame& frame, const QVideoFrame& picture)
    {
        if (!m_streaming || m_released)
            return false;
        // The sink is served before the signal, since a handler may release or destroy this
        // session. Nothing after the emit uses a member.
        if (m_sink && picture.isValid())
            m_sink->setVideoFrame(picture);
        emit frameArrived(frame);
        return true;
    }

private:
    void letGo()
    {
        // release() followed by destruction comes here twice, but the counters must move only
        // once.
        if (m_released)
            return;
        m_released = true;
        m_streaming = false;
        // The session belongs to whoever opened it and may outlive the service.
        if (m_service) {
            --m_service->m_live;
            ++m_service->m_released;
        }
        emit stateChanged();
    }

    QPointer<FakeCameraService> m_service;
    CameraInfo m_info;
    QString m_imagePath;
    QPointer<QVideoSink> m_sink;
    bool m_released = false;
    bool m_taking = false;
    bool m_streaming = false;
};

// Lists the formats that qtFormatOf() maps to a real layout, so Invalid is left out.
QList<CameraPixelFormat> FakeCameraService::frameFormats()
{
    return {CameraPixelFormat::ARGB8888, CameraPixelFormat::XRGB8888, CameraPixelFormat::BGRA8888,
            CameraPixelFormat::BGRX8888, CameraPixelFormat::ABGR8888, CameraPixelFormat::XBGR8888,
            CameraPixelFormat::RGBA8888, CameraPixelFormat::RGBX8888, CameraPixelFormat::NV12,
            CameraPixelFormat::NV21,     CameraPixelFormat::YUV420P,  CameraPixelFormat::YV12,
            CameraPixelFormat::Y8,       CameraPixelFormat::Jpeg,     CameraPixelFormat::Other};
}

CameraFrame FakeCameraService::frame(const QImage& image, CameraPixelFormat format)
{
    return cameraFrameFromVideoFrame(videoFrameOf(image, format));
}

int FakeCameraService::deliverImage(const QImage& image, CameraPixelFormat format)
{
    const QVideoFrame picture = videoFrameOf(image, format);
    // Converted once; the sessions all receive this same frame, and their sinks the picture it was
    // read from.
    const CameraFrame frame = cameraFrameFromVideoFrame(picture);
    int count = 0;
    // A handler may close its session: walk a copy.
    const QList<QPointer<FakeCameraSession>> sessions = m_sessions;
    for (const QPointer<FakeCameraSession>& session : sessions)
        if (session && session->deliver(frame, picture))
            ++count;
    return count;
}

int FakeCameraService::deliverFrame(const CameraFrame& frame)
{
    int count = 0;
    // Copied for the same reason as in deliverImage(); a session destroyed on the way reads as
    // null in the copy as well.
    const QList<QPointer<FakeCameraSession>> sessions = m_sessions;
    // The empty video frame isn't valid, so deliver() leaves the preview as it is.
    for (const QPointer<FakeCameraSession>& session : sessions)
        if (session && session->deliver(frame, QVideoFrame()))
            ++count;
    return count;
}

int FakeCameraService::streamingSessions() const
{
    int count = 0;
    for (const QPointer<FakeCameraSession>& session : m_sessions)
        if (session && session->isStreamingFrames())
            ++count;
    return count;
}

FakeCameraService::FakeCameraService(QString pictureDir) : m_pictureDir(std::move(pictureDir)) {}

FakeCameraService::~FakeCameraService() = default;

void FakeCameraService::addCamera(const QString& name, const QString& imagePath)
{
    // The name "front" is stored along with "fake:front". Adding the same name twice makes two
    // equal entries, of which open() finds the first.
    m_cameras.append({{QStringLiteral("fake:%1").arg(name), name}, imagePath});
}

std::unique_ptr<CameraService> FakeCameraService::share()
{
    return std::make_unique<ForwardingCameraService>(this);
}

// Resets the failures only; holds, counters and the record of opened cameras stay.
void FakeCameraService::clearFailures()
{
    m_listingError.clear();
    m_openErrors.clear();
    m_captureError.clear();
    m_failStreamStart = false;
    m_streamStopError.clear();
}

void FakeCameraService::finishHeldOpens()
{
    // Cleared before the signal, so an open() begun in answer to it isn't held again. The waiting
    // count isn't touched here: each held open() lowers it when it resumes.
    m_holdOpens = false;
    emit opensFinished();
}

void FakeCameraService::finishHeldCaptures()
{
    // Same order as in finishHeldOpens(), for captures.
    m_holdCaptures = false;
    emit capturesFinished();
}

QCoro::Task<QList<CameraInfo>> FakeCameraService::listCameras()
{
    // Thrown inside the coroutine, so the error reaches the caller when it awaits the task.
    if (!m_listingError.isEmpty())
        throw AppError::generic(m_listingError);
    QList<CameraInfo> cameras;
    for (const Camera& camera : m_cameras)
        cameras.append(camera.info);
    co_return cameras;
}

// The camera is taken by value, so it lives in the coroutine and is still there after a hold.
QCoro::Task<std::unique_ptr<CameraSession>> FakeCameraService::open(CameraInfo camera, CameraPreset preset)
{
    const QPointer<FakeCameraService> self(this);
    if (m_holdOpens) {
        ++m_waitingOpens;
        co_await qCoro(this, &FakeCameraService::opensFinished);
        // Has to come before any use of a member, since the service may have been destroyed during
        // the wait.
        if (!self)
            throw AppError::state(QStringLiteral("The camera service is gone."));
        --m_waitingOpens;
    }
    // Recorded after the hold and before the failure checks: an attempt that fails is listed, one
    // still held is not.
    m_opened.append(camera.name);
    m_presets.append(preset);
    if (m_openErrors.contains(camera.name))
        throw AppError::generic(m_openErrors.value(camera.name));
    // Matches by id, and the session gets the registered info, not the caller's copy.
    for (const Camera& known : std::as_const(m_cameras))
        if (known.info.id == camera.id)
            co_return std::make_unique<FakeCameraSession>(this, known.info, known.imagePath);
    throw AppError::state(QStringLiteral("The camera %1 is not connected.").arg(camera.name));
}
