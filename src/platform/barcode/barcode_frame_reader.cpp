// The result's text as UTF-8 (zxing-cpp 1.4 otherwise hands it over as a wide string).
#define ZX_USE_UTF8 1

#include "platform/barcode/barcode_frame_reader.h"

#include "platform/app_error.h"

#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

AppError unreadable(const CameraFrame& frame, const char* why)
{
    return AppError::format(QStringLiteral("The %1 frame of %2 x %3 %4.")
                                .arg(frame.formatName())
                                .arg(frame.size().width())
                                .arg(frame.size().height())
                                .arg(QLatin1String(why)));
}

// The one plane a view reads, checked to hold every row the frame's size calls for.
CameraFrame::Plane checkedPlane(const CameraFrame& frame, const QList<CameraFrame::Plane>& planes,
                                int bytesPerPixel)
{
    if (planes.isEmpty() || !planes.constFirst().bits)
        throw unreadable(frame, "could not be read");
    const CameraFrame::Plane plane = planes.constFirst();
    const qint64 rowBytes = qint64(frame.size().width()) * bytesPerPixel;
    const qint64 needed = qint64(plane.bytesPerLine) * (frame.size().height() - 1) + rowBytes;
    if (plane.bytesPerLine < rowBytes || plane.size < needed)
        throw unreadable(frame, "holds fewer bytes than its size calls for");
    return plane;
}

ZXing::ImageFormat packedFormatOf(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::ARGB8888:
    case CameraPixelFormat::XRGB8888:
        return ZXing::ImageFormat::XRGB;
    case CameraPixelFormat::BGRA8888:
    case CameraPixelFormat::BGRX8888:
        return ZXing::ImageFormat::BGRX;
    case CameraPixelFormat::ABGR8888:
    case CameraPixelFormat::XBGR8888:
        return ZXing::ImageFormat::XBGR;
    case CameraPixelFormat::RGBA8888:
    case CameraPixelFormat::RGBX8888:
        return ZXing::ImageFormat::RGBX;
    default:
        return ZXing::ImageFormat::None;
    }
}

ZXing::DecodeHints scannerHints()
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(false);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    hints.setMaxNumberOfSymbols(1);
    return hints;
}

BarcodeRead readView(const ZXing::ImageView& view, const BarcodeCrop& crop)
{
    static const ZXing::DecodeHints hints = scannerHints();
    const ZXing::Result result =
        ZXing::ReadBarcode(view.cropped(crop.left, crop.top, crop.side, crop.side), hints);
    if (!result.isValid())
        return {};
    // The reader calls an EAN-13 that starts with 0 a UPC-A and drops that 0; the code printed
    // under it, and the one the product databases file it under, has 13 digits.
    if (result.format() == ZXing::BarcodeFormat::UPCA)
        return {true, QLatin1Char('0') + QString::fromStdString(result.text())};
    return {true, QString::fromStdString(result.text())};
}

} // namespace

BarcodeCrop centredBarcodeCrop(QSize frame)
{
    const int width = std::max(0, frame.width());
    const int height = std::max(0, frame.height());
    // 82 % in whole numbers, so 20.5 rounds up as it should and not by the luck of a double.
    const int side = int((qint64(std::min(width, height)) * 82 + 50) / 100);
    return {std::clamp((width - side) / 2, 0, width - side),
            std::clamp((height - side) / 2, 0, height - side), side};
}

