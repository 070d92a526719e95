// Shows a window of the sign-in page's kind of fills (rounded and antialiased), with the window's
// vertex arrays primed as the application's are, after the pipeline warm-up has
// run or not. Prints the OpenGL version ("gl: ..."), "warmed" when the warm-up drew, and how many
// bytes the driver's shader cache held before the window was shown ("before: N") and once its
// first frame was drawn ("after: N"). Run under X with OpenGL and a fresh cache folder.
//   pipeline_warmup_probe [--warm]

#include "app/pipeline_warmup.h"
#include "app/vertex_array_primer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

const char* const Scene = R"(
import QtQuick
Window {
    width: 480; height: 320; visible: true; color: "#eef2f6"
    Rectangle { x: 40; y: 40; width: 400; height: 240; radius: 12; antialiasing: true; color: "white"
                border.width: 1; border.color: "#c8d1dc" }
    Rectangle { x: 80; y: 200; width: 320; height: 44; radius: 6; antialiasing: true; color: "#1e5aa8" }
    Rectangle { x: 80; y: 120; width: 320; height: 56; radius: 4; antialiasing: true; color: "#f4f6f9"
                border.width: 2; border.color: "#1e5aa8" }
})";

// Bytes in the driver's on-disk shader cache; its fixed-size index is left out.
qint64 cacheBytes()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    qint64 bytes = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.filePath().contains(QStringLiteral("/mesa_shader_cache")) &&
            file.fileName() != QStringLiteral("index"))
            bytes += file.size();
    }
    return bytes;
}

// The cache's size once the driver's writer, which runs behind the draws, has stopped.
qint64 settledCacheBytes()
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = cacheBytes();
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 500 && clock.elapsed() < 15000) {
        QThread::msleep(50);
        const qint64 now = cacheBytes();
        if (now != last) {
            last = now;
            still.restart();
        }
    }
    return last;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    if (app.arguments().contains(QStringLiteral("--warm"))) {
        PipelineWarmup warmup;
        if (warmup.start())
            QCoro::waitFor(warmup.finished());
        if (warmup.drew())
            std::puts("warmed");
    }
    std::printf("before: %lld\n", settledCacheBytes());

    QQmlApplicationEngine engine;
    engine.loadData(Scene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    new VertexArrayPrimer(window, &app);
    QByteArray version;
    QObject::connect(
        window, &QQuickWindow::beforeRenderPassRecording, &app,
        [&version] {
            if (version.isEmpty())
                version = reinterpret_cast<const char*>(
                    QOpenGLContext::currentContext()->functions()->glGetString(GL_VERSION));
        },
        Qt::DirectConnection);
    QEventLoop frame;
    QObject::connect(window, &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(30000, &frame, [&frame] { frame.exit(1); });
    if (frame.exec() != 0)
        return 1;
    std::printf("gl: %s\n", version.constData());
    std::printf("after: %lld\n", settledCacheBytes());
    return 0;
}
