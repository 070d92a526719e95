#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class QQuickWindow;
class RootApp;

// Logs, under "korvalinde.startup", when the window shows its first frame and when the first
// frame of the sign-in page has been drawn. Start-up time is measured from these lines, so each
// is written from the render thread as its frame is swapped, not once the window's thread is free.
class StartupMilestones : public QObject {
    Q_OBJECT
public:
    StartupMilestones(QQuickWindow* window, RootApp* root, QObject* parent = nullptr);

private:
    // Render thread.
    void frameShown();

    QPointer<RootApp> m_root;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_animated;
    QMetaObject::Connection m_synced;
    // Window's thread: the frame being prepared has the sign-in page.
    bool m_pageBeingPrepared = false;
    // Render thread, copied at the sync while the window's thread waits.
    bool m_pageInFrame = false;
    bool m_firstFrameLogged = false;
    std::atomic_bool m_pageLogged = false;
};
