#include "diagonal_gradient_fill.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QtQuick/private/qsgdefaultinternalrectanglenode_p.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

QPointF normalized(const QPointF& v)
{
    const qreal length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

// Outward for a clockwise outline in item coordinates (y down).
QPointF outwardNormal(const QPointF& from, const QPointF& to)
{
    const QPointF d = normalized(to - from);
    return {d.y(), -d.x()};
}

// Where a point falls along the diagonal from (0, 0), at 0, to the far corner, at 1.
qreal alongDiagonal(const QPointF& p, const QSizeF& size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    return (p.x() * w + p.y() * h) / (w * w + h * h);
}

// The part of a convex polygon on one side of the line where the diagonal reaches `at`.
QList<QPointF> clipped(const QList<QPointF>& polygon, const QSizeF& size, qreal at, bool below)
{
    const auto side = [&](const QPointF& p) { return (alongDiagonal(p, size) - at) * (below ? 1 : -1); };
    QList<QPointF> out;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        const qreal sa = side(a);
        const qreal sb = side(b);
        if (sa <= 0)
            out << a;
        if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0))
            out << a + (b - a) * (sa / (sa - sb));
    }
    return out;
}

// The vertices of the material antialiased rectangles use: a position, a premultiplied colour
// and an offset the shader would push the vertex out by (none here: the fill makes its own rim).
// Drawn with that material, the fill adds no pipeline of its own to a frame with rounded frames
// in it, which a software renderer would compile before the first frame.
struct SmoothVertex {
    float x, y;
    uchar r, g, b, a;
    float dx, dy;
};

const QSGGeometry::AttributeSet& smoothAttributes()
{
    static const QSGGeometry::Attribute data[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::UnsignedByteType,
                                                        QSGGeometry::ColorAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute)};
    static const QSGGeometry::AttributeSet set{3, sizeof(SmoothVertex), data};
    return set;
}

void setVertex(SmoothVertex& v, const QPointF& p, const QColor& c)
{
    // The material takes premultiplied colours.
    const qreal a = c.alphaF();
    v = {float(p.x()),
         float(p.y()),
         uchar(std::lround(c.red() * a)),
         uchar(std::lround(c.green() * a)),
         uchar(std::lround(c.blue() * a)),
         uchar(std::lround(a * 255)),
         0.0f,
         0.0f};
}

} // namespace

DiagonalGradientFill::DiagonalGradientFill(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

QList<QPointF> DiagonalGradientFill::outline(const QSizeF& size, const std::array<qreal, 4>& radii)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal most = std::min(w, h) / 2;
    // Top right, bottom right, bottom left, top left: each corner's point and its arc's start.
    const std::array<QPointF, 4> corners{QPointF(w, 0), QPointF(w, h), QPointF(0, h), QPointF(0, 0)};
    const std::array<qreal, 4> radius{radii[1], radii[2], radii[3], radii[0]};
    QList<QPointF> points;
    for (int i = 0; i < 4; ++i) {
        const qreal r = std::clamp(radius[i], 0.0, most);
        if (r <= 0) {
            points << corners[i];
            continue;
        }
        const QPointF inward(corners[i].x() > 0 ? -r : r, corners[i].y() > 0 ? -r : r);
        const QPointF centre = corners[i] + inward;
        const qreal startAngle = (i + 3) * std::numbers::pi / 2; // 270°, 360°, 90°, 180°
        // About a point every 1.5 pixels of the arc: smooth at any size the kit uses.
        const int steps = std::max(2, int(std::ceil(r * std::numbers::pi / 2 / 1.5)));
        for (int s = 0; s <= steps; ++s) {
            const qreal angle = startAngle + (std::numbers::pi / 2) * s / steps;
            points << centre + QPointF(r * std::cos(angle), r * std::sin(angle));
        }
    }
    return points;
}

QColor DiagonalGradientFill::colorAt(const QPointF& point, const QSizeF& size,
                                     const std::array<QColor, 3>& colors)
{
    const qreal t = std::clamp(alongDiagonal(point, size), 0.0, 1.0);
    const QColor& from = t < 0.5 ? colors[0] : colors[1];
    const QColor& to = t < 0.5 ? colors[1] : colors[2];
    const qreal f = t < 0.5 ? t * 2 : (t - 0.5) * 2;
    const auto mix = [f](float a, float b) { return a + (b - a) * float(f); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

void DiagonalGradientFill::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* DiagonalGradientFill::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const QSizeF size(width(), height());
    if (size.width() <= 0 || size.height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        node->setMaterial(new QSGSmoothColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        node->setFlag(QSGNode::OwnsGeometry);
    }

    // The rim: half a pixel in, full colour, to half a pixel out, transparent.
    const qreal pixel = 1.0 / (window() ? window()->effectiveDevicePixelRatio() : 1.0);
    const QList<QPointF> points = outline(size, m_radii);
    const qsizetype n = points.size();
    QList<QPointF> inner(n), outer(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& previous = points[(i + n - 1) % n];
        const QPointF& next = points[(i + 1) % n];
        const QPointF a = outwardNormal(previous, points[i]);
        const QPointF b = outwardNormal(points[i], next);
        const QPointF bisector = normalized(a + b);
        const qreal cosine = QPointF::dotProduct(bisector, b);
        const QPointF offset = bisector * (pixel / 2 / std::max(cosine, 0.5));
        inner[i] = points[i] - offset;
        outer[i] = points[i] + offset;
    }
    // The inside in two convex halves, split where the middle colour lies, so that colours
    // spread linearly over each triangle are the gradient's.
    const std::array<QList<QPointF>, 2> halves{clipped(inner, size, 0.5, true),
                                               clipped(inner, size, 0.5, false)};
    std::vector<SmoothVertex> triangles;
    triangles.reserve(6 * n + 6 * inner.size());
    const auto put = [&](const QPointF& p, const QColor& c) { setVertex(triangles.emplace_back(), p, c); };
    for (const auto& half : halves) {
        for (qsizetype i = 1; i + 1 < half.size(); ++i) {
            put(half[0], colorAt(half[0], size, m_colors));
            put(half[i], colorAt(half[i], size, m_colors));
            put(half[i + 1], colorAt(half[i + 1], size, m_colors));
        }
    }
    const QColor clear(0, 0, 0, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype j = (i + 1) % n;
        const QColor ci = colorAt(points[i], size, m_colors);
        const QColor cj = colorAt(points[j], size, m_colors);
        put(inner[i], ci);
        put(outer[i], clear);
        put(inner[j], cj);
        put(inner[j], cj);
        put(outer[i], clear);
        put(outer[j], clear);
    }
    // One strip, as rectangles are drawn, so the fill shares their pipeline: each triangle with
    // its first and last corners repeated, which joins it to the next by empty triangles.
    const auto count = qsizetype(triangles.size() / 3 * 5);
    auto* geometry = new QSGGeometry(smoothAttributes(), int(count));
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    auto* v = static_cast<SmoothVertex*>(geometry->vertexData());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        *v++ = triangles[t];
        *v++ = triangles[t];
        *v++ = triangles[t + 1];
        *v++ = triangles[t + 2];
        *v++ = triangles[t + 2];
    }
    node->setGeometry(geometry);
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}
