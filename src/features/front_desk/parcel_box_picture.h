#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// The isometric parcel box of a parcel row, in the carrier's accent colour with the carrier's
// name on its right face: `image://parcel-box/<colour as rrggbb>/<carrier, percent-encoded>`.
// Painted once for each colour and carrier, the rows with the same ones sharing it, and drawn
// from a texture of its own as the application's other pictures are: a software renderer then
// draws the boxes with the shaders it made for those rather than building its own for them.
class ParcelBoxPicture : public QQuickImageProvider {
public:
    ParcelBoxPicture();

    static constexpr auto Id = "parcel-box";
    static constexpr QSize ShownSize{92, 76};

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;
    // The picture of an id as above, of the size asked for (the shown size when none is asked).
    static QImage picture(const QString& id, const QSize& requestedSize);
    // Adds the provider to the engine that shows the parcels, once.
    static void installIn(QQmlEngine* engine);

    // Draws the box into a w by h area at the painter's origin.
    static void paintBox(QPainter& painter, qreal w, qreal h, const QColor& accent, const QString& carrier);
};
