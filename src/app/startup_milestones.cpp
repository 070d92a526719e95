/*
 * Carries one fact, whether the sign-in page is the current screen, from the window's thread to
 * the render thread along with the frame it belongs to: noted after animating, copied at the sync,
 * tested at the swap. Reading the screen at the swap instead could credit the page to an older
 * frame.
 */
#include "app/startup_milestones.h"

#include "app/root_app.h"

#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcMilestones, "korvalinde.startup.milestones", QtWarningMsg)

StartupMilestones::StartupMilestones(QQuickWindow* window, RootApp* root, QObject* parent)
    : QObject(parent), m_root(root)
{
    m_animated = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        m_pageBeingPrepared = m_root && m_root->screen() == RootApp::SignInScreen;
    });
    m_synced = connect(
        window, &QQuickWindow::beforeSynchronizing, this, [this] { m_pageInFrame = m_pageBeingPrepared; },
        Qt::DirectConnection);
    m_frames = connect(window, &QQuickWindow::frameSwapped, this, &StartupMilestones::frameShown,
                       Qt::DirectConnection);
}

void StartupMilestones::frameShown()
{
    if (!m_firstFrameLogged) {
        m_firstFrameLogged = true;
        qCInfo(lcMilestones) << "first frame";
    }
    if (m_pageInFrame && !m_pageLogged.exchange(true)) {
        qCInfo(lcMilestones) << "sign-in page shown";
        // The connections belong to this object's thread, so a separate render thread posts the
        // disconnects there. Frames swapped before they run are harmless, as the exchange above
        // lets the line through once.
        QMetaObject::invokeMethod(this, [this] {
            disconnect(m_frames);
            disconnect(m_synced);
            disconnect(m_animated);
        });
    }
}
