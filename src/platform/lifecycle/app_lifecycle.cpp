/*
 * Works out from the application state and the top-level windows whether the program is in the
 * foreground, and signals each change. State changes lead to update() directly, window events by
 * way of a queued call. Both compare the fresh answer with the stored one.
 */
#include "platform/lifecycle/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

DesktopAppLifecycle::DesktopAppLifecycle(QObject* parent) : AppLifecycle(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DesktopAppLifecycle::update);
        // Window show, hide and minimise events of every window reach the application's filter.
        app->installEventFilter(this);
    }
    update();
}

bool DesktopAppLifecycle::foregroundFor(Qt::ApplicationState state, const QList<WindowState>& windows)
{
    // An inactive application passes on to the window check, so losing focus alone does not count
    // as background.
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        return false;
    if (windows.isEmpty())
        return true;
    for (const WindowState& w : windows) {
        if (w.visible && !w.minimised)
            return true;
    }
    return false;
}

bool DesktopAppLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
        // The window's own state is current only after the event is handled: look again soon.
        if (watched->isWindowType() && !m_updateQueued) {
            // A burst of window events shares one queued update; the flag clears before it runs,
            // so later events can queue another.
            m_updateQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_updateQueued = false;
                update();
            });
        }
        break;
    default:
        break;
    }
    // The filter only watches: false lets each event go on to its window.
    return false;
}

void DesktopAppLifecycle::update()
{
    QList<WindowState> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        windows.append({window->isVisible(), bool(window->windowStates() & Qt::WindowMinimized)});
    const bool foreground = foregroundFor(QGuiApplication::applicationState(), windows);
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    emit foregroundChanged(foreground);
}
