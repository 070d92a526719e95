/*
 * Turns bucket operations into HTTP requests under /storage/v1/ and hands them to BackendHttp.
 * storageRequest fills the common fields, objectPath builds the encoded address, and each method
 * adds its body or headers, awaits send and picks its result from the response. Members are read
 * before the first co_await, because a bucket made by StorageClient::from may be a temporary that
 * is gone when the coroutine resumes.
 */
#include "platform/backend/storage_client.h"

#include "platform/backend/backend_http.h"

#include <QJsonDocument>
#include <QJsonObject>

// Empty segments are dropped, so "/a//b c/" gives "a/b%20c".
QByteArray storageEncodePath(const QString& path)
{
    QList<QByteArray> segments;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::toPercentEncoding(segment));
    return segments.join('/');
}

namespace {

BackendRequest storageRequest(QByteArray method, QByteArray path)
{
    BackendRequest req;
    req.service = QStringLiteral("storage");
    req.method = std::move(method);
    req.path = "/storage/v1/" + path;
    return req;
}

// The bucket is encoded as a single segment: a slash in it would become %2F, while slashes in path
// stay separators.
QByteArray objectPath(const QString& bucket, const QString& path)
{
    return QUrl::toPercentEncoding(bucket) + "/" + storageEncodePath(path);
}

// The service names the object as it is ("/object/sign/b/Unit 5A #2.jpg?token=..."): encode
// the path here, up to the token it appends last.
QByteArray encodedSignedPath(const QString& signedUrl)
{
    // Searched from the end, because the object name itself may contain "?token=". The token part
    // is passed on without encoding.
    const qsizetype query = signedUrl.lastIndexOf(QLatin1String("?token="));
    const QString path = query < 0 ? signedUrl : signedUrl.left(query);
    return QUrl::toPercentEncoding(path, "/") + (query < 0 ? QByteArray() : signedUrl.mid(query).toUtf8());
}

} // namespace

QCoro::Task<QString> StorageBucket::upload(QString path, QByteArray bytes, QString contentType,
                                           QString cacheControl, bool upsert) const
{
    BackendRequest req = storageRequest("POST", "object/" + objectPath(m_bucket, path));
    req.body = bytes;
    // Set apart from the bytes, so that an empty upload still counts as having a body.
    req.hasBody = true;
    req.headers.append(QPair<QByteArray, QByteArray>("Content-Type", contentType.toUtf8()));
    // "3600" is sent as "max-age=3600"; an empty cacheControl sends no such header.
    if (!cacheControl.isEmpty())
        req.headers.append(
            QPair<QByteArray, QByteArray>("cache-control", "max-age=" + cacheControl.toUtf8()));
    req.headers.append(QPair<QByteArray, QByteArray>("x-upsert", upsert ? "true" : "false"));
    BackendHttp* http = m_http;
    const BackendResponse r = co_await http->send(req);
    co_return r.json().toObject().value(QStringLiteral("Key")).toString();
}

QCoro::Task<QByteArray> StorageBucket::download(QString path) const
{
    BackendHttp* http = m_http;
    const BackendResponse r =
        co_await http->send(storageRequest("GET", "object/authenticated/" + objectPath(m_bucket, path)));
    co_return r.body;
}

QCoro::Task<QJsonArray> StorageBucket::remove(QStringList paths) const
{
    // Only the bucket is in the address. The paths travel unencoded in the JSON body, such as
    // {"prefixes":["a.jpg","b c.jpg"]}, so they need no percent-encoding.
    BackendRequest req = storageRequest("DELETE", "object/" + QUrl::toPercentEncoding(m_bucket));
    req.body = QJsonDocument(QJsonObject{{QStringLiteral("prefixes"), QJsonArray::fromStringList(paths)}})
                   .toJson(QJsonDocument::Compact);
    req.hasBody = true;
    BackendHttp* http = m_http;
    const BackendResponse r = co_await http->send(req);
    co_return r.json().toArray();
}

QCoro::Task<QUrl> StorageBucket::createSignedUrl(QString path, int expiresInSeconds) const
{
    BackendRequest req = storageRequest("POST", "object/sign/" + objectPath(m_bucket, path));
    req.body = QJsonDocument(QJsonObject{{QStringLiteral("expiresIn"), expiresInSeconds}})
                   .toJson(QJsonDocument::Compact);
    req.hasBody = true;
    // This local copy is used again after the wait, for projectUrl, when m_http may no longer be
    // readable.
    BackendHttp* http = m_http;
    const BackendResponse r = co_await http->send(req);
    // The service answers with an address relative to /storage/v1.
    const QString signedUrl = r.json().toObject().value(QStringLiteral("signedURL")).toString();
    const QByteArray base = http->projectUrl().toEncoded(QUrl::StripTrailingSlash) + "/storage/v1";
    // An answer that is already absolute is used as it is; a relative one is encoded and appended
    // to base.
    co_return QUrl::fromEncoded(signedUrl.startsWith(QLatin1String("http"))
                                    ? signedUrl.toUtf8()
                                    : base + encodedSignedPath(signedUrl));
}
