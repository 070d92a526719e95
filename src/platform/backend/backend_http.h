#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

class AuthClient;

// One HTTP request of a backend service, before the common headers are added.
struct BackendRequest {
    QString service;   // "auth", "rest", "storage", "functions": the error body shape
    QByteArray method; // GET, POST, PATCH, DELETE...
    QByteArray path;   // already encoded, from the project root: "/rest/v1/packages"
    QByteArray query;  // already encoded, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hasBody = false;
    // Send the signed-in user's token (refreshed first when it is about to expire). Auth
    // requests carry their own token instead.
    bool userToken = true;
    QString bearer; // explicit bearer token (auth requests: the session being used)

    // A POST of body as compact JSON to path (already encoded).
    static BackendRequest postJson(QString service, QByteArray path, const QJsonObject& body);
};

struct BackendResponse {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonValue json() const; // null for an empty or non-JSON body
};

// The HTTP side shared by the services: common headers, the network manager of the
// environment, error mapping, one retry after a refresh when a REST, storage or function
// request was refused for an expired token.
class BackendHttp {
public:
    BackendHttp(QUrl projectUrl, QString key);

    void setAuth(AuthClient* auth) { m_auth = auth; }
    QUrl projectUrl() const { return m_projectUrl; }
    QString key() const { return m_key; }
    // True for a legacy key (a JWT), which may go in Authorization; new-format keys
    // ("sb_publishable_...") only go in apikey.
    bool keyIsJwt() const;

    // Sends and returns a 2xx reply; throws BackendError for any other reply or no reply.
    QCoro::Task<BackendResponse> send(BackendRequest request);
    // Sends and returns whatever reply came; throws only for no reply.
    QCoro::Task<BackendResponse> sendRaw(BackendRequest request, QString bearer);

    void setTransferTimeout(std::chrono::milliseconds t) { m_timeout = t; }

private:
    static bool isExpiredTokenError(const QString& service, const BackendResponse& r);

    QUrl m_projectUrl;
    QString m_key;
    AuthClient* m_auth = nullptr;
    std::chrono::milliseconds m_timeout{30000};
};
