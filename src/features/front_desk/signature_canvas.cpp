/*
 * Follows one pointer at a time over a painted item and passes its positions, as fractions of the
 * item's size, to a signature controller. Mouse and touch handlers both lead to pointerDown(),
 * pointerMove() and pointerUp(), where the active id decides whose events count. The strokes live
 * in the controller; its changed() signal brings the repaint.
 */
#include "signature_canvas.h"

#include <QEventPoint>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>

namespace {
// The mouse shares the touch points' path and needs an id to be told from them.
constexpr int MousePointer = -1;
}

SignatureCanvas::SignatureCanvas(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setKeepMouseGrab(true);
    setKeepTouchGrab(true);
    setAntialiasing(true);
}

void SignatureCanvas::setController(SignatureController* controller)
{
    if (m_controller == controller)
        return;
    // Without this the former controller would go on repainting the pad.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &SignatureController::changed, this, [this] { update(); });
    emit controllerChanged();
    update();
}

void SignatureCanvas::paint(QPainter* painter)
{
    SignatureController::paint(*painter, size(),
                               m_controller ? m_controller->strokes() : QList<SignatureController::Stroke>{});
}

QPointF SignatureCanvas::normalised(QPointF local) const
{
    // A pad not laid out yet has size 0; dividing by 1 avoids a division by zero. On a 300 x 100
    // pad the point (330, 50) becomes (1.0, 0.5).
    const qreal w = width() > 0 ? width() : 1;
    const qreal h = height() > 0 ? height() : 1;
    return {std::clamp(local.x() / w, 0.0, 1.0), std::clamp(local.y() / h, 0.0, 1.0)};
}

void SignatureCanvas::pointerDown(int id, QPointF local)
{
    if (m_active)
        return;
    m_active = id;
    if (m_controller)
        m_controller->start(normalised(local));
}

void SignatureCanvas::pointerMove(int id, QPointF local)
{
    // Also true while no pointer is active, so a move without a press draws nothing.
    if (m_active != id)
        return;
    if (m_controller)
        m_controller->move(normalised(local));
}

void SignatureCanvas::pointerUp(int id)
{
    if (m_active != id)
        return;
    // A finger ignored earlier does not take over now: it has to be lifted and pressed again.
    m_active.reset();
    emit drawn();
}

void SignatureCanvas::mousePressEvent(QMouseEvent* event)
{
    pointerDown(MousePointer, event->position());
    event->accept();
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent* event)
{
    pointerMove(MousePointer, event->position());
    event->accept();
}

void SignatureCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    pointerUp(MousePointer);
    event->accept();
}

void SignatureCanvas::mouseUngrabEvent()
{
    // After a normal release the pointer is already cleared, so this does not emit drawn() a
    // second time.
    pointerUp(MousePointer);
}

void SignatureCanvas::touchEvent(QTouchEvent* event)
{
    // One event can carry several fingers in different states, so they are handled point by point.
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            pointerDown(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            pointerMove(point.id(), point.position());
            break;
        case QEventPoint::Released:
            pointerUp(point.id());
            break;
        default:
            break;
        }
    }
    event->accept();
}

void SignatureCanvas::touchUngrabEvent()
{
    // A lost touch sends no release; a pointer left active would block the next press.
    m_active.reset();
}
