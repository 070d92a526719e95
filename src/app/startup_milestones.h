#pragma once

#include <QObject>
#include <QPointer>

class QQuickWindow;
class RootApp;

// Logs, under "korvalinde.startup", when the window shows its first frame and when the first
// frame of the sign-in page has been drawn. Start-up time is measured from these lines.
class StartupMilestones : public QObject {
    Q_OBJECT
public:
    StartupMilestones(QQuickWindow* window, RootApp* root, QObject* parent = nullptr);

private:
    void frameShown();

    QPointer<RootApp> m_root;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_synced;
    bool m_firstFrameLogged = false;
    bool m_pageInFrame = false;
    bool m_pageLogged = false;
};
