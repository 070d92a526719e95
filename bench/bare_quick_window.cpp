// A bare Qt Quick Controls window in the Material style: the yardstick the application's
// start-up is measured against. Logs "first frame" as the application does.

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcMilestones, "korvalinde.startup.milestones", QtWarningMsg)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1280; height: 800; visible: true
    Material.theme: Material.Light
    Label { anchors.centerIn: parent; text: "Ready" }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // From the render thread as the frame is swapped, as the application logs it.
    bool logged = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&logged] {
            if (!logged)
                qCInfo(lcMilestones) << "first frame";
            logged = true;
        },
        Qt::DirectConnection);
    return app.exec();
}
