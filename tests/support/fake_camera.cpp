#include "support/fake_camera.h"

#include "platform/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <qcoro/qcorosignal.h>

#include <cstring>

namespace {

QVideoFrame frameOf(const QString& imagePath)
{
    const QImage image = QImage(imagePath).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y),
                    size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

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

class FakeCameraSession final : public CameraSession {
public:
    FakeCameraSession(FakeCameraService* service, CameraInfo info, QString imagePath)
        : m_service(service), m_info(std::move(info)), m_imagePath(std::move(imagePath))
    {
        ++m_service->m_live;
    }
    ~FakeCameraSession() override { letGo(); }

    CameraInfo camera() const override { return m_info; }
    bool isInitialized() const override { return !m_released; }
    bool isTakingPicture() const override { return m_taking; }

    void setPreviewSink(QVideoSink* sink) override
    {
        m_sink = sink;
        if (m_sink && !m_released)
            m_sink->setVideoFrame(frameOf(m_imagePath));
    }

    QCoro::Task<QString> takePicture() override
    {
        if (m_released)
            throw AppError::state(QStringLiteral("The camera is not ready."));
        if (m_taking)
            throw AppError::state(QStringLiteral("A picture is already being taken."));
        const QPointer<FakeCameraService> service(m_service);
        const QPointer<FakeCameraSession> self(this);
        m_taking = true;
        emit stateChanged();
        if (service->m_holdCaptures) {
            ++service->m_waitingCaptures;
            co_await qCoro(service.data(), &FakeCameraService::capturesFinished);
            if (service)
                --service->m_waitingCaptures;
        }
        if (self) {
            self->m_taking = false;
            emit self->stateChanged();
        }
        if (!service || !self)
            throw AppError::state(QStringLiteral("The camera was released."));
        if (!service->m_captureError.isEmpty())
            throw AppError::generic(service->m_captureError);
        const int number = ++service->m_pictures;
        const QString path =
            QDir(service->m_pictureDir)
                .filePath(QStringLiteral("picture_%1.%2").arg(number).arg(QFileInfo(m_imagePath).suffix()));
        QDir().mkpath(service->m_pictureDir);
        QFile::remove(path);
        if (!QFile::copy(m_imagePath, path))
            throw AppError::generic(QStringLiteral("The picture could not be written."));
        co_return path;
    }

    QCoro::Task<void> release() override
    {
        letGo();
        co_return;
    }

private:
    void letGo()
    {
        if (m_released)
            return;
        m_released = true;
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
};

FakeCameraService::FakeCameraService(QString pictureDir) : m_pictureDir(std::move(pictureDir)) {}

FakeCameraService::~FakeCameraService() = default;

void FakeCameraService::addCamera(const QString& name, const QString& imagePath)
{
    m_cameras.append({{QStringLiteral("fake:%1").arg(name), name}, imagePath});
}

std::unique_ptr<CameraService> FakeCameraService::share()
{
    return std::make_unique<ForwardingCameraService>(this);
}

void FakeCameraService::clearFailures()
{
    m_listingError.clear();
    m_openErrors.clear();
    m_captureError.clear();
}

void FakeCameraService::finishHeldOpens()
{
    m_holdOpens = false;
    emit opensFinished();
}

void FakeCameraService::finishHeldCaptures()
{
    m_holdCaptures = false;
    emit capturesFinished();
}

QCoro::Task<QList<CameraInfo>> FakeCameraService::listCameras()
{
    if (!m_listingError.isEmpty())
        throw AppError::generic(m_listingError);
    QList<CameraInfo> cameras;
    for (const Camera& camera : m_cameras)
        cameras.append(camera.info);
    co_return cameras;
}

QCoro::Task<std::unique_ptr<CameraSession>> FakeCameraService::open(CameraInfo camera, CameraPreset)
{
    const QPointer<FakeCameraService> self(this);
    if (m_holdOpens) {
        ++m_waitingOpens;
        co_await qCoro(this, &FakeCameraService::opensFinished);
        if (!self)
            throw AppError::state(QStringLiteral("The camera service is gone."));
        --m_waitingOpens;
    }
    m_opened.append(camera.name);
    if (m_openErrors.contains(camera.name))
        throw AppError::generic(m_openErrors.value(camera.name));
    for (const Camera& known : std::as_const(m_cameras))
        if (known.info.id == camera.id)
            co_return std::make_unique<FakeCameraSession>(this, known.info, known.imagePath);
    throw AppError::state(QStringLiteral("The camera %1 is not connected.").arg(camera.name));
}
