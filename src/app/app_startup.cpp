#include "app/app_startup.h"

#include "app/app_fonts.h"
#include "app/dialog_document_printer.h"
#include "app/picture_provider.h"
#include "app/quick_file_picker.h"
#include "app/root_app.h"
#include "app/startup_gate.h"
#include "app/startup_milestones.h"
#include "app/toolkit_translation.h"
#include "app/vertex_array_primer.h"
#include "core/app_context.h"
#include "core/app_error.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/deep_link_service.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "core/saas/saas_runtime.h"
#include "platform/camera/qt_camera_service.h"
#include "platform/environment.h"
#include "platform/lifecycle/orderly_exit.h"
#include "platform/run_on_worker.h"
#include "platform/system_time_zone.h"
#include "platform/window/native_window_background.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>

#include <future>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef KORVALINDE_HAS_DBUS
#include <QDBusConnection>
#endif

Q_LOGGING_CATEGORY(lcStartup, "korvalinde.startup")

namespace {

const QUrl RootWindowUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"));

} // namespace

AppStartup::AppStartup() = default;
AppStartup::~AppStartup() = default;

int AppStartup::exec(int argc, char* argv[], const std::function<std::unique_ptr<QObject>()>& alongside)
{
#ifdef __GLIBC__
    // The workers (lists decoded, pictures read) share one heap beside the window's thread rather
    // than each taking its own: the records a worker decodes live as long as the list, and every
    // heap of its own kept the space its parsing let go beside them (tens of MB at 10,000 records).
    mallopt(M_ARENA_MAX, 2);
#endif
    SystemTimeZone::cache();
    int exitCode = 0;
    {
        // A widget application: the print dialog is a widget; every screen is Qt Quick.
        QApplication app(argc, argv);
        {
            AppStartup startup;
            if (!startup.prepare(app))
                exitCode = 1;
            else {
                startup.run();
                const std::unique_ptr<QObject> companion = alongside ? alongside() : nullptr;
                exitCode = QApplication::exec();
            }
        }
        OrderlyExit::finishPoolWork();
        // The preferences database must close while Qt SQL is still alive, not at static destruction.
        AppContext::uninstall();
    }
    // No thread is left running into the exit handlers.
    const QStringList left = OrderlyExit::awaitOtherThreads();
    if (!left.isEmpty())
        qCWarning(lcStartup).noquote() << "Threads still running at exit:" << left.join(QStringLiteral(", "));
    return exitCode;
}

bool AppStartup::prepare(QGuiApplication& app)
{
    app.setOrganizationName(QStringLiteral("Korvalinde"));
    app.setApplicationName(QStringLiteral("Korvalinde"));
    app.setApplicationVersion(QStringLiteral(KORVALINDE_VERSION));
    // The faces are registered and the window's icon decoded on a worker while this thread goes on
    // with the start-up; both are in place before the window is made.
    m_assets = std::async(std::launch::async, [] {
        AppFonts::registerFaces();
        // Read as PNG outright: a bare path has every image format plugin loaded to guess the
        // format. The window system is handed 256 pixels, not the file's 512 (a megabyte).
        QImageReader reader(QStringLiteral(":/assets/branding/korvalinde_app_icon.png"), "png");
        reader.setAutoDetectImageFormat(false);
        reader.setScaledSize(QSize(256, 256));
        return reader.read();
    });
    // The graphics driver takes tens of milliseconds of the dynamic loader's time: loaded on a
    // worker while the window's QML loads, it is in place for the window's render loop.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL)
        m_graphicsDriver = runOnWorker<bool>([] { return QOpenGLContext().create(); });
#ifdef KORVALINDE_HAS_DBUS
    // The first page's controls switch the accessibility bridge on, which connects to the session
    // bus and waits for it on this thread; connected here on a worker, the bridge finds it made.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
#endif
    if (!AppContext::isInstalled())
        AppContext::install(AppContext::createDefault());
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    return true;
}

void AppStartup::run()
{
    runSteps();
}

void AppStartup::prepareEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QString::fromLatin1(PictureProvider::Id), new PictureProvider);
}

