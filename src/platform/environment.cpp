/*
 * Keeps the platform services the application uses behind one object. The constructor takes the
 * parts it is given and makes a clock, a network manager and timers where those are null; the
 * other services stay null until their getter is first called, which builds a fallback and keeps
 * it. Setters swap a service in place, so a plain reference handed out by a getter before the swap
 * no longer names a living object. One process-wide pointer, set from outside, names the current
 * environment.
 */
#include "platform/environment.h"

#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/files/file_picker.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/resumer.h"
#include "platform/prefs/preferences_store.h"
#include "platform/timers.h"

#include <QDir>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QStandardPaths>
#include <QtGlobal>

Q_LOGGING_CATEGORY(lcNet, "korvalinde.net")

namespace {

// A refused certificate otherwise ends as a bare network error. One line names the host and
// the certificate's faults; the address's path and query (codes, tokens) stay out of the log.
void logTlsFailures(QNetworkAccessManager* network)
{
    // The manager is sender and context at once, so the connection ends with it. The handler only
    // logs and does not call ignoreSslErrors(), so the request still fails.
    QObject::connect(network, &QNetworkAccessManager::sslErrors, network,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         QStringList faults;
                         for (const QSslError& e : errors)
                             faults << e.errorString();
                         const QUrl url = reply->url();
                         qCWarning(lcNet).noquote() << QStringLiteral("TLS failure with %1:%2: %3")
                                                           .arg(url.host(), QString::number(url.port(443)),
                                                                faults.join(QStringLiteral("; ")));
                     });
}

// Not an owner: the installed home owns the environment.
Environment* g_current = nullptr;
} // namespace

Environment::Environment(Parts parts)
    : m_appDataDir(std::move(parts.appDataDir)), m_documentsDir(std::move(parts.documentsDir)),
      m_clock(std::move(parts.clock)), m_network(std::move(parts.network)),
      m_secrets(std::move(parts.secrets)), m_timers(std::move(parts.timers)),
      m_lifecycle(std::move(parts.lifecycle)), m_filePicker(std::move(parts.filePicker)),
      m_camera(std::move(parts.camera)), m_printer(std::move(parts.printer)), m_links(std::move(parts.links))
{
    // Clock, network and timers are filled here because their getters dereference them without a
    // check.
    if (!m_clock)
        m_clock = std::make_unique<SystemClock>();
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // A manager passed in by the caller gets the log handler too.
    logTlsFailures(m_network.get());
    if (!m_timers)
        m_timers = makeQtTimerFactory();
    // prefs() later names a file inside this folder, so it is made before a caller can ask for it.
    // mkpath() also makes missing parents and accepts a folder that exists.
    QDir().mkpath(m_appDataDir);
    QDir().mkpath(m_documentsDir);
}

// This body runs before the members are destroyed, so the services still exist during homeGone().
Environment::~Environment()
{
    // What the home still awaits is never brought back into it.
    Resumer::homeGone(this);
    // Another environment made current in the meantime stays current.
    if (g_current == this)
        g_current = nullptr;
}

Environment& Environment::current()
{
    // qFatal() ends the process, so the null pointer is not dereferenced; hasCurrent() lets a
    // caller ask first.
    if (!g_current)
        qFatal("No application context is installed");
    return *g_current;
}

bool Environment::hasCurrent()
{
    return g_current != nullptr;
}

void Environment::setCurrent(Environment* env)
{
    g_current = env;
}

std::unique_ptr<Environment> Environment::createDefault()
{
    // The service pointers stay null, which selects the defaults. The result is not made current
    // here.
    Parts parts;
    parts.appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    parts.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder on the system, "/data" as the private folder gives
    // "/data/documents".
    if (parts.documentsDir.isEmpty())
        parts.documentsDir = parts.appDataDir + QStringLiteral("/documents");
    return std::make_unique<Environment>(std::move(parts));
}

PreferencesStore& Environment::prefs()
{
    // Opened on first use so that a test or tool that never reads preferences creates no file.
    if (!m_prefs)
        m_prefs = std::make_unique<PreferencesStore>(
            QDir(m_appDataDir).filePath(QStringLiteral("preferences.sqlite")));
    return *m_prefs;
}

Clock& Environment::clock()
{
    return *m_clock;
}

QNetworkAccessManager& Environment::network()
{
    return *m_network;
}

// Callers share ownership, so a store they hold outlives its replacement by setSecretStore().
std::shared_ptr<SecretStore> Environment::secretStore()
{
    if (!m_secrets)
        m_secrets = std::make_shared<KeychainSecretStore>();
    return m_secrets;
}

TimerFactory& Environment::timers()
{
    return *m_timers;
}

AppLifecycle& Environment::lifecycle()
{
    // Made on first use: it watches the application object, which must exist by then.
    if (!m_lifecycle)
        m_lifecycle = std::make_unique<DesktopAppLifecycle>();
    return *m_lifecycle;
}

FilePicker& Environment::filePicker()
{
    if (!m_filePicker)
        m_filePicker = std::make_unique<NoFilePicker>();
    return *m_filePicker;
}

// A null picker brings NoFilePicker back at the next filePicker() call.
void Environment::setFilePicker(std::unique_ptr<FilePicker> picker)
{
    m_filePicker = std::move(picker);
}

// Must not be null: timers() makes no fallback.
void Environment::setTimers(std::unique_ptr<TimerFactory> timers)
{
    m_timers = std::move(timers);
}

CameraService& Environment::camera()
{
    if (!m_camera)
        m_camera = std::make_unique<NoCameraService>();
    return *m_camera;
}

void Environment::setCamera(std::unique_ptr<CameraService> camera)
{
    m_camera = std::move(camera);
}

DocumentPrinter& Environment::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<NoDocumentPrinter>();
    return *m_printer;
}

void Environment::setPrinter(std::unique_ptr<DocumentPrinter> printer)
{
    m_printer = std::move(printer);
}

LinkOpener& Environment::links()
{
    if (!m_links)
        m_links = std::make_unique<DesktopLinkOpener>();
    return *m_links;
}

void Environment::setLinkOpener(std::unique_ptr<LinkOpener> links)
{
    m_links = std::move(links);
}

// Must not be null: clock() makes no fallback.
void Environment::setClock(std::unique_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

// Must not be null. The log handler belongs to the old manager's connection, so the new one needs
// its own.
void Environment::setNetwork(std::unique_ptr<QNetworkAccessManager> network)
{
    m_network = std::move(network);
    logTlsFailures(m_network.get());
}

void Environment::setSecretStore(std::shared_ptr<SecretStore> secrets)
{
    m_secrets = std::move(secrets);
}
