// Draws one frame of a scene that changes vertex layout many times (rounded fills, plain fills and
// text, interleaved), with the window's vertex arrays primed first or not, and writes that frame
// as it was drawn, read back before it is shown, to the PNG named on the command line. Prints the
// OpenGL version ("gl: ...") and "primed" when the priming ran. Run under X with OpenGL.
//   first_frame_probe [--prime] out.png

#include "app/vertex_array_primer.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>

namespace {

const char* const Scene = R"(
import QtQuick
Window {
    width: 640; height: 400; visible: true; color: "#eef2f6"
    Rectangle { x: 20; y: 20; width: 600; height: 360; color: "white" }
    Repeater {
        model: 8
        Item {
            required property int index
            x: 40 + (index % 4) * 145; y: 50 + Math.floor(index / 4) * 160
            Rectangle { width: 130; height: 130; radius: 14; antialiasing: true
                        color: index % 2 ? "#1e5aa8" : "#f2b705"; border.width: 2; border.color: "#0b1f3a" }
            Text { x: 12; y: 12; text: "Card " + index; font.pixelSize: 18; color: "#0b1f3a" }
            Rectangle { x: 12; y: 60; width: 100; height: 8; color: "#c0392b" }
            Text { x: 12; y: 80; text: "Open"; font.pixelSize: 14; font.bold: true; color: "white" }
        }
    }
})";

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool prime = args.contains(QStringLiteral("--prime"));
    const QString out = args.isEmpty() ? QString() : args.constLast();
    if (out.isEmpty() || out.startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: first_frame_probe [--prime] out.png\n");
        return 2;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQmlApplicationEngine engine;
    engine.loadData(Scene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    VertexArrayPrimer* primer = prime ? new VertexArrayPrimer(window, &app) : nullptr;

    // The frame's commands run when the pass's recording is over, so the picture is read there.
    std::atomic_bool read = false;
    QObject::connect(
        window, &QQuickWindow::afterRenderPassRecording, &app,
        [&] {
            if (read.exchange(true))
                return;
            window->beginExternalCommands();
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            const QByteArray version(reinterpret_cast<const char*>(gl->glGetString(GL_VERSION)));
            const QSize size = window->size() * window->devicePixelRatio();
            QImage frame(size, QImage::Format_RGBA8888);
            gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
            window->endExternalCommands();
            QMetaObject::invokeMethod(&app, [&, frame, version] {
                std::printf("gl: %s\n", version.constData());
                if (primer && primer->primed())
                    std::puts("primed");
                QGuiApplication::exit(frame.mirrored().save(out) ? 0 : 1);
            });
        },
        Qt::DirectConnection);
    return app.exec();
}
