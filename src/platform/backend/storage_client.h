#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

class BackendHttp;

// One storage bucket (client.storage().from("inspection-media")). Paths are inside the
// bucket ("org/incidents/42/a.jpg"); each segment is percent-encoded. Failures throw
// BackendError with service "storage" and the status of the error body ("404" for a missing
// object, "409" for an existing one without upsert).
class StorageBucket {
public:
    StorageBucket(BackendHttp* http, QString bucket) : m_http(http), m_bucket(std::move(bucket)) {}

    // Uploads raw bytes. cacheControl in seconds ("3600"); upsert replaces an existing
    // object. Returns the object key "<bucket>/<path>".
    QCoro::Task<QString> upload(QString path, QByteArray bytes, QString contentType,
                                QString cacheControl = QStringLiteral("3600"), bool upsert = false) const;
    QCoro::Task<QByteArray> download(QString path) const;
    // Removes several objects in one request; returns the records of those removed
    // (paths that did not exist are absent).
    QCoro::Task<QJsonArray> remove(QStringList paths) const;
    // An absolute address that serves the object without sign-in for expiresInSeconds.
    QCoro::Task<QUrl> createSignedUrl(QString path, int expiresInSeconds) const;

    QString bucket() const { return m_bucket; }

private:
    BackendHttp* m_http;
    QString m_bucket;
};

class StorageClient {
public:
    explicit StorageClient(BackendHttp& http) : m_http(&http) {}
    StorageBucket from(QString bucket) const { return StorageBucket(m_http, std::move(bucket)); }

private:
    BackendHttp* m_http;
};

// "<a>/<b c>" -> "a/b%20c": each segment encoded, the slashes kept.
QByteArray storageEncodePath(const QString& path);
