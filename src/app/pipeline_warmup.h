#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

class QQuickRenderControl;
class QQuickWindow;
class QThread;

// Mesa's software renderer compiles each shader pipeline to machine code the first time it draws
// with it, tens of milliseconds each, and keeps what it compiled in its shader cache on disk, where
// every other context of the process looks first. Left alone, the window's render thread compiles
// the sign-in page's fills' pipeline inside the first frame, while the window waits. Here a fill of
// the same kind is drawn once, off screen, on a thread of its own while the window's QML is still
// loading, into the same kind of target as the window's (the default framebuffer of a surface made
// with the window's format: drawn into a texture, the pipelines come out different). The window's
// first frame then finds that pipeline compiled. Only on X with OpenGL; making the context
// also loads the graphics driver ahead of the window.
class PipelineWarmup : public QObject {
    Q_OBJECT
public:
    explicit PipelineWarmup(QObject* parent = nullptr);
    ~PipelineWarmup() override;

    // Starts the drawing (window thread); false when there is nothing to warm here.
    bool start();
    // Resumes once the drawing is over and its objects are gone (window thread).
    QCoro::Task<void> finished();
    // Something was drawn with a Mesa driver (any thread, once finished).
    bool drew() const { return m_drew; }

signals:
    // The drawing is over and its objects are gone.
    void done();

private:
    // The warm-up's thread: draws the scene, then lets go of the graphics objects there.
    void draw();
    // The window thread, once the warm-up's thread has ended.
    void release();

    std::unique_ptr<QQuickRenderControl> m_control;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_drew = false;
};
