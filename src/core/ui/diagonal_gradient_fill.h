#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>

// A rectangle with its own corner radii, filled with a gradient from the top left corner to the
// bottom right one through a middle colour. Drawn as coloured triangles with a one-pixel
// antialiased rim, so it needs neither a multisampled layer nor a gradient shader of its own:
// both cost a software renderer a long first frame.
class DiagonalGradientFill : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY startColorChanged)
    Q_PROPERTY(QColor middleColor READ middleColor WRITE setMiddleColor NOTIFY middleColorChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY endColorChanged)
    Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY topLeftRadiusChanged)
    Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY topRightRadiusChanged)
    Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY
                   bottomRightRadiusChanged)
    Q_PROPERTY(
        qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY bottomLeftRadiusChanged)
public:
    explicit DiagonalGradientFill(QQuickItem* parent = nullptr);

    QColor startColor() const { return m_colors[0]; }
    QColor middleColor() const { return m_colors[1]; }
    QColor endColor() const { return m_colors[2]; }
    void setStartColor(const QColor& color)
    {
        change(m_colors[0], color, &DiagonalGradientFill::startColorChanged);
    }
    void setMiddleColor(const QColor& color)
    {
        change(m_colors[1], color, &DiagonalGradientFill::middleColorChanged);
    }
    void setEndColor(const QColor& color)
    {
        change(m_colors[2], color, &DiagonalGradientFill::endColorChanged);
    }
    qreal topLeftRadius() const { return m_radii[0]; }
    qreal topRightRadius() const { return m_radii[1]; }
    qreal bottomRightRadius() const { return m_radii[2]; }
    qreal bottomLeftRadius() const { return m_radii[3]; }
    void setTopLeftRadius(qreal r) { change(m_radii[0], r, &DiagonalGradientFill::topLeftRadiusChanged); }
    void setTopRightRadius(qreal r) { change(m_radii[1], r, &DiagonalGradientFill::topRightRadiusChanged); }
    void setBottomRightRadius(qreal r)
    {
        change(m_radii[2], r, &DiagonalGradientFill::bottomRightRadiusChanged);
    }
    void setBottomLeftRadius(qreal r)
    {
        change(m_radii[3], r, &DiagonalGradientFill::bottomLeftRadiusChanged);
    }

    // The outline, clockwise from the top left corner's end on the top edge, in item coordinates:
    // straight corners give one point, rounded ones an arc of points.
    static QList<QPointF> outline(const QSizeF& size, const std::array<qreal, 4>& radii);
    // The colour at a point: the three colours spread along the diagonal from (0, 0) to the far
    // corner, each point taking the colour of its projection onto it.
    static QColor colorAt(const QPointF& point, const QSizeF& size, const std::array<QColor, 3>& colors);

signals:
    void startColorChanged();
    void middleColorChanged();
    void endColorChanged();
    void topLeftRadiusChanged();
    void topRightRadiusChanged();
    void bottomRightRadiusChanged();
    void bottomLeftRadiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    template <typename T> void change(T& field, const T& value, void (DiagonalGradientFill::*changed)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
        update();
    }

    std::array<QColor, 3> m_colors{Qt::white, Qt::white, Qt::white};
    std::array<qreal, 4> m_radii{0, 0, 0, 0}; // top left, top right, bottom right, bottom left
};
