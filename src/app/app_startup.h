#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QGuiApplication;
class QQmlApplicationEngine;
class QQmlComponent;
class QQmlEngine;
class ToolkitTranslation;
#include "app/root_app.h"

// Prepares the process (identity, environment, fonts, style), opens the root window and
// runs the start-up steps in order.
class AppStartup : public QObject {
    Q_OBJECT
public:
    AppStartup();
    ~AppStartup() override;

    // The application's whole run, as its main: the process set-up, the start-up steps and the
    // event loop; the exit code. `alongside`, when given, makes an object that lives beside the
    // event loop once the steps have started (a benchmark's driver).
    static int exec(int argc, char* argv[], const std::function<std::unique_ptr<QObject>()>& alongside = {});

    // Identity, environment, fonts and style; false when the window cannot be created.
    bool prepare(QGuiApplication& app);
    void run();

    QQmlApplicationEngine* engine() const { return m_engine.get(); }

    // What every engine showing the application's QML needs: the modules' resource folder on the
    // import path (this Qt does not put it there by itself) and the application's pictures.
    static void prepareEngine(QQmlEngine& engine);
    RootApp* root() const { return m_root; }

private:
    QCoro::Task<void> runSteps();
    // The engine made and the window's types started compiling.
    void startRootWindowCompile();
    // The render loop made, with the graphics driver probed.
    static void probeRenderLoop();
    bool openRootWindow();
    // Default locale, toolkit translations and the engine's UI language follow the chosen language.
    void applyLanguage();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Holds the window's compile in progress until the window is loaded from it.
    std::unique_ptr<QQmlComponent> m_rootComponent;
    // The registered faces and the decoded window icon, from a worker.
    std::future<QImage> m_assets;
    // The graphics driver loaded on a worker (true when it made a context).
    std::optional<QCoro::Task<bool>> m_graphicsDriver;
    QPointer<RootApp> m_root;
    std::unique_ptr<ToolkitTranslation> m_toolkitTexts;
};
