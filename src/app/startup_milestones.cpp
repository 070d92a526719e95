#include "app/startup_milestones.h"

#include "app/root_app.h"

#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcMilestones, "korvalinde.startup.milestones", QtWarningMsg)

StartupMilestones::StartupMilestones(QQuickWindow* window, RootApp* root, QObject* parent)
    : QObject(parent), m_root(root)
{
    // frameSwapped comes from the render thread: queue it to the UI thread.
    m_frames = connect(window, &QQuickWindow::frameSwapped, this, &StartupMilestones::frameShown,
                       Qt::QueuedConnection);
    // A frame whose scene was synchronised with the sign-in page in it.
    m_synced = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        if (m_root && m_root->screen() == RootApp::SignInScreen)
            m_pageInFrame = true;
    });
}

void StartupMilestones::frameShown()
{
    if (!m_firstFrameLogged) {
        m_firstFrameLogged = true;
        qCInfo(lcMilestones) << "first frame";
    }
    if (m_pageInFrame && !m_pageLogged) {
        m_pageLogged = true;
        qCInfo(lcMilestones) << "sign-in page shown";
        disconnect(m_frames);
        disconnect(m_synced);
    }
}
