#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// A Topaz USB signature pad through the vendor's SigWeb service on this computer: switch the
// pad on for capture, count the pen points, fetch the signature as a PNG, switch it off.
//
// The service is a loopback peer: an address whose host does not resolve to a loopback address
// is refused before anything is sent, and requests go to the resolved loopback address (the host
// name travels in the Host header), so a later lookup cannot point them elsewhere.
class TopazSignaturePad {
public:
    // Settings: the SigWeb base address and the vendor's site (its SigWeb setup page is under it).
    static inline const QString BaseUrlKey = QStringLiteral("korvalinde.front_desk.sigweb_url.v1");
    static inline const QString VendorSiteKey = QStringLiteral("korvalinde.front_desk.topaz_site.v1");
    static inline const QString DefaultBaseUrl = QStringLiteral("http://localhost:47289/SigWeb/");
    static inline const QString DefaultVendorSite = QStringLiteral("https://www.topazsystems.com");
    static constexpr std::chrono::milliseconds DefaultTimeout{4000};
    // The largest signature picture taken from the pad.
    static constexpr qsizetype MaxPictureBytes = 2 * 1024 * 1024;

    struct Options {
        QUrl base;                                          // default: the setting, else DefaultBaseUrl
        std::chrono::milliseconds timeout = DefaultTimeout; // for each complete response
    };

    struct Response {
        int status = 0;
        QString text;
        QByteArray bytes;
    };

    // The SigWeb base address of the settings ("/" appended to its path when missing).
    static QUrl configuredBase();
    // The vendor's SigWeb setup page: the site of the settings, path "/sdks/sigweb.html".
    static QUrl setupPageUrl();

    TopazSignaturePad();
    explicit TopazSignaturePad(Options options);
    ~TopazSignaturePad();
    TopazSignaturePad(const TopazSignaturePad&) = delete;
    TopazSignaturePad& operator=(const TopazSignaturePad&) = delete;

    // Prepares the pad (clear, 1200 x 400, pen 4, justify 0) and switches it on; the first
    // failing step ends it. Throws AppError.
    QCoro::Task<void> start();
    // The signature's PNG bytes; switches the pad off after fetching them. Fewer than 3 pen
    // points fail before the picture is fetched, leaving the pad on. Throws AppError.
    QCoro::Task<QByteArray> capture();
    // Switches the pad off. Throws AppError.
    QCoro::Task<void> stop();
    // One request relative to the base address; status 200 or AppError.
    QCoro::Task<Response> request(QString path, bool post = false);
    // Closes the HTTP client (once a request still running has ended); the pad is unusable
    // afterwards.
    void dispose();
    bool disposed() const { return m_disposed; }

private:
    QCoro::Task<QHostAddress> loopbackAddress();

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_client;
    std::optional<QHostAddress> m_address; // the base host's loopback address, once resolved
    int m_inFlight = 0;
    bool m_disposed = false;
};
