/*
 * Watches the window of one item through an event filter and reports presses that land beside that
 * item. setItem(), setEnabled() and the item's windowChanged signal all lead to watch(), which
 * keeps the filter on the right window. eventFilter() takes the scene position from a mouse press
 * or the first touch point and asks isBeside().
 */
#include "press_beside.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

PressBeside::PressBeside(QObject* parent) : QObject(parent) {}

void PressBeside::setItem(QQuickItem* item)
{
    if (m_item == item)
        return;
    QObject::disconnect(m_windowChange);
    m_item = item;
    if (item)
        m_windowChange = connect(item, &QQuickItem::windowChanged, this, &PressBeside::watch);
    watch();
    emit itemChanged();
}

void PressBeside::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    watch();
    emit enabledChanged();
}

void PressBeside::watch()
{
    // Disabled, without an item or with an item in no window, the target is null and the old
    // filter is just removed.
    QQuickWindow* window = m_enabled && m_item ? m_item->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool PressBeside::isBeside(const QPointF& scenePos) const
{
    if (!m_item)
        return false;
    if (m_item->contains(m_item->mapFromScene(scenePos)))
        return false;
    // The topmost thing on the overlay there: a dimmer, or another popup shown over this one.
    QQuickItem* overlay = m_item->parentItem();
    if (!overlay)
        return true;
    const QPointF at = overlay->mapFromScene(scenePos);
    QQuickItem* top = overlay->childAt(at.x(), at.y());
    // Looks at the QObject parent, not parentItem(): an item owned by another popup is not beside,
    // while a dimmer without such an owner is.
    return !(top && top != m_item && top->parent() && top->parent()->inherits("QQuickPopup"));
}

bool PressBeside::eventFilter(QObject* watched, QEvent* event)
{
    QPointF at;
    bool press = false;
    if (event->type() == QEvent::MouseButtonPress) {
        at = static_cast<QMouseEvent*>(event)->scenePosition();
        press = true;
    } else if (event->type() == QEvent::TouchBegin) {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (!touch->points().isEmpty()) {
            at = touch->points().constFirst().scenePosition();
            press = true;
        }
    }
    // Told after the press was delivered: whatever the answer opens must not take this press.
    if (press && isBeside(at))
        QMetaObject::invokeMethod(this, &PressBeside::pressed, Qt::QueuedConnection);
    // The base class returns false, so the press still reaches the window.
    return QObject::eventFilter(watched, event);
}
