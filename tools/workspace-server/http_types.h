#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using QueryItems = QList<QPair<QString, QString>>;

// One request as the services see it: copied out of the HTTP layer so that it can outlive it.
struct HttpRequest {
    QByteArray method;   // upper case: "GET", "POST", ...
    QByteArray rawPath;  // percent-encoded, without the query
    QByteArray rawQuery; // as sent, without "?"
    HeaderList headers;
    QByteArray body;
    // A large body streamed to disk: `body` maps this file, which lives while a copy of the
    // request does.
    std::shared_ptr<QFile> bodyStore;
    // The client's address: the connection's peer, or what a trusted proxy named (callerHeader).
    QString clientAddress;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    // Every line of a repeated header, in the order sent, as one comma-separated list.
    QByteArray headerList(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QString path() const;     // decoded
    QueryItems query() const; // decoded, "+" read as a space
    QString queryValue(const QString& key) const;
    QString bearerToken() const; // from "Authorization: Bearer ..."
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;

    static HttpResponse json(int status, const QJsonValue& value);
    static HttpResponse raw(int status, const QByteArray& body, const QByteArray& contentType);
    static HttpResponse empty(int status);
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// Splits an application/x-www-form-urlencoded text into decoded pairs.
QueryItems parseQuery(const QByteArray& raw);
QString decodeComponent(const QByteArray& raw, bool plusAsSpace);
// Percent-encodes each "/"-separated segment of a path, keeping the slashes.
QString encodePath(const QString& path);
// True when the text holds a control character (CR, LF, NUL...; tab allowed), which must never
// reach a response header.
bool hasControlCharacters(const QString& text);
// The value without its control characters: the last wall before a header is written.
QByteArray withoutControlCharacters(const QByteArray& value);
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
