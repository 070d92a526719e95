#pragma once

#include "signature_controller.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The on-screen signature pad: feeds one pointer's positions into its controller and paints the
// strokes. It grabs every pointer that goes down on it at once and keeps the grab, so a scrolling
// dialog around it never takes the drag away; a second pointer is ignored for its whole contact.
class SignatureCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SignatureController* controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit SignatureCanvas(QQuickItem* parent = nullptr);

    SignatureController* controller() const { return m_controller; }
    void setController(SignatureController* controller);
    void paint(QPainter* painter) override;

    // One pointer's contact, in local coordinates (the event handlers and tests call these).
    void pointerDown(int id, QPointF local);
    void pointerMove(int id, QPointF local);
    void pointerUp(int id);
    std::optional<int> activePointer() const { return m_active; }
    // The local position in fractions of the pad, each clamped to 0..1.
    QPointF normalised(QPointF local) const;

signals:
    void controllerChanged();
    // A stroke was drawn (its pointer went up): input of the dialog around the pad.
    void drawn();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    QPointer<SignatureController> m_controller;
    std::optional<int> m_active;
};
