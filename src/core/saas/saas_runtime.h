#pragma once

#include "core/saas/saas_config.h"
#include "platform/net/http_deadlines.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class BackendClient;

// What the runtime has learned in this process; held by the application's home (AppContext).
struct SaasRuntimeState {
    SaasRuntimeState();
    ~SaasRuntimeState();
    bool loaded = false;
    bool initialized = false;
    bool cloudReady = false;
    bool setupComplete = false;
    QString mode;
    QString url;
    QString publishableKey;
    std::unique_ptr<BackendClient> client;
    // The build-time configuration in force and the connection test's deadlines.
    SaasConfig buildConfig;
    HttpDeadlines connectionTimeouts;
};

// Decides, once per process, whether the application works against a company cloud
// workspace or on this computer alone. Keeps the mode, project URL and publishable key in the
// preferences store, validates and tests a project before accepting it, refuses server secret
// keys everywhere and owns the one backend client of the process. cloudReady() is the single
// switch every cloud-backed operation asks first. Runs on the UI thread only.
class SaasRuntime {
public:
    SaasRuntime() = delete;

    static inline const QString ModeKey = QStringLiteral("vtl.saas.mode");
    static inline const QString UrlKey = QStringLiteral("vtl.saas.url");
    static inline const QString PublishableKeyKey = QStringLiteral("vtl.saas.publishableKey");
    static inline const QString SetupCompleteKey = QStringLiteral("vtl.saas.setupComplete");

    static bool loaded();
    static bool initialized();
    // The backend client was initialised successfully in this process.
    static bool cloudReady();
    // A mode (local or cloud) has been chosen.
    static bool setupComplete();
    static QString mode(); // "cloud", "local" or ""
    static QString url();
    static QString publishableKey();
    // The process's backend client while cloudReady(), else nullptr.
    static BackendClient* client();

    // load(), then at most once per process the client's initialisation for a completed
    // cloud set-up. A failed initialisation is logged and leaves cloudReady() false.
    static QCoro::Task<void> initialize();
    // Reads the stored configuration once per process, drops a stored server secret key and
    // applies the build-time configuration.
    static QCoro::Task<void> load();
    // Local mode; URL and key forgotten. cloudReady() is left as it is.
    // Throws AppError when the choice cannot be stored.
    static QCoro::Task<void> chooseLocalMode();
    // Validates, tests, initialises the client if it is not ready and stores the project.
    // Throws AppError (format, state or network) with a message for the user, or the client's
    // own error when its initialisation fails.
    static QCoro::Task<void> saveCloudConfiguration(QString url, QString key);
    // True when the project answers its authentication settings with a 2xx status. Never throws.
    static QCoro::Task<bool> testConnection(QString url, QString key);
    enum class Reach { Reached, Unreached, UntrustedCertificate };
    // The same, telling a server whose certificate this computer does not trust from one that
    // could not be reached at all.
    static QCoro::Task<Reach> checkConnection(QString url, QString key);
    static inline const QString UntrustedCertificateMessage = QStringLiteral(
        "The server's certificate is not trusted by this computer, so no connection was made. For the "
        "development workspace, trust its certificate as the README explains under \"Trying cloud mode\".");
    static bool isServerSecretKey(const QString& key);

    // The build-time configuration in force; the compiled-in values unless the home's is replaced.
    static SaasConfig buildConfig();
    static void setBuildConfig(SaasConfig config);
    // The connection test's deadlines (8 s to connect, 10 s from sending to the response).
    static HttpDeadlines connectionTimeouts();
    static void setConnectionTimeouts(HttpDeadlines deadlines);

private:
    static QString normalizeUrl(const QString& url);
    static bool validCloudInput(const QString& url, const QString& key);
    static bool looksLikePlaceholder(const QString& url);
    static void dropStoredSecretKey();
    static void applyBuildConfig();
    static QCoro::Task<void> startClient(QString url, QString key);
    static bool storeCloudChoice();
};
