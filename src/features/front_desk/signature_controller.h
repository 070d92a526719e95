#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The strokes of the on-screen signature pad, in fractions of the pad's width and height (0..1),
// so the 1200 x 400 PNG does not depend on the size the pad was shown at.
class SignatureController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the handover dialog")
    Q_PROPERTY(bool hasSignature READ hasSignature NOTIFY changed)
public:
    using Stroke = QList<QPointF>;
    static constexpr int PngWidth = 1200;
    static constexpr int PngHeight = 400;
    static inline const QString DrawFirstMessage = QStringLiteral("Please draw your signature first.");

    explicit SignatureController(QObject* parent = nullptr);

    const QList<Stroke>& strokes() const { return m_strokes; }
    // Begins a stroke holding the point.
    void start(QPointF point);
    // Appends to the last stroke; nothing while there is none.
    void move(QPointF point);
    Q_INVOKABLE void clear();
    // At least one stroke of 3 points or more.
    bool hasSignature() const;
    // The signature drawn at 1200 x 400 on white, as PNG. Throws AppError (state) without a
    // signature.
    QByteArray png() const;

    // Draws the strokes on a w x h area: white, then one path per stroke, w / 300 wide.
    static void paint(QPainter& painter, QSizeF size, const QList<Stroke>& strokes);

signals:
    void changed();

private:
    QList<Stroke> m_strokes;
};
