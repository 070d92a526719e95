#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QTranslator;
#include "app/root_app.h"

// Prepares the process (identity, environment, fonts, style), opens the root window and
// runs the start-up steps in order.
class AppStartup : public QObject {
    Q_OBJECT
public:
    AppStartup();
    ~AppStartup() override;

    // Identity, environment, fonts and style; false when the window cannot be created.
    bool prepare(QGuiApplication& app);
    void run();

    QQmlApplicationEngine* engine() const { return m_engine.get(); }
    RootApp* root() const { return m_root; }

private:
    QCoro::Task<void> runSteps();
    bool openRootWindow();
    // Default locale, toolkit translations and the engine's UI language follow the chosen language.
    void applyLanguage();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<RootApp> m_root;
    std::unique_ptr<QTranslator> m_toolkitTranslator;
};
