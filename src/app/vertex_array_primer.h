#pragma once

#include <QObject>

#include <atomic>

class QQuickWindow;

// Mesa's OpenGL turns a vertex array object dynamic once its layout has changed a fifth time,
// and from then on hands vertex data to the driver in another layout. A software renderer
// compiles a vertex shader for each layout, tens of milliseconds each: every shader drawn before
// that fifth change is compiled a second time, in the window's first frame (at a local start, the
// sign-in page's) and in the first frames after it. Five empty draws at the start of the first
// frame make the change before anything is drawn, so each shader is compiled once. Elsewhere
// (another driver, another graphics API) nothing is done.
class VertexArrayPrimer : public QObject {
public:
    // Watches the window until its first frame; made before that frame, with the window alive.
    explicit VertexArrayPrimer(QQuickWindow* window, QObject* parent = nullptr);

    // How many layout changes the priming makes.
    static constexpr int LayoutChanges = 5;

    // The vertex arrays were primed (any thread).
    bool primed() const { return m_primed; }

private:
    // Render thread, with the window's context current.
    void prime(QQuickWindow* window);

    QMetaObject::Connection m_frame;
    std::atomic_bool m_done = false;
    std::atomic_bool m_primed = false;
};
