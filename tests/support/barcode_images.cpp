#include "support/barcode_images.h"

#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

QImage barcodeImage(TestBarcode kind, const QString& text, int module, int barHeight)
{
    const ZXing::BarcodeFormat format = kind == TestBarcode::Ean13     ? ZXing::BarcodeFormat::EAN13
                                        : kind == TestBarcode::Code128 ? ZXing::BarcodeFormat::Code128
                                                                       : ZXing::BarcodeFormat::QRCode;
    // Size 0: the encoder's own smallest, one pixel a module; scaled here.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format)
                                      .setMargin(kind == TestBarcode::Qr ? 1 : 10)
                                      .encode(text.toStdString(), 0, 0);
    const bool linear = kind != TestBarcode::Qr;
    const int height = linear ? barHeight : bits.height() * module;
    QImage image(bits.width() * module, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (bits.get(x / module, linear ? 0 : y / module))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage pictureWith(QSize frame, const QImage& symbol, QPoint centre)
{
    QImage picture(frame, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(centre - QPoint(symbol.width() / 2, symbol.height() / 2), symbol);
    return picture;
}
