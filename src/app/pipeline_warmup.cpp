#include "app/pipeline_warmup.h"

#include "app/vertex_array_primer.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QThread>
#include <QtGui/private/qrhi_p.h>
#include <QtQuick/private/qquickrectangle_p.h>
#include <QtQuick/private/qquickwindow_p.h>

#include <qcoro/qcorosignal.h>

#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

PipelineWarmup::PipelineWarmup(QObject* parent) : QObject(parent) {}

PipelineWarmup::~PipelineWarmup()
{
    release();
}

bool PipelineWarmup::start()
{
    // The scene's context needs an offscreen surface made on its own thread: a pixel buffer on X.
    if (m_thread || QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    m_control = std::make_unique<QQuickRenderControl>();
    m_window = std::make_unique<QQuickWindow>(m_control.get());
    m_window->resize(64, 64);
    // What the sign-in page draws its fills with: a rounded, antialiased rectangle. Its other
    // pipeline, text's, is left to the window: every window compiles that one, and here it would
    // come too late to spare the window the compile.
    auto* fill = new QQuickRectangle(m_window->contentItem());
    fill->setSize(QSizeF(40, 24));
    fill->setRadius(4);
    fill->setAntialiasing(true);
    fill->setColor(QColor(0x0B, 0x1F, 0x3A));
    // The window's vertex arrays are primed before its first draw; the vertex pipelines match only
    // when these are too. The primer goes with the scene's window.
    new VertexArrayPrimer(m_window.get(), m_window.get());
    m_control->polishItems();
    m_thread.reset(QThread::create([this] { draw(); }));
    m_control->prepareThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, this, &PipelineWarmup::release, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void PipelineWarmup::draw()
{
    if (m_control->initialize()) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        const auto* version =
            context ? reinterpret_cast<const char*>(context->functions()->glGetString(GL_VERSION)) : nullptr;
        QRhi* rhi = QQuickWindowPrivate::get(m_window.get())->rhi;
        if (rhi && version && std::strstr(version, "Mesa")) {
            // A swap chain's target is the default framebuffer of the surface that is current: in
            // an offscreen frame, the offscreen surface's, made with the window's format. Its depth
            // and stencil are the surface's own, as the window's are.
            const std::unique_ptr<QRhiRenderBuffer> depthStencil(rhi->newRenderBuffer(
                QRhiRenderBuffer::DepthStencil, QSize(), 1, QRhiRenderBuffer::UsedWithSwapChainOnly));
            const std::unique_ptr<QRhiSwapChain> target(rhi->newSwapChain());
            target->setWindow(m_window.get());
            target->setDepthStencil(depthStencil.get());
            const std::unique_ptr<QRhiRenderPassDescriptor> pass(target->newCompatibleRenderPassDescriptor());
            target->setRenderPassDescriptor(pass.get());
            if (depthStencil->create() && target->createOrResize()) {
                m_window->setRenderTarget(
                    QQuickRenderTarget::fromRhiRenderTarget(target->currentFrameRenderTarget()));
                m_control->beginFrame();
                m_control->sync();
                m_control->render();
                m_control->endFrame();
                m_window->setRenderTarget(QQuickRenderTarget());
                m_drew = true;
            }
        }
    }
    // The graphics objects belong to this thread's context: released here, before it ends.
    m_control.reset();
#ifdef __GLIBC__
    // The allocator keeps what the context's set-up freed in this thread's own arena, megabytes
    // that nothing would use again: handed back to the system.
    malloc_trim(0);
#endif
}

void PipelineWarmup::release()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_thread.reset();
    m_window.reset();
    emit done();
}

QCoro::Task<void> PipelineWarmup::finished()
{
    // The thread's end is handed to this thread as a queued call; its release is what is awaited.
    if (m_thread)
        co_await qCoro(this, &PipelineWarmup::done);
}
