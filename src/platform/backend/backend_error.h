#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of the cloud backend, thrown by every operation of the backend client.
//  status:  the HTTP status; 0 when no reply arrived (network failure), when the client refused
//           to send the request, or when the failure came from no reply (an error in a callback
//           link, a missing PKCE verifier, a realtime join). For storage, the status given in
//           the error body (the service answers most errors with HTTP 400 and puts the real one
//           there).
//  service: "auth", "rest", "storage", "functions", "realtime" or "network".
//  code:    the backend's error code ("invalid_credentials", "23505", "NoSuchKey",
//           "PGRST116"...), or the Qt network error name for network failures.
//  message: the backend's human-readable message ("Invalid login credentials"), or Qt's
//           error text for network failures.
class BackendError : public std::exception {
public:
    BackendError() = default;
    BackendError(int status, QString service, QString code, QString message, QByteArray body = {});

    int status = 0;
    QString service;
    QString code;
    QString message;
    QByteArray body; // the raw reply body, for diagnostics; never shown to users

    bool isNetworkFailure() const { return service == QLatin1String("network"); }
    // The message, so that callers can show "...: " + error.message.
    const char* what() const noexcept override;

    // Maps a non-2xx reply of a service to its error, reading the service's own body shape.
    static BackendError fromReply(const QString& service, int httpStatus, const QByteArray& body,
                                  const QByteArray& relayErrorHeader = {});

private:
    QByteArray m_what;
};
