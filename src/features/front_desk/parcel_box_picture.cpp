/*
 * Serves the parcel box pictures to QML and paints them. A request enters through
 * requestTexture(), which lets picture() split the id into colour and carrier, prepare a
 * transparent image and pass it to paintBox(); the result is then wrapped in a texture factory.
 * The drawing is laid out in fractions of width and height, so it scales with the requested size.
 */
#include "parcel_box_picture.h"

#include "app/picture_provider.h"
#include "front_desk_presentation.h"

#include <QQmlEngine>
#include <QUrl>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPolygonF>
#include <QTextOption>

namespace {

// Mixes channel by channel: share 0 gives from, 1 gives to. From white with share 0.10, an accent
// channel of 0 becomes 0.9, a pale tint. Alpha is not carried over, so the result is opaque.
QColor towards(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

} // namespace

ParcelBoxPicture::ParcelBoxPicture() : QQuickImageProvider(QQuickImageProvider::Texture) {}

QImage ParcelBoxPicture::picture(const QString& id, const QSize& requestedSize)
{
    const qsizetype split = id.indexOf(QLatin1Char('/'));
    // A malformed id gives a null image, which requestTexture() answers with a null factory.
    if (split < 0)
        return {};
    const QColor accent(QLatin1Char('#') + id.left(split));
    if (!accent.isValid())
        return {};
    // Only the first slash splits the id, so a later one stays in the carrier's name.
    const QString carrier = QUrl::fromPercentEncoding(id.mid(split + 1).toUtf8());
    // Each side falls back on its own: a request of 184 by 0 gives 184 by 76.
    const QSize size(requestedSize.width() > 0 ? requestedSize.width() : ShownSize.width(),
                     requestedSize.height() > 0 ? requestedSize.height() : ShownSize.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the box leaves the corners unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBox(painter, size.width(), size.height(), accent, carrier);
    return image;
}

QQuickTextureFactory* ParcelBoxPicture::requestTexture(const QString& id, QSize* size,
                                                       const QSize& requestedSize)
{
    QImage image = picture(id, requestedSize);
    // Read before the image is moved away below; a failed picture reports 0 by 0.
    if (size)
        *size = image.size();
    if (image.isNull())
        return nullptr;
    return new OwnPictureTexture(std::move(image));
}

void ParcelBoxPicture::installIn(QQmlEngine* engine)
{
    const QString id = QString::fromLatin1(Id);
    // The engine owns the provider it is given, so nothing here deletes it.
    if (engine && !engine->imageProvider(id))
        engine->addImageProvider(id, new ParcelBoxPicture);
}

void ParcelBoxPicture::paintBox(QPainter& p, qreal w, qreal h, const QColor& accent, const QString& carrier)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Maps fractions to the area: at 92 by 76, at(0.42, 0.51) is (38.64, 38.76), the corner all
    // three faces share.
    const auto at = [w, h](qreal x, qreal y) { return QPointF(x * w, y * h); };
    const QPolygonF top{at(0.20, 0.35), at(0.68, 0.25), at(0.88, 0.38), at(0.42, 0.51)};
    const QPolygonF left{at(0.20, 0.35), at(0.42, 0.51), at(0.42, 0.93), at(0.20, 0.75)};
    const QPolygonF right{at(0.42, 0.51), at(0.88, 0.38), at(0.88, 0.78), at(0.42, 0.93)};
    const QPen outline(QColor(0x13, 0x24, 0x3A, 150), 1.0);

    p.setPen(Qt::NoPen);
    p.setBrush(towards(Qt::white, accent, 0.10));
    p.drawPolygon(left);
    p.setBrush(towards(Qt::white, accent, 0.18));
    p.drawPolygon(right);

    // The top face's drop shadow falls onto the side faces.
    p.setBrush(QColor(0, 0, 0, 46));
    p.drawPolygon(top.translated(0, 0.03 * h));
    QLinearGradient gradient(at(0.20, 0.25), at(0.88, 0.51));
    gradient.setColorAt(0, accent.lighter(125));
    gradient.setColorAt(1, accent.darker(112));
    p.setBrush(gradient);
    p.drawPolygon(top);

    // Outlines follow all the fills, otherwise a later face or the shadow would cover a
    // neighbour's edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.drawPolygon(top);

    // Tape strips and a barcode.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRect(QRectF(0.36 * w, 0.30 * h, 0.07 * w, 0.17 * h));
    p.drawRect(QRectF(0.36 * w, 0.51 * h, 0.07 * w, 0.37 * h));
    p.setBrush(QColor(0x13, 0x24, 0x3A, 200));
    // The bars start at 0.56, 0.615, 0.67 and 0.725 of the width, with gaps of 0.02 between them.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF((0.56 + 0.055 * i) * w, 0.78 * h, 0.035 * w, 0.06 * h));

    // The carrier's name fits the right face: the type shrinks until it does.
    const QString label = FrontDeskPresentation::parcelIconText(carrier);
    QFont font = p.font();
    font.setWeight(QFont::Black);
    // A height of 76 starts at 9 pixels. The floor of 5 ends the loop even when the label is still
    // too wide.
    int pixels = std::max(5, qRound(0.12 * h));
    font.setPixelSize(pixels);
    while (pixels > 5 && QFontMetricsF(font).horizontalAdvance(label) > 0.42 * w)
        font.setPixelSize(--pixels);
    p.setFont(font);
    p.setPen(accent);
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(0.47 * w, 0.62 * h, 0.42 * w, 0.16 * h), label, option);
    p.restore();
}
