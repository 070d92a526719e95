/*
 * Keeps a frame's pixels behind a shared Pixels object and forwards planes() and toImage() to it,
 * so copies of a frame read the same memory. A frame without pixels answers with an empty list or
 * a null image instead of failing.
 */
#include "platform/camera/camera_frame.h"

CameraFrame::Pixels::~Pixels() = default;

namespace {

class BytePixels final : public CameraFrame::Pixels {
public:
    BytePixels(QList<QByteArray> planes, QList<int> bytesPerLine, bool jpeg)
        : m_planes(std::move(planes)), m_bytesPerLine(std::move(bytesPerLine)), m_jpeg(jpeg)
    {
    }

    QList<CameraFrame::Plane> planes() override
    {
        QList<CameraFrame::Plane> out;
        // A plane with no stride in the list gets 0 from value(i) rather than an out-of-range
        // access; checkedPlane() then refuses it for a raw layout. The pointers handed out lead
        // into m_planes and last as long as this object.
        for (qsizetype i = 0; i < m_planes.size(); ++i)
            out.append({reinterpret_cast<const uchar*>(m_planes.at(i).constData()), m_bytesPerLine.value(i),
                        m_planes.at(i).size()});
        return out;
    }

    // Plain bytes carry no converter: only a JPEG frame has a picture of its own.
    QImage toImage() override
    {
        return m_jpeg && !m_planes.isEmpty() ? QImage::fromData(m_planes.constFirst(), "JPEG") : QImage();
    }

private:
    QList<QByteArray> m_planes;
    QList<int> m_bytesPerLine;
    bool m_jpeg;
};

} // namespace

CameraFrame::CameraFrame(QSize size, CameraPixelFormat format, QString formatName,
                         std::shared_ptr<Pixels> pixels)
    : m_size(size), m_format(format), m_formatName(std::move(formatName)), m_pixels(std::move(pixels))
{
}

CameraFrame CameraFrame::fromBytes(QSize size, CameraPixelFormat format, const QString& formatName,
                                   const QList<QByteArray>& planes, const QList<int>& bytesPerLine)
{
    return {size, format, formatName,
            std::make_shared<BytePixels>(planes, bytesPerLine, format == CameraPixelFormat::Jpeg)};
}

QList<CameraFrame::Plane> CameraFrame::planes() const
{
    return m_pixels ? m_pixels->planes() : QList<Plane>{};
}

QImage CameraFrame::toImage() const
{
    return m_pixels ? m_pixels->toImage() : QImage();
}
