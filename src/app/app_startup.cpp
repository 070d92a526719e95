#include "app/app_startup.h"

#include "app/root_app.h"
#include "platform/environment.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

Q_LOGGING_CATEGORY(lcStartup, "korvalinde.startup")

AppStartup::AppStartup() = default;
AppStartup::~AppStartup() = default;

bool AppStartup::prepare(QGuiApplication& app)
{
    app.setOrganizationName(QStringLiteral("Korvalinde"));
    app.setApplicationName(QStringLiteral("Korvalinde"));
    app.setApplicationVersion(QStringLiteral(KORVALINDE_VERSION));
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/branding/korvalinde_app_icon.png")));
    if (!Environment::isInstalled())
        Environment::install(Environment::createDefault());
    const QDir fonts(QStringLiteral(":/assets/fonts"));
    for (const auto& f : fonts.entryList({QStringLiteral("*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(f));
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    return true;
}

void AppStartup::run() { runSteps(); }

bool AppStartup::openRootWindow()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    bool failed = false;
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::objectCreationFailed, this, [&failed] { failed = true; });
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml")));
    return !failed && !m_engine->rootObjects().isEmpty();
}

QCoro::Task<void> AppStartup::runSteps()
{
    m_root = RootApp::instance();
    if (!openRootWindow()) {
        qCCritical(lcStartup) << "The main window could not be created";
        QCoreApplication::exit(1);
        co_return;
    }
    m_root->setScreen(RootApp::GateScreen);
}