bool AppStartup::openRootWindow()
{
    probeRenderLoop();
    if (m_assets.valid())
        qApp->setWindowIcon(QIcon(QPixmap::fromImage(m_assets.get())));
    m_engine->setUiLanguage(AppContext::current().locale().languageCode());
    bool failed = false;
    // The handler points at a local: it must not outlive this load.
    const auto watch = QObject::connect(m_engine.get(), &QQmlApplicationEngine::objectCreationFailed, this,
                                        [&failed] { failed = true; });
    {
        // The window is created and shown within the load: from its map it shows its own colour
        // (the boot screen's) where it would stay black until the first frame.
        NativeWindowBackgroundWatch background;
        m_engine->load(RootWindowUrl);
    }
    m_rootComponent.reset();
    QObject::disconnect(watch);
    if (failed || m_engine->rootObjects().isEmpty())
        return false;
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    if (window) {
        new StartupMilestones(window, m_root, this);
        new VertexArrayPrimer(window, this);
    }
    Environment::current().setFilePicker(std::make_unique<QuickFilePicker>(m_engine.get(), window));
    Environment::current().setPrinter(std::make_unique<DialogDocumentPrinter>());
    return true;
}

void AppStartup::startRootWindowCompile()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*m_engine);
    // The window's modules are imported and its files compiled on the engine's loader thread
    // while this thread goes on with the start-up.
    m_rootComponent =
        std::make_unique<QQmlComponent>(m_engine.get(), RootWindowUrl, QQmlComponent::Asynchronous);
}

void AppStartup::probeRenderLoop()
{
    // A window made here (never shown) sets up the render loop, which probes the graphics driver
    // once for the process.
    QQuickWindow renderLoopProbe;
}

QCoro::Task<void> AppStartup::runSteps()
{
    // The cameras of the inspection, front desk and inventory screens.
    Environment::current().setCamera(std::make_unique<QtCameraService>());
    startRootWindowCompile();

    // The language first: the boot screen already shows a translated line.
    auto& locale = AppContext::current().locale();
    co_await locale.initialize();
    applyLanguage();
    connect(&locale, &AppLocaleController::changed, this, &AppStartup::applyLanguage);

    // Sign-in links can arrive from here on: through the URL scheme, then the loopback page.
    co_await DeepLinkService::start();
    if (DeepLinkService::handedToRunningCopy()) {
        // The copy already running took the link this one was started with. The driver's context
        // is let go before the application and its display connection are.
        if (m_graphicsDriver)
            co_await *m_graphicsDriver;
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        co_return;
    }
    m_root = RootApp::current();
    // The loader thread asks this thread to set up each imported module: waiting here in the event
    // loop, rather than in the driver's load, lets the window's types compile meanwhile.
    if (m_rootComponent->isLoading())
        co_await qCoro(m_rootComponent.get(), &QQmlComponent::statusChanged);
    if (m_graphicsDriver)
        co_await *m_graphicsDriver;
    if (!openRootWindow()) {
        qCCritical(lcStartup) << "The main window could not be created";
        QCoreApplication::exit(1);
        co_return;
    }
    // The boot screen is up; the loopback page is needed only once a sign-in link comes back.
    co_await LocalAuthCallbackServer::start();
    try {
        co_await SaasRuntime::initialize();
    } catch (const std::exception& error) {
        qCWarning(lcStartup).noquote()
            << QStringLiteral("Cloud runtime start-up failed: ") + errorText(error);
    } catch (...) {
        qCWarning(lcStartup) << "Cloud runtime start-up failed";
    }
    auto* gate = new StartupGate(m_root, this);
    co_await gate->run();
}

void AppStartup::applyLanguage()
{
    const auto& controller = AppContext::current().locale();
    QLocale::setDefault(controller.locale());
    // The toolkit's own texts (standard dialog buttons, the file dialog's labels).
    if (!m_toolkitTexts)
        m_toolkitTexts = std::make_unique<ToolkitTranslation>();
    m_toolkitTexts->apply(controller.locale());
    if (m_engine) {
        m_engine->setUiLanguage(controller.languageCode());
        m_engine->retranslate();
    }
}
