#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPaintDevice;

// Drawing and measuring in points (1/72 inch) on any paint device: a PDF writer, a printer.
// Fonts are given in points and measured on the device they are drawn on, so what is measured
// is what is drawn. Without a painter the canvas only measures.
class PdfCanvas {
public:
    PdfCanvas(QPaintDevice* device, QPainter* painter = nullptr);

    QPaintDevice* device() const { return m_device; }
    QPainter* painter() const { return m_painter; }
    // Device units per point.
    double scale() const { return m_scale; }

    // A font with letter spacing in points (0: none).
    QFont font(double points, bool bold = false, double letterSpacing = 0) const;
    double textWidth(const QString& text, const QFont& font) const;
    double lineHeight(const QFont& font) const;
    // The text broken into lines no wider than `width` (at spaces, else anywhere); explicit
    // line breaks kept. An empty text gives one empty line. With `maxLines`, at most that many:
    // the last one holds the rest of the text, elided.
    QStringList wrap(const QString& text, const QFont& font, double width, int maxLines = 0) const;
    // The text on one line no wider than `width`, cut short with an ellipsis when longer.
    QString elided(const QString& text, const QFont& font, double width) const;
    // The height of the wrapped text.
    double textHeight(const QString& text, const QFont& font, double width) const;

    // A filled (and optionally bordered) rectangle with rounded corners.
    void box(const QRectF& rect, const QColor& fill, double radius = 0, const QColor& border = {},
             double borderWidth = 0) const;
    void line(QPointF from, QPointF to, const QColor& colour, double width) const;
    // One line of text, aligned inside the rectangle (left, right or centred; top or centred).
    void text(const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) const;
    // Lines one under the other from (x, y); returns the height used.
    double lines(double x, double y, double width, const QStringList& lines, const QFont& font,
                 const QColor& colour) const;
    // Wrapped text from the rectangle's top-left corner; returns the height used.
    double paragraph(const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                     Qt::Alignment alignment = Qt::AlignLeft) const;
    // The image scaled to fit inside the rectangle, centred, aspect kept.
    void image(const QRectF& rect, const QImage& image) const;
    // The image stretched over the whole rectangle, clipped to its rounded corners.
    void imageFilled(const QRectF& rect, const QImage& image, double radius = 0) const;
    // What `draw` draws, cut at the rectangle (within any cut already made).
    void clipped(const QRectF& rect, const std::function<void()>& draw) const;
    // The same, or where there is no image, the sentence saying why in its place.
    void image(const QRectF& rect, const QImage& image, const QString& unreadable) const;

private:
    QRectF device(const QRectF& points) const;

    QPaintDevice* m_device;
    QPainter* m_painter;
    double m_scale;
};
