#include "app/vertex_array_primer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstring>

VertexArrayPrimer::VertexArrayPrimer(QQuickWindow* window, QObject* parent) : QObject(parent)
{
    m_frame = connect(
        window, &QQuickWindow::beforeRenderPassRecording, this, [this, window] { prime(window); },
        Qt::DirectConnection);
}

void VertexArrayPrimer::prime(QQuickWindow* window)
{
    if (m_done.exchange(true))
        return;
    disconnect(m_frame);
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // In a core profile a draw without a program is an error; Mesa gives the compatibility profile
    // unless one is asked for.
    if (!context || context->format().profile() == QSurfaceFormat::CoreProfile)
        return;
    QOpenGLFunctions* gl = context->functions();
    const auto* version = reinterpret_cast<const char*>(gl->glGetString(GL_VERSION));
    if (!version || !std::strstr(version, "Mesa"))
        return;

    window->beginExternalCommands();
    GLint arrayBuffer = 0;
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const float vertices[2 * LayoutChanges] = {};
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    // Each draw sees another layout; drawing no vertex runs no shader.
    for (int i = 0; i < LayoutChanges; ++i) {
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void*>(quintptr(i) * 2 * sizeof(float)));
        gl->glDrawArrays(GL_TRIANGLES, 0, 0);
    }
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    gl->glDeleteBuffers(1, &buffer);
    // The renderer sets its own state again from here.
    window->endExternalCommands();
    m_primed = true;
}
