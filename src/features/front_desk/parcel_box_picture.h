#pragma once

#include <QColor>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The isometric parcel box of a parcel row, in the carrier's accent colour with the carrier's
// name on its right face. Repainted only when the colour or the carrier changes.
class ParcelBoxItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(QString carrier READ carrier WRITE setCarrier NOTIFY carrierChanged)
public:
    explicit ParcelBoxItem(QQuickItem* parent = nullptr);

    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);
    QString carrier() const { return m_carrier; }
    void setCarrier(const QString& carrier);

    void paint(QPainter* painter) override;

    // Draws the box into a w by h area at the painter's origin.
    static void paintBox(QPainter& painter, qreal w, qreal h, const QColor& accent, const QString& carrier);

signals:
    void accentChanged();
    void carrierChanged();

private:
    QColor m_accent{0x14, 0x6C, 0xBE};
    QString m_carrier;
};
