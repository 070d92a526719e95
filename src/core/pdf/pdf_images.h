#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Pictures for documents, reduced to the size they print at: a camera photo of 12 megapixels
// printed 2 inches wide needs a few hundred pixels, not thousands, so reports stay small
// enough to mail and quick to build.
class PdfImages {
public:
    // Pixels per inch kept for printed pictures.
    static constexpr double PrintDpi = 200;

    // The pixel size at which a picture of `pixels` fits inside `printedPoints`: never larger
    // than the picture itself, never smaller than one pixel.
    static QSize printedPixels(QSize pixels, QSizeF printedPoints, double dpi = PrintDpi);
    // Reads the picture file, turned upright after its orientation tag and reduced to fit the
    // printed size. Throws AppError when the file cannot be read or is no picture.
    static QImage loadForPrint(const QString& path, QSizeF printedPoints, double dpi = PrintDpi);
    // A picture given as bytes (a download) that prints stretched over the whole of
    // `printedPoints`, whatever its own shape: decoded at that shape with each side at `dpi`
    // at most, never larger than the picture. Throws AppError when the bytes are no picture.
    static QImage decodeStretched(const QByteArray& bytes, QSizeF printedPoints, double dpi = PrintDpi);
    // A picture read for a document, or why it could not be: one unreadable photo is named in
    // its place rather than failing the whole document.
    struct Printable {
        QImage image;
        QString unreadable; // the sentence saying why; empty when the image was read
    };
    // loadForPrint() of every file, in order, decoded on up to 8 threads at once (decoding camera
    // pictures is most of a report's work).
    static QList<Printable> loadAllForPrint(const QStringList& paths, QSizeF printedPoints,
                                            double dpi = PrintDpi);
    // The picture in a form the PDF writer prints as it looks: 32-bit colour, with its alpha when
    // it has one. The writer takes a picture of one bit a pixel for a black-and-white mask and
    // does not keep the colours of palette, grey or 16-bit ones, so everything printed passes here.
    static QImage printable(const QImage& image);
    // A logo given as base64 text: the picture, or none when the text is empty, not base64 or
    // no picture.
    static std::optional<QImage> decodeBase64(const QString& base64);
};
