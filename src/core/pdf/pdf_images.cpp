#include "core/pdf/pdf_images.h"

#include "platform/app_error.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Decoding at a reduced size is left to the JPEG reader, which scales as it decodes (most of a
// camera photo's work saved). Other readers reduce one-bit, palette and 16-bit pictures into
// noise or nothing, so those are read whole and reduced here, in colour.
bool scalesWhileDecoding(QImageReader& reader)
{
    return reader.format() == "jpeg";
}

} // namespace

QSize PdfImages::printedPixels(QSize pixels, QSizeF printedPoints, double dpi)
{
    if (pixels.isEmpty())
        return pixels;
    const QSizeF target(printedPoints.width() / 72.0 * dpi, printedPoints.height() / 72.0 * dpi);
    const QSizeF fitted = QSizeF(pixels).scaled(target, Qt::KeepAspectRatio);
    if (fitted.width() >= pixels.width() || fitted.height() >= pixels.height())
        return pixels;
    return {std::max(1, int(std::lround(fitted.width()))), std::max(1, int(std::lround(fitted.height())))};
}

QImage PdfImages::loadForPrint(const QString& path, QSizeF printedPoints, double dpi)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::generic(QStringLiteral("The photo %1 could not be read: %2")
                                    .arg(QFileInfo(path).fileName(), file.errorString()));
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        // The orientation tag may turn the picture a quarter: fit what will be shown.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        QSize scaled = printedPixels(size, printedPoints, dpi);
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        if (scaled != size && scalesWhileDecoding(reader))
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw AppError::generic(QStringLiteral("The photo %1 is not a picture that can be read: %2")
                                    .arg(QFileInfo(path).fileName(), reader.errorString()));
    image = printable(image);
    // A reader that ignores the scaled size (some formats) still prints at the printed size.
    const QSize wanted = printedPixels(image.size(), printedPoints, dpi);
    if (wanted != image.size())
        image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PdfImages::decodeStretched(const QByteArray& bytes, QSizeF printedPoints, double dpi)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const QSize wanted(std::max(1, int(std::lround(printedPoints.width() / 72.0 * dpi))),
                       std::max(1, int(std::lround(printedPoints.height() / 72.0 * dpi))));
    // Decoding at the printed size skips most of a large picture's work (JPEG scales as it decodes).
    if (size.isValid() && (size.width() > wanted.width() || size.height() > wanted.height()) &&
        scalesWhileDecoding(reader))
        reader.setScaledSize(size.boundedTo(wanted));
    QImage image = reader.read();
    if (image.isNull())
        throw AppError::generic(
            QStringLiteral("The picture could not be read: %1").arg(reader.errorString()));
    image = printable(image);
    const QSize bounded = image.size().boundedTo(wanted);
    if (bounded != image.size())
        image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QList<PdfImages::Printable> PdfImages::loadAllForPrint(const QStringList& paths, QSizeF printedPoints,
                                                       double dpi)
{
    QList<Printable> images(paths.size());
    const int workers = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::atomic<int> next{0};
    auto work = [&] {
        while (true) {
            const int i = next++;
            if (i >= paths.size())
                return;
            try {
                images[i].image = loadForPrint(paths[i], printedPoints, dpi);
            } catch (const AppError& error) {
                images[i].unreadable = error.message();
            } catch (const std::exception& error) {
                images[i].unreadable = errorText(error);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min<qsizetype>(workers, paths.size()); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return images;
}

QImage PdfImages::printable(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // The colour space goes too: the writer does not tag pictures with one.
    QImage out = image.format() == wanted ? image : image.convertToFormat(wanted);
    if (out.colorSpace().isValid() && out.colorSpace() != QColorSpace::SRgb)
        out.convertToColorSpace(QColorSpace::SRgb);
    return out;
}

std::optional<QImage> PdfImages::decodeBase64(const QString& base64)
{
    const QString trimmed = base64.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(decoded.decoded))
        return std::nullopt;
    return image;
}
