/*
 * Records pen strokes as lists of points in fractions of the pad and draws them at a requested
 * size. A press goes to start(), the drag to move(), and changed() follows each edit. The same
 * paint() serves the screen and the PNG, so both show the same strokes, scaled to their own width
 * and height.
 */
#include "signature_controller.h"

#include "core/app_error.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SignatureController::SignatureController(QObject* parent) : QObject(parent) {}

void SignatureController::start(QPointF point)
{
    m_strokes.append(Stroke{point});
    emit changed();
}

void SignatureController::move(QPointF point)
{
    if (m_strokes.isEmpty())
        return;
    m_strokes.last().append(point);
    emit changed();
}

void SignatureController::clear()
{
    m_strokes.clear();
    emit changed();
}

bool SignatureController::hasSignature() const
{
    // Points are counted per stroke, not in total: five separate taps are five strokes of one
    // point and no signature.
    return std::any_of(m_strokes.cbegin(), m_strokes.cend(), [](const Stroke& s) { return s.size() >= 3; });
}

void SignatureController::paint(QPainter& painter, QSizeF size, const QList<Stroke>& strokes)
{
    const qreal w = size.width();
    const qreal h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), Qt::white);
    QPen pen(QColor::fromRgba(0xFF152B48));
    // The width grows with the area: 1 on a pad 300 wide, 4 in the 1200 wide picture, so the line
    // keeps its proportion.
    pen.setWidthF(w / 300.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Stroke& stroke : strokes) {
        // first() needs at least one point.
        if (stroke.isEmpty())
            continue;
        // Scales fractions to the area: (0.5, 0.25) lands at (600, 100) in the 1200 x 400 picture.
        QPainterPath path(QPointF(stroke.first().x() * w, stroke.first().y() * h));
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke[i].x() * w, stroke[i].y() * h);
        painter.drawPath(path);
    }
}

QByteArray SignatureController::png() const
{
    if (!hasSignature())
        throw AppError::state(DrawFirstMessage);
    QImage image(PngWidth, PngHeight, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is saved. The new image starts with
        // undefined pixels, which paint() covers with white.
        QPainter painter(&image);
        paint(painter, QSizeF(PngWidth, PngHeight), m_strokes);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw AppError::generic(QStringLiteral("The signature picture could not be made."));
    return bytes;
}
