#include "platform/environment.h"

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcNet, "korvalinde.net")

namespace {

// A refused certificate otherwise ends as a bare network error. One line names the host and
// the certificate's faults; the address's path and query (codes, tokens) stay out of the log.
void logTlsFailures(QNetworkAccessManager* network)
{
    QObject::connect(network, &QNetworkAccessManager::sslErrors, network,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         QStringList faults;
                         for (const QSslError& e : errors)
                             faults << e.errorString();
                         const QUrl url = reply->url();
                         qCWarning(lcNet).noquote() << QStringLiteral("TLS failure with %1:%2: %3")
                                                           .arg(url.host())
                                                           .arg(url.port(443))
                                                           .arg(faults.join(QStringLiteral("; ")));
                     });
}

std::unique_ptr<Environment>& slot()
{
    static std::unique_ptr<Environment> env;
    return env;
}
} // namespace

Environment::Environment(Parts parts)
    : m_appDataDir(std::move(parts.appDataDir)), m_documentsDir(std::move(parts.documentsDir)),
      m_clock(std::move(parts.clock)), m_network(std::move(parts.network))
{
    if (!m_clock)
        m_clock = std::make_unique<SystemClock>();
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    logTlsFailures(m_network.get());
    QDir().mkpath(m_appDataDir);
    QDir().mkpath(m_documentsDir);
}

Environment::~Environment() = default;

Environment& Environment::current()
{
    auto& env = slot();
    if (!env)
        env = createDefault();
    return *env;
}

bool Environment::isInstalled() { return slot() != nullptr; }

void Environment::install(std::unique_ptr<Environment> env) { slot() = std::move(env); }

void Environment::uninstall() { slot().reset(); }

std::unique_ptr<Environment> Environment::createDefault()
{
    Parts parts;
    parts.appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    parts.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (parts.documentsDir.isEmpty())
        parts.documentsDir = parts.appDataDir + QStringLiteral("/documents");
    return std::make_unique<Environment>(std::move(parts));
}

PreferencesStore& Environment::prefs()
{
    // Opened on first use so that a test or tool that never reads preferences creates no file.
    if (!m_prefs)
        m_prefs = std::make_unique<PreferencesStore>(QDir(m_appDataDir).filePath(QStringLiteral("preferences.sqlite")));
    return *m_prefs;
}

Clock& Environment::clock() { return *m_clock; }

QNetworkAccessManager& Environment::network() { return *m_network; }

void Environment::setClock(std::unique_ptr<Clock> clock) { m_clock = std::move(clock); }

void Environment::setNetwork(std::unique_ptr<QNetworkAccessManager> network)
{
    m_network = std::move(network);
    logTlsFailures(m_network.get());
}
