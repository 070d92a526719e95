#pragma once

#include <QList>
#include <QObject>

// Whether the application is in use on this computer. On a desktop a window that is open but
// not focused (a front desk screen beside another program) still counts: only a minimised or
// hidden application, or one the system suspended, is in the background.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isForeground() const = 0;

signals:
    void foregroundChanged(bool foreground);
};

// The desktop rule over the toolkit's application state and the top-level windows.
class DesktopAppLifecycle final : public AppLifecycle {
    Q_OBJECT
public:
    struct WindowState {
        bool visible = false;
        bool minimised = false;
    };

    explicit DesktopAppLifecycle(QObject* parent = nullptr);

    bool isForeground() const override { return m_foreground; }

    // Foreground unless the application is hidden or suspended, or all of its windows are
    // minimised or hidden. An application without any window yet counts by its state alone.
    static bool foregroundFor(Qt::ApplicationState state, const QList<WindowState>& windows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    bool m_foreground = true;
    bool m_updateQueued = false;
};
