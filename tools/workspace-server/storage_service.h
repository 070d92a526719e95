#pragma once

#include "caller.h"
#include "http_types.h"

#include <QStringList>

#include <optional>

class Database;
class KeyRing;
struct ServerConfig;

// /storage/v1: object rows in storage.objects (row rules as the caller), bytes in one folder per
// bucket under the storage root, one file per object named by its row id.
class StorageService {
public:
    StorageService(Database& db, const KeyRing& keys, const ServerConfig& config);

    HttpResponse handle(const HttpRequest& request, const QString& rawSubPath);

    // The object name of decoded path segments, or nothing when a segment is unsafe.
    static std::optional<QString> checkedObjectName(const QStringList& segments);

private:
    struct Target {
        QString bucket;
        QString name; // object name inside the bucket
        bool bucketPublic = false;
    };

    HttpResponse upload(const HttpRequest& request, const Caller& caller, const Target& target, bool replace);
    HttpResponse download(const HttpRequest& request, const Caller* caller, const Target& target);
    HttpResponse sign(const HttpRequest& request, const Caller& caller, const Target& target);
    HttpResponse signMany(const HttpRequest& request, const Caller& caller, const QString& bucket);
    HttpResponse fetchSigned(const HttpRequest& request, const Target& target);
    HttpResponse removeMany(const HttpRequest& request, const Caller& caller, const QString& bucket);
    HttpResponse list(const HttpRequest& request, const Caller& caller, const QString& bucket);
    // POST /object/move and /object/copy: {bucketId, sourceKey, destinationKey, destinationBucket?}.
    HttpResponse relocate(const HttpRequest& request, const Caller& caller, bool keepSource);

    // Resolves bucket + segments; an error reply when the bucket is unknown or the path unsafe.
    std::optional<Target> target(const QString& bucket, const QStringList& segments, HttpResponse* error);
    QString filePath(const QString& bucket, const QString& objectId) const;
    std::optional<QString> signedUrl(const Caller& caller, const Target& target, qint64 expiresIn,
                                     HttpResponse* error);

public:
    static HttpResponse storageError(const QString& statusCode, const QString& code, const QString& error,
                                     const QString& message);
    static HttpResponse fromPgError(const struct PgError& error);
    static HttpResponse unavailable();

    Database& m_db;
    const KeyRing& m_keys;
    QString m_root;
    qint64 m_fileSizeLimit;
};
