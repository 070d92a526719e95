#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

// Barcodes drawn by zxing-cpp's encoder for the scanner's tests and benchmarks.
enum class TestBarcode { Ean13, Code128, Qr };

// The symbol, black on white with its quiet zone (one module for a QR code: the pictures it is
// put on are white), each module `module` pixels wide (linear
// codes `barHeight` pixels high).
QImage barcodeImage(TestBarcode kind, const QString& text, int module = 3, int barHeight = 120);
// A white picture of the frame's size with the symbol's centre at `centre`.
QImage pictureWith(QSize frame, const QImage& symbol, QPoint centre);
inline QImage pictureWith(QSize frame, const QImage& symbol)
{
    return pictureWith(frame, symbol, QPoint(frame.width() / 2, frame.height() / 2));
}
