#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

class Clock;
class PreferencesStore;


// The process-wide things services depend on. The application builds one at start-up;
// each test installs its own (a temporary folder, a manual clock, a recording network).
class Environment {
public:
    struct Parts {
        QString appDataDir;    // preferences file and other private data
        QString documentsDir;  // user-visible files: photos, downloads, exports
        std::unique_ptr<Clock> clock;                   // default: system clock
        std::unique_ptr<QNetworkAccessManager> network; // default: a plain manager
    };

    explicit Environment(Parts parts);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The installed environment. Installing replaces (and destroys) the previous one.
    static Environment& current();
    static bool isInstalled();
    static void install(std::unique_ptr<Environment> env);
    static void uninstall();
    // The standard environment of the running application (QStandardPaths folders).
    static std::unique_ptr<Environment> createDefault();

    PreferencesStore& prefs();
    Clock& clock();
    QNetworkAccessManager& network();
    QString appDataDir() const { return m_appDataDir; }
    QString documentsDir() const { return m_documentsDir; }

    void setClock(std::unique_ptr<Clock> clock);
    void setNetwork(std::unique_ptr<QNetworkAccessManager> network);

private:
    QString m_appDataDir;
    QString m_documentsDir;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<PreferencesStore> m_prefs;
};