BarcodeRead readBarcode(const CameraFrame& frame, const BarcodeCrop& crop)
{
    const QSize size = frame.size();
    if (!frame.isValid() || size.isEmpty())
        throw AppError::format(QStringLiteral("The camera frame holds no picture."));
    if (crop.side <= 0 || crop.left < 0 || crop.top < 0 || crop.left + crop.side > size.width() ||
        crop.top + crop.side > size.height())
        throw AppError::format(QStringLiteral("The searched square lies outside the frame."));

    switch (frame.pixelFormat()) {
    case CameraPixelFormat::NV12:
    case CameraPixelFormat::NV21:
    case CameraPixelFormat::YUV420P:
    case CameraPixelFormat::YV12:
    case CameraPixelFormat::Y8: {
        // The luminance plane alone: the chroma planes that follow it are of no use to the reader.
        const QList<CameraFrame::Plane> planes = frame.planes();
        const CameraFrame::Plane luma = checkedPlane(frame, planes, 1);
        return readView(ZXing::ImageView(luma.bits, size.width(), size.height(), ZXing::ImageFormat::Lum,
                                         luma.bytesPerLine),
                        crop);
    }
    case CameraPixelFormat::ARGB8888:
    case CameraPixelFormat::XRGB8888:
    case CameraPixelFormat::BGRA8888:
    case CameraPixelFormat::BGRX8888:
    case CameraPixelFormat::ABGR8888:
    case CameraPixelFormat::XBGR8888:
    case CameraPixelFormat::RGBA8888:
    case CameraPixelFormat::RGBX8888: {
        const QList<CameraFrame::Plane> planes = frame.planes();
        const CameraFrame::Plane packed = checkedPlane(frame, planes, 4);
        return readView(ZXing::ImageView(packed.bits, size.width(), size.height(),
                                         packedFormatOf(frame.pixelFormat()), packed.bytesPerLine),
                        crop);
    }
    case CameraPixelFormat::Jpeg:
    case CameraPixelFormat::Other:
    case CameraPixelFormat::Invalid:
        break;
    }
    // A JPEG frame holds a file, not pixels; other layouts go through the camera system's
    // converter. Either way the reader gets the picture's grey levels.
    QImage image;
    if (frame.pixelFormat() == CameraPixelFormat::Jpeg) {
        const QList<CameraFrame::Plane> planes = frame.planes();
        if (!planes.isEmpty() && planes.constFirst().bits && planes.constFirst().size > 0)
            image = QImage::fromData(planes.constFirst().bits,
                                     int(std::min<qsizetype>(planes.constFirst().size, INT_MAX)), "JPEG");
    } else {
        image = frame.toImage();
    }
    if (image.isNull())
        throw unreadable(frame, "could not be converted");
    if (image.size() != size)
        throw unreadable(frame, "holds a picture of another size");
    image = image.convertToFormat(QImage::Format_Grayscale8);
    return readView(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                     ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
                    crop);
}

// The thread and an object living in it to post reads to. Going away ends the thread once its
// current read is done, without waiting for it; the thread then deletes itself.
class BarcodeDecoder::Worker {
public:
    Worker() : m_thread(new QThread), m_context(new QObject)
    {
        m_thread->setObjectName(QStringLiteral("barcode-reader"));
        m_context->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread->start();
    }
    ~Worker()
    {
        m_context->deleteLater();
        m_thread->quit();
    }

    template <typename F> void post(F&& work)
    {
        QMetaObject::invokeMethod(m_context, std::forward<F>(work), Qt::QueuedConnection);
    }

private:
    QThread* m_thread;
    QObject* m_context;
};

BarcodeDecoder::BarcodeDecoder() = default;

BarcodeDecoder::~BarcodeDecoder()
{
    stop();
}

QCoro::Task<void> BarcodeDecoder::start()
{
    if (!m_worker) {
        m_worker = std::make_unique<Worker>();
        ++m_started;
    }
    co_return;
}

void BarcodeDecoder::stop()
{
    m_worker.reset();
}

bool BarcodeDecoder::isRunning() const
{
    return m_worker != nullptr;
}

QCoro::Task<BarcodeRead> BarcodeDecoder::decode(CameraFrame frame, BarcodeCrop crop)
{
    if (!m_worker)
        throw AppError::state(QStringLiteral("The barcode reader is not running."));
    struct Outcome {
        BarcodeRead read;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<std::shared_ptr<Outcome>>>();
    QFuture<std::shared_ptr<Outcome>> future = promise->future();
    promise->start();
    Reader reader = m_reader ? m_reader : Reader(&readBarcode);
    m_worker->post([promise, reader = std::move(reader), frame = std::move(frame), crop]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->read = reader(frame, crop);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // The pixels go here, on the thread that read them.
        frame = CameraFrame();
        promise->addResult(outcome);
        promise->finish();
    });
    co_await future;
    // A worker stopped before it got to the frame leaves the promise unfulfilled.
    if (future.resultCount() == 0)
        throw AppError::state(QStringLiteral("The barcode reader stopped before reading the frame."));
    const std::shared_ptr<Outcome> outcome = future.result();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return outcome->read;
}
