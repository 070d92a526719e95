#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

// The request's method as it goes on the wire: GET, POST, PATCH...
QByteArray requestMethod(QNetworkAccessManager::Operation op, const QNetworkRequest& request);

// One request as it left the client.
struct RecordedRequest {
    QByteArray method; // GET, POST, PATCH, DELETE...
    QUrl url;
    QByteArray path;                       // encoded path
    QByteArray query;                      // encoded query, without "?"
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    static RecordedRequest of(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                              QByteArray body);

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QJsonValue json() const; // the body as JSON (undefined when it is not JSON)
};
