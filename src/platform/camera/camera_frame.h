#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class QVideoFrame;

// The pixel layouts a camera frame comes in, as far as the barcode reader tells them apart;
// the premultiplied forms count as their plain ones. Other: any layout read through toImage().
enum class CameraPixelFormat {
    Invalid,
    ARGB8888,
    XRGB8888,
    BGRA8888,
    BGRX8888,
    ABGR8888,
    XBGR8888,
    RGBA8888,
    RGBX8888,
    NV12,
    NV21,
    YUV420P,
    YV12,
    Y8,
    Jpeg,
    Other,
};

// One picture of a camera's frame stream, in the layout the camera delivered it. Copies share
// the pixels. The pixels may be read on another thread than the one that received the frame,
// by one thread at a time.
class CameraFrame {
public:
    // One plane as stored: nothing promises that it holds as many bytes as the frame's size
    // and format call for (a driver may hand over less); readers check.
    struct Plane {
        const uchar* bits = nullptr;
        int bytesPerLine = 0;
        qsizetype size = 0; // bytes readable from bits
    };

    // What holds the pixels behind a frame.
    class Pixels {
    public:
        virtual ~Pixels();
        // The planes; empty when they cannot be read. Valid while the Pixels live.
        virtual QList<Plane> planes() = 0;
        // The picture in any layout, converted by the camera system; null when it cannot be.
        virtual QImage toImage() = 0;
    };

    CameraFrame() = default;
    CameraFrame(QSize size, CameraPixelFormat format, QString formatName, std::shared_ptr<Pixels> pixels);

    // A frame over plain bytes, one array per plane (a JPEG frame: the file's bytes in one).
    static CameraFrame fromBytes(QSize size, CameraPixelFormat format, const QString& formatName,
                                 const QList<QByteArray>& planes, const QList<int>& bytesPerLine);

    bool isValid() const { return m_pixels != nullptr && m_format != CameraPixelFormat::Invalid; }
    QSize size() const { return m_size; }
    CameraPixelFormat pixelFormat() const { return m_format; }
    // The camera system's name of the frame's format.
    QString formatName() const { return m_formatName; }

    QList<Plane> planes() const;
    QImage toImage() const;

private:
    QSize m_size;
    CameraPixelFormat m_format = CameraPixelFormat::Invalid;
    QString m_formatName;
    std::shared_ptr<Pixels> m_pixels;
};

// A frame of Qt Multimedia's as a camera frame, sharing its pixels. Defined with the desktop
// camera, the one place that sees Qt Multimedia's headers.
CameraFrame cameraFrameFromVideoFrame(const QVideoFrame& frame);
