#pragma once

#include "platform/camera/camera_service.h"
#include "platform/files/file_picker.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/links/link_opener.h"
#include "platform/print/document_printer.h"
#include "platform/timers.h"

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

class Clock;
class PreferencesStore;
class SecretStore;

// What services depend on from the platform: folders, preferences, clock, network, keychain,
// timers and the application's lifecycle. The application's home (AppContext) owns one and makes
// it current; each test builds its own (a temporary folder, a manual clock, a recording network).
class Environment {
public:
    struct Parts {
        QString appDataDir;                             // preferences file and other private data
        QString documentsDir;                           // user-visible files: photos, downloads, exports
        std::unique_ptr<Clock> clock;                   // default: system clock
        std::unique_ptr<QNetworkAccessManager> network; // default: a plain manager
        std::shared_ptr<SecretStore> secrets;           // default: the system keychain
        std::unique_ptr<TimerFactory> timers;           // default: Qt timers
        std::unique_ptr<AppLifecycle> lifecycle;        // default: the desktop application's
        std::unique_ptr<FilePicker> filePicker;         // default: none (every dialog cancelled)
        std::unique_ptr<CameraService> camera;          // default: none (no camera listed)
        std::unique_ptr<DocumentPrinter> printer;       // default: none (every job fails)
        std::unique_ptr<LinkOpener> links;              // default: the desktop's handlers
    };

    explicit Environment(Parts parts);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The environment of the installed home. Using it before a home is installed is a bug.
    static Environment& current();
    static bool hasCurrent();
    // The home makes its environment current while it is installed (nullptr: none).
    static void setCurrent(Environment* env);
    // The standard environment of the running application (QStandardPaths folders).
    static std::unique_ptr<Environment> createDefault();

    PreferencesStore& prefs();
    Clock& clock();
    QNetworkAccessManager& network();
    // Where the backend client keeps secrets unless it is given a store of its own.
    std::shared_ptr<SecretStore> secretStore();
    TimerFactory& timers();
    AppLifecycle& lifecycle();
    // The open-file dialog; the application installs the windowed one once its window exists.
    FilePicker& filePicker();
    // The computer's cameras; the application registers the desktop implementation at start.
    CameraService& camera();
    // The print service; the application installs the dialog-driven one once it runs.
    DocumentPrinter& printer();
    // Opens tel:, mailto: and web links in their registered applications.
    LinkOpener& links();
    QString appDataDir() const { return m_appDataDir; }
    QString documentsDir() const { return m_documentsDir; }

    void setClock(std::unique_ptr<Clock> clock);
    void setNetwork(std::unique_ptr<QNetworkAccessManager> network);
    void setSecretStore(std::shared_ptr<SecretStore> secrets);
    void setFilePicker(std::unique_ptr<FilePicker> picker);
    void setTimers(std::unique_ptr<TimerFactory> timers);
    void setCamera(std::unique_ptr<CameraService> camera);
    void setPrinter(std::unique_ptr<DocumentPrinter> printer);
    void setLinkOpener(std::unique_ptr<LinkOpener> links);

private:
    QString m_appDataDir;
    QString m_documentsDir;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<SecretStore> m_secrets;
    std::unique_ptr<TimerFactory> m_timers;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<FilePicker> m_filePicker;
    std::unique_ptr<CameraService> m_camera;
    std::unique_ptr<DocumentPrinter> m_printer;
    std::unique_ptr<LinkOpener> m_links;
    std::unique_ptr<PreferencesStore> m_prefs;
};
