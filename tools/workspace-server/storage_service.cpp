/*
 * Keeps stored objects in two places, a row in storage.objects for name, owner and metadata and a
 * file under the storage root for the bytes, and serves them over HTTP. handle() decodes the path,
 * works out the caller unless the request is a signed or public fetch, and hands over to the
 * method for the operation, with target() checking bucket and name. Access is decided by the
 * database: statements on objects run in a Transaction opened for the caller, except in fetches by
 * signed or public URL. Changes run their statement first, and the commit decides what stays on
 * disk: a failed one discards an upload or undoes a move or copy, and removed files go only after
 * it.
 */
#include "storage_service.h"

#include "database.h"
#include "jwt.h"
#include "server_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// An upload's content and headers, whether it came as a form or as a plain body. `bytes` may be a
// view into the request's body, so it must not outlive the request.
struct UploadBody {
    QByteArray bytes;
    QString contentType;
    QString cacheControl;
};

// Looks a header up in one part's header block, ignoring case, and returns the first match or an
// empty string. Splitting at '\n' leaves a '\r' on the lines, which trimmed() takes off; only the
// first colon separates, so a value may contain colons itself.
QString partHeader(const QByteArray& headers, const QByteArray& name)
{
    for (const QByteArray& line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

// The file part and the "cacheControl" field of a multipart/form-data body. The file's bytes
// are a view into `body`, valid while it lives.
std::optional<UploadBody> parseMultipart(const QByteArray& body, const QByteArray& contentType)
{
    // The boundary may stand in quotes or bare, and ends at a quote or semicolon: both
    // boundary="abc" and boundary=abc; give abc, so the delimiter searched for is --abc.
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRe.match(QString::fromUtf8(contentType));
    if (!match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toUtf8();
    UploadBody out;
    bool haveFile = false;
    // At the top of each round `pos` is at the start of a delimiter; what precedes the first one
    // is skipped.
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // The delimiter followed by two more dashes (--abc--) closes the form.
        if (body.mid(start, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, not to the content, so a
        // file keeps exactly its own bytes. A part with no delimiter after it is dropped, so a
        // form cut off in the middle of its file is not stored as if complete.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        // Views into the body, not copies: an upload's file part is tens of MiB.
        const QByteArray part = QByteArray::fromRawData(body.constData() + start + 2, next - start - 2);
        // The first blank line ends the part's headers; later ones belong to the content. A part
        // without one is skipped.
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QByteArray headers = part.left(split);
            const QByteArray content =
                QByteArray::fromRawData(part.constData() + split + 4, part.size() - split - 4);
            const QString disposition = partHeader(headers, "content-disposition");
            // A part counts as the file if it has a file name or an empty field name. Should
            // several qualify, the last one wins.
            if (disposition.contains(QLatin1String("filename=")) ||
                disposition.contains(QLatin1String("name=\"\""))) {
                // Still points into `body`, since `part` is a view without storage of its own, and
                // so stays valid after this round.
                out.bytes = content;
                out.contentType = partHeader(headers, "content-type");
                haveFile = true;
            } else if (disposition.contains(QLatin1String("name=\"cacheControl\""))) {
                out.cacheControl = QString::fromUtf8(content).trimmed();
            }
        }
        // Steps over the line break found with the delimiter, so that `pos` is at its dashes
        // again.
        pos = next + 2;
    }
    // A form with fields but no file is no upload; upload() answers it with an error.
    if (!haveFile)
        return std::nullopt;
    return out;
}

// Gives back the whole pages of a view into a mapped file (a streamed body) from this process's
// resident memory: read once, they would otherwise stay there until the request ends, 50 MiB
// for each upload in progress. A page dropped here is read again from the file if touched.
void releaseMapped(const char* data, qsizetype size)
{
    // Rounds the start up and the end down, so that pages shared with neighbouring data stay. With
    // pages of 4096 bytes, 10000 bytes at address 5000 give 8192 to 12288, one page. The masks
    // work because a page size is a power of two.
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    const auto from = (quintptr(data) + page - 1) & ~(page - 1);
    const auto to = quintptr(data + size) & ~(page - 1);
    // A view smaller than a page can end up with `to` below `from`, and the unsigned difference
    // would then wrap to a huge length. Callers must pass file-backed memory only: on Linux,
    // ordinary heap pages given up this way read as zeros afterwards.
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_DONTNEED);
}

// Writes `bytes` to `file`; when they are a view into a mapped file, stretch by stretch, each
// given back once written.
bool writeReleasing(QFileDevice& file, const QByteArray& bytes, bool mapped)
{
    // Bounds how much of a mapped body is resident during the write: 10 MiB go out as 4, 4 and 2.
    // An empty body writes nothing and succeeds, which leaves an empty file.
    constexpr qsizetype kStretch = 4 * 1024 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kStretch) {
        const qsizetype n = qMin(kStretch, bytes.size() - at);
        // A short write, as on a full disk, counts as a failure; the caller then gives up the
        // whole file.
        if (file.write(bytes.constData() + at, n) != n)
            return false;
        // Only after the write, as releasing first would mean reading the stretch from the file
        // again.
        if (mapped)
            releaseMapped(bytes.constData() + at, n);
    }
    return true;
}

// Builds the metadata column of the object's row. download() later takes the content type and the
// Cache-Control header from it, so the key names here and in its query must agree.
QString metadataJson(const UploadBody& upload)
{
    // Clients may send a bare number of seconds: "60" becomes "max-age=60", nothing at all becomes
    // "max-age=3600", while "max-age=60" and "no-cache" stay as they are.
    QString cache = upload.cacheControl.isEmpty() ? QStringLiteral("3600") : upload.cacheControl;
    if (!cache.startsWith(QLatin1String("max-age")) && !cache.startsWith(QLatin1String("no-")))
        cache = QStringLiteral("max-age=") + cache;
    const QJsonObject meta{{QStringLiteral("mimetype"), upload.contentType},
                           {QStringLiteral("size"), upload.bytes.size()},
                           {QStringLiteral("contentLength"), upload.bytes.size()},
                           {QStringLiteral("cacheControl"), cache},
                           {QStringLiteral("httpStatusCode"), 200}};
    return QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
}

// Splits first and decodes afterwards, so an encoded slash stays inside its segment: "a%2Fb/c"
// gives "a/b" and "c", and checkedObjectName() then refuses the first. Decoding first would turn
// it into a separator unnoticed. Empty segments are kept.
QStringList decodedSegments(const QString& rawSubPath)
{
    QStringList out;
    for (const QString& s : rawSubPath.split(QLatin1Char('/')))
        out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8())));
    return out;
}

} // namespace

// The root is made absolute once, so that a later change of the working directory does not move
// the files.
StorageService::StorageService(Database& db, const KeyRing& keys, const ServerConfig& config)
    : m_db(db), m_keys(keys), m_root(QDir(config.storageRoot).absolutePath()),
      m_fileSizeLimit(config.fileSizeLimit)
{
}

// The HTTP status is 400 for everything but server errors; the specific code travels as a string
// in the body. "404" is sent as HTTP 400 with statusCode "404", "503" as HTTP 503. Code that
// checks a reply's status must not expect 404 or 409 there.
HttpResponse StorageService::storageError(const QString& statusCode, const QString& code,
                                          const QString& error, const QString& message)
{
    const int status = statusCode.startsWith(QLatin1Char('5')) ? statusCode.toInt() : 400;
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("statusCode"), statusCode},
                                                  {QStringLiteral("code"), code},
                                                  {QStringLiteral("error"), error},
                                                  {QStringLiteral("message"), message}});
}

// Turns a database error into a reply. An unreachable database is checked first, as it is no
// verdict on the request; then come the SQLSTATE codes for insufficient privilege (42501) and
// unique violation (23505). Any other error is a 500 carrying the database's message.
HttpResponse StorageService::fromPgError(const PgError& e)
{
    if (e.isUnavailable())
        return unavailable();
    if (e.code == QLatin1String("42501"))
        return storageError(QStringLiteral("403"), QStringLiteral("AccessDenied"),
                            QStringLiteral("Unauthorized"),
                            QStringLiteral("new row violates row-level security policy"));
    if (e.code == QLatin1String("23505"))
        return storageError(QStringLiteral("409"), QStringLiteral("KeyAlreadyExists"),
                            QStringLiteral("Duplicate"), QStringLiteral("The resource already exists"));
    return storageError(QStringLiteral("500"), QStringLiteral("DatabaseError"), QStringLiteral("internal"),
                        e.message);
}

// Kept apart from fromPgError() because signedUrl() needs it too: there, other failures are
// reported as a missing object.
HttpResponse StorageService::unavailable()
{
    return storageError(QStringLiteral("503"), QStringLiteral("DatabaseError"),
                        QStringLiteral("Service Unavailable"),
                        QStringLiteral("The database is not available"));
}

// Joins decoded segments into an object name, or returns nothing if one of them is unacceptable.
// Empty segments are refused, so "/a", "a/" and "a//b" are no names; so are "." and "..", and
// segments holding a slash or backslash.
std::optional<QString> StorageService::checkedObjectName(const QStringList& segments)
{
    if (segments.isEmpty())
        return std::nullopt;
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..") ||
            s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\')))
            return std::nullopt;
        // Names are put into reply headers, URLs and JSON, so control characters are kept out from
        // the start.
        for (const QChar c : s) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
        }
    }
    const QString name = segments.join(QLatin1Char('/'));
    // Counted in UTF-16 units, slashes included; exactly 1024 still passes.
    if (name.size() > 1024)
        return std::nullopt;
    return name;
}

// Checks that the bucket exists and the name is legal, but not that the object exists. On failure
// it returns nothing and fills `error`, which is left alone otherwise. The bucket is looked up on
// m_db directly, not in a transaction for the caller, so finding it says nothing about the
// caller's access to its objects.
std::optional<StorageService::Target> StorageService::target(const QString& bucket,
                                                             const QStringList& segments, HttpResponse* error)
{
    const SqlResult r =
        m_db.exec(QStringLiteral("SELECT id, public FROM storage.buckets WHERE id = ?"), {bucket});
    // A failed query and a bucket that is not there must stay apart: the first may be a database
    // outage, the second is a definite answer.
    if (!r.ok || r.isEmpty()) {
        *error = !r.ok ? fromPgError(r.error)
                       : storageError(QStringLiteral("404"), QStringLiteral("NoSuchBucket"),
                                      QStringLiteral("Bucket not found"), QStringLiteral("Bucket not found"));
        return std::nullopt;
    }
    Target t{r.text(), {}, r.value(0, 1).toBool()};
    // No segments means the bucket itself. The empty name marks this for handle(), which chooses
    // between the operations on one object and those on many by it.
    if (segments.isEmpty())
        return t;
    const auto name = checkedObjectName(segments);
    if (!name) {
        *error =
            storageError(QStringLiteral("400"), QStringLiteral("InvalidKey"), QStringLiteral("Invalid Input"),
                         QStringLiteral("Invalid key: %1").arg(segments.join(QLatin1Char('/'))));
        return std::nullopt;
    }
    t.name = *name;
    return t;
}

// Gives the file for a row: root, bucket, then id. An empty result means there is no usable path,
// and callers have to check for it or let opening the file fail. As the path depends on bucket and
// id only, renaming an object within its bucket leaves its file where it is.
QString StorageService::filePath(const QString& bucket, const QString& objectId) const
{
    // Named by the row's id, not the object name: "a/f" and "a/f/g" are both legal objects, but
    // a file and a folder of one name cannot both exist on disk.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // Only the lower-case, hyphenated form in which PostgreSQL prints a uuid is accepted, so an id
    // can bring no slashes or dots into the path.
    if (!uuid.match(objectId).hasMatch())
        return {};
    const QString bucketDir = QDir::cleanPath(m_root + QLatin1Char('/') + bucket);
    const QString path = bucketDir + QLatin1Char('/') + objectId;
    return path.startsWith(bucketDir + QLatin1Char('/')) ? path : QString();
}

// Routes a request. The order of the checks matters: the caller is settled before the database is
// asked about a bucket, and the branches for a bare bucket come before the one that refuses an
// empty name.
HttpResponse StorageService::handle(const HttpRequest& request, const QString& rawSubPath)
{
    QStringList seg = decodedSegments(rawSubPath);
    if (seg.value(0) != QLatin1String("object") || seg.size() < 2)
        return storageError(QStringLiteral("404"), QStringLiteral("NotFound"), QStringLiteral("not_found"),
                            QStringLiteral("Route not found"));
    seg.removeFirst();
    const QString kind = seg.first();
    // These two fetches carry no caller: fetchSigned() checks the token in the URL instead, and a
    // public fetch depends on the bucket's public flag. On all other routes `caller` is set or the
    // request already answered, which the dereferences of it below rely on.
    const bool signedFetch = kind == QLatin1String("sign") && request.method == "GET";
    const bool publicFetch = kind == QLatin1String("public") && request.method == "GET";
    std::optional<Caller> caller;
    if (!signedFetch && !publicFetch) {
        const CallerResult who = m_keys.resolve(request);
        // API key errors get the reply KeyRing builds for them, token errors one in the storage
        // format.
        if (who.error == CallerError::NoApiKey || who.error == CallerError::BadApiKey)
            return KeyRing::gatewayError(who.error);
        if (!who.ok())
            return storageError(QStringLiteral("400"), QStringLiteral("InvalidJWT"),
                                QStringLiteral("Unauthorized"),
                                who.error == CallerError::ExpiredJwt ? QStringLiteral("jwt expired")
                                                                     : QStringLiteral("invalid signature"));
        caller = who.caller;
    }
    // Both buckets are named in the body, so this comes before the lookup of a bucket from the
    // path. Requiring a lone segment keeps a bucket called "move" usable: POST object/move/a.txt
    // is an upload into it.
    if ((kind == QLatin1String("move") || kind == QLatin1String("copy")) && seg.size() == 1 &&
        request.method == "POST")
        return relocate(request, *caller, kind == QLatin1String("copy"));
    // After one of these four words the bucket follows; otherwise the first segment is the bucket.
    // "object/public/photos/a.jpg" and "object/photos/a.jpg" both give bucket "photos" and name
    // "a.jpg". The words win over buckets of the same name.
    const bool routed = kind == QLatin1String("sign") || kind == QLatin1String("public") ||
                        kind == QLatin1String("authenticated") || kind == QLatin1String("list");
    const QString bucket = routed ? seg.value(1) : kind;
    const QStringList rest = seg.mid(routed ? 2 : 1);
    if (routed && bucket.isEmpty())
        return storageError(QStringLiteral("404"), QStringLiteral("NoSuchBucket"),
                            QStringLiteral("Bucket not found"), QStringLiteral("Bucket not found"));
    HttpResponse error;
    // A trailing slash after the bucket, as in "object/list/photos/", leaves one empty segment; it
    // is taken as the bucket itself and not as an illegal name.
    const auto t = target(bucket, rest.size() == 1 && rest.first().isEmpty() ? QStringList{} : rest, &error);
    if (!t)
        return error;
    const QByteArray& m = request.method;
    // GET redeems a signed URL, other methods create them: for the object in the path, or for the
    // paths in the body if only a bucket is given.
    if (kind == QLatin1String("sign"))
        return signedFetch
                   ? fetchSigned(request, *t)
                   : (t->name.isEmpty() ? signMany(request, *caller, bucket) : sign(request, *caller, *t));
    // An object in a private bucket is answered like one that does not exist. Without a caller no
    // row rules are applied, so the bucket's flag has to be checked here, before download().
    if (publicFetch)
        return t->bucketPublic
                   ? download(request, nullptr, *t)
                   : storageError(QStringLiteral("404"), QStringLiteral("NoSuchKey"),
                                  QStringLiteral("not_found"), QStringLiteral("Object not found"));
    if (kind == QLatin1String("authenticated") && m == "GET")
        return download(request, &*caller, *t);
    if (kind == QLatin1String("list") && m == "POST")
        return list(request, *caller, bucket);
    // Without a name in the path, the names to delete are in the body.
    if (m == "DELETE" && t->name.isEmpty())
        return removeMany(request, *caller, bucket);
    if (t->name.isEmpty())
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidKey"),
                            QStringLiteral("Invalid Input"), QStringLiteral("Invalid key: "));
    // PUT replaces an existing object; POST fails on one unless the x-upsert header allows it.
    if (m == "POST" || m == "PUT")
        return upload(request, *caller, *t, m == "PUT");
    if (m == "GET")
        return download(request, &*caller, *t);
    // Deleting one object goes through removeMany() with a body made for it, so that both ways
    // share the same statement and file handling.
    if (m == "DELETE") {
        HttpRequest single = request;
        single.body = QJsonDocument(QJsonObject{{QStringLiteral("prefixes"), QJsonArray{t->name}}})
                          .toJson(QJsonDocument::Compact);
        const HttpResponse r = removeMany(single, *caller, bucket);
        // No deleted row means that the object is missing or that the caller's rules hide it; the
        // reply does not tell which.
        if (r.status == 200 && QJsonDocument::fromJson(r.body).array().isEmpty())
            return storageError(QStringLiteral("404"), QStringLiteral("NoSuchKey"),
                                QStringLiteral("not_found"), QStringLiteral("Object not found"));
        return r.status == 200
                   ? HttpResponse::json(200, QJsonObject{{QStringLiteral("message"),
                                                          QStringLiteral("Successfully deleted")}})
                   : r;
    }
    return storageError(QStringLiteral("405"), QStringLiteral("MethodNotAllowed"),
                        QStringLiteral("Method Not Allowed"), QStringLiteral("Method not allowed"));
}

// Stores one object. The row comes first, as the database decides whether the caller may write and
// the row's id names the file. The bytes then go to a temporary file, and only after the
// transaction is committed does it take the final name.
HttpResponse StorageService::upload(const HttpRequest& request, const Caller& caller, const Target& t,
                                    bool replace)
{
    UploadBody body;
    const QByteArray contentType = request.header("content-type");
    if (contentType.startsWith("multipart/form-data")) {
        const auto parsed = parseMultipart(request.body, contentType);
        // The search for the form's end read the whole body.
        if (request.bodyStore)
            releaseMapped(request.body.constData(), request.body.size());
        if (!parsed)
            return storageError(QStringLiteral("400"), QStringLiteral("InvalidRequest"),
                                QStringLiteral("Bad Request"), QStringLiteral("No file in the form"));
        body = *parsed;
    } else {
        // Outside a form, the whole body is the object and the request's own headers describe it.
        body.bytes = request.body;
        body.contentType = QString::fromUtf8(contentType);
        body.cacheControl = QString::fromUtf8(request.header("cache-control"));
    }
    if (body.contentType.isEmpty())
        body.contentType = QStringLiteral("text/plain;charset=UTF-8");
    // Both are sent back as headers with every download.
    if (hasControlCharacters(body.cacheControl) || hasControlCharacters(body.contentType))
        return storageError(
            QStringLiteral("400"), QStringLiteral("InvalidRequest"), QStringLiteral("Bad Request"),
            QStringLiteral("cacheControl and contentType must not contain control characters"));
    // Measured on the file alone, without the form around it; an object of exactly the limit
    // passes.
    if (body.bytes.size() > m_fileSizeLimit)
        return storageError(QStringLiteral("413"), QStringLiteral("EntityTooLarge"),
                            QStringLiteral("Payload too large"),
                            QStringLiteral("The object exceeded the maximum allowed size"));
    const bool upsert = replace || request.header("x-upsert").toLower() == "true";
    Transaction tx(m_db, caller);
    // The owner is auth.uid(), taken from the database session and not from anything in the
    // request.
    QString sql = QStringLiteral(
        "INSERT INTO storage.objects (bucket_id, name, owner, metadata) VALUES (?, ?, auth.uid(), ?::jsonb)");
    // The existing row keeps its id, so the new bytes replace the file at the same path. Without
    // this clause a taken name is a unique violation, which fromPgError() reports as "Duplicate".
    if (upsert)
        sql += QStringLiteral(" ON CONFLICT ON CONSTRAINT objects_bucket_id_name_key DO UPDATE SET metadata "
                              "= EXCLUDED.metadata, "
                              "owner = EXCLUDED.owner, updated_at = now()");
    const SqlResult r =
        tx.exec(sql + QStringLiteral(" RETURNING id::text"), {t.bucket, t.name, metadataJson(body)});
    if (!r.ok)
        return fromPgError(r.error);
    const QString path = filePath(t.bucket, r.text());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit(), so an object being replaced
    // keeps its old bytes until then. Leaving early, as on a full disk, discards the temporary
    // file.
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        !writeReleasing(file, body.bytes, request.bodyStore != nullptr))
        return storageError(QStringLiteral("500"), QStringLiteral("InternalError"),
                            QStringLiteral("internal"), QStringLiteral("Could not store the object"));
    // The database goes first because its commit can still be refused; the old file is then
    // untouched and still matches the old row.
    PgError commitError;
    if (!tx.commit(&commitError)) {
        file.cancelWriting();
        return fromPgError(commitError);
    }
    file.commit();
    return HttpResponse::json(200,
                              QJsonObject{{QStringLiteral("Id"), r.text()},
                                          {QStringLiteral("Key"), t.bucket + QLatin1Char('/') + t.name}});
}

// Moves an object, or copies it if `keepSource` is set. The file is put in place before the
// commit, so that no committed row waits for bytes that could not be moved, and a failed commit is
// undone on disk.
HttpResponse StorageService::relocate(const HttpRequest& request, const Caller& caller, bool keepSource)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString sourceBucket = body.value(QStringLiteral("bucketId")).toString();
    const QString sourceKey = body.value(QStringLiteral("sourceKey")).toString();
    const QString destinationKey = body.value(QStringLiteral("destinationKey")).toString();
    QString destinationBucket = body.value(QStringLiteral("destinationBucket")).toString();
    if (destinationBucket.isEmpty())
        destinationBucket = sourceBucket;
    // Also catches a body that is not JSON and values of another type, since all of these read as
    // empty strings.
    if (sourceBucket.isEmpty() || sourceKey.isEmpty() || destinationKey.isEmpty())
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidRequest"),
                            QStringLiteral("Bad Request"),
                            QStringLiteral("body must have required properties 'bucketId', 'sourceKey' and "
                                           "'destinationKey'"));
    HttpResponse error;
    const auto from = target(sourceBucket, sourceKey.split(QLatin1Char('/')), &error);
    if (!from)
        return error;
    const auto to = target(destinationBucket, destinationKey.split(QLatin1Char('/')), &error);
    if (!to)
        return error;
    // As the caller: the source must be readable (copy) or updatable (move) under its rules, and
    // the destination must pass the rules for a new row.
    Transaction tx(m_db, caller);
    // Both statements return the destination's id in column 0 and the source's in column 1. A copy
    // gets a new row and id, with the caller as owner; a move changes the row in place, so both
    // columns are the same id. If the source row is not visible to the caller, the copy inserts
    // nothing.
    const SqlResult r =
        keepSource
            ? tx.exec(
                  QStringLiteral("WITH source AS (SELECT id, metadata FROM storage.objects "
                                 "WHERE bucket_id = ? AND name = ?), "
                                 "copied AS (INSERT INTO storage.objects (bucket_id, name, owner, metadata) "
                                 "SELECT ?, ?, auth.uid(), metadata FROM source RETURNING id) "
                                 "SELECT copied.id::text, source.id::text FROM copied, source"),
                  {from->bucket, from->name, to->bucket, to->name})
            : tx.exec(QStringLiteral("UPDATE storage.objects SET bucket_id = ?, name = ?, updated_at = now() "
                                     "WHERE bucket_id = ? AND name = ? RETURNING id::text, id::text"),
                      {to->bucket, to->name, from->bucket, from->name});
    if (!r.ok)
        return fromPgError(r.error);
    if (r.isEmpty())
        return storageError(QStringLiteral("404"), QStringLiteral("NoSuchKey"), QStringLiteral("not_found"),
                            QStringLiteral("Object not found"));
    const QString source = filePath(from->bucket, r.text(0, 1));
    const QString destination = filePath(to->bucket, r.text(0, 0));
    // Moving "a.txt" to "b.txt" in one bucket changes only the row: bucket and id, and so the
    // path, stay the same. This case must skip the block below, which would delete the file as its
    // own destination.
    bool placed = source == destination;
    if (!placed && !source.isEmpty() && !destination.isEmpty()) {
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // QFile's copy and rename refuse to overwrite, so a leftover file at the destination would
        // make them fail.
        QFile::remove(destination);
        placed = keepSource ? QFile::copy(source, destination) : QFile::rename(source, destination);
    }
    if (!placed)
        return storageError(QStringLiteral("500"), QStringLiteral("InternalError"),
                            QStringLiteral("internal"), QStringLiteral("Could not store the object"));
    PgError commitError;
    // Puts the disk back as it was: the copy is deleted, or the moved file renamed back. A move
    // that kept its path has nothing to undo.
    if (!tx.commit(&commitError)) {
        if (keepSource)
            QFile::remove(destination);
        else if (source != destination)
            QFile::rename(destination, source);
        return fromPgError(commitError);
    }
    if (!keepSource)
        return HttpResponse::json(
            200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Successfully moved")}});
    return HttpResponse::json(200,
                              QJsonObject{{QStringLiteral("Id"), r.text(0, 0)},
                                          {QStringLiteral("Key"), to->bucket + QLatin1Char('/') + to->name}});
}

// With a caller, the row is read under the caller's rules. A null `caller` reads without them, so
// whoever passes it must have checked access already: handle() by the bucket's public flag,
// fetchSigned() by the token.
HttpResponse StorageService::download(const HttpRequest& request, const Caller* caller, const Target& t)
{
    const QString sql = QStringLiteral(
        "SELECT metadata->>'mimetype', metadata->>'cacheControl', id::text FROM storage.objects "
        "WHERE bucket_id = ? AND name = ?");
    SqlResult r;
    if (caller) {
        // Only reads, so the transaction is left without a commit.
        Transaction tx(m_db, *caller);
        r = tx.exec(sql, {t.bucket, t.name});
    } else {
        r = m_db.exec(sql, {t.bucket, t.name});
    }
    // A refusal by the access rules (42501) falls through to the "not found" reply below, so that
    // a caller cannot tell a forbidden object from a missing one.
    if (!r.ok && r.error.code != QLatin1String("42501"))
        return fromPgError(r.error);
    QFile file(filePath(t.bucket, r.text(0, 2)));
    if (!r.ok || r.isEmpty() || !file.open(QIODevice::ReadOnly))
        return storageError(QStringLiteral("404"), QStringLiteral("NoSuchKey"), QStringLiteral("not_found"),
                            QStringLiteral("Object not found"));
    // The file is read into memory as a whole, so a download takes as much memory as the object is
    // large.
    HttpResponse reply = HttpResponse::raw(200, file.readAll(), r.text(0, 0).toUtf8());
    if (!r.text(0, 1).isEmpty())
        reply.withHeader("Cache-Control", r.text(0, 1).toUtf8());
    // "?download" without a value asks for an attachment under the object's own name,
    // "?download=x.pdf" for one called x.pdf. As an empty value is meaningful, the query is
    // searched for the parameter itself. By default "a/b/c.pdf" is offered as "c.pdf".
    const QString download = request.queryValue(QStringLiteral("download"));
    if (request.query().contains({QStringLiteral("download"), download})) {
        QString name = download.isEmpty() ? t.name.section(QLatin1Char('/'), -1) : download;
        // The name goes between quotes in a header: a quote or backslash would end or change the
        // quoted string, and a line break the header.
        name.remove(QLatin1Char('"'));
        name.remove(QLatin1Char('\\'));
        name = QString::fromUtf8(withoutControlCharacters(name.toUtf8()));
        reply.withHeader("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + '"');
    }
    return reply;
}

// Creates a signed URL if the caller can read the object now. The later fetch no longer asks who
// the caller is, so this is the only point where the caller's rights count. Apart from an
// unavailable database, failures are reported as a missing object.
std::optional<QString> StorageService::signedUrl(const Caller& caller, const Target& t, qint64 expiresIn,
                                                 HttpResponse* error)
{
    Transaction tx(m_db, caller);
    const SqlResult r = tx.exec(
        QStringLiteral("SELECT 1 FROM storage.objects WHERE bucket_id = ? AND name = ?"), {t.bucket, t.name});
    if (!r.ok || r.isEmpty()) {
        *error = !r.ok && r.error.isUnavailable()
                     ? unavailable()
                     : storageError(QStringLiteral("404"), QStringLiteral("NoSuchKey"),
                                    QStringLiteral("not_found"), QStringLiteral("Object not found"));
        return std::nullopt;
    }
    // The token is bound to one object and one period: with expiresIn 60 at second 1000, it
    // carries exp 1060. The "url" claim must be built exactly as fetchSigned() builds its
    // comparison, or no signed URL would work.
    const qint64 now = nowSeconds();
    const QString token = jwt::sign(QJsonObject{{QStringLiteral("url"), t.bucket + QLatin1Char('/') + t.name},
                                                {QStringLiteral("iat"), now},
                                                {QStringLiteral("exp"), now + expiresIn}},
                                    m_keys.secret());
    // The object's name as it is: clients percent-encode the whole URL themselves.
    return QStringLiteral("/object/sign/") + t.bucket + QLatin1Char('/') + t.name +
           QStringLiteral("?token=") + token;
}

// Accepts only a JSON number of at least 1 and cuts fractions: 1.9 gives 1, while 0.5 and the
// string "60" give nothing.
static std::optional<qint64> expiresInOf(const QJsonObject& body)
{
    const QJsonValue v = body.value(QStringLiteral("expiresIn"));
    if (!v.isDouble() || v.toDouble() < 1)
        return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}

HttpResponse StorageService::sign(const HttpRequest& request, const Caller& caller, const Target& t)
{
    const auto expiresIn = expiresInOf(QJsonDocument::fromJson(request.body).object());
    if (!expiresIn)
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidRequest"),
                            QStringLiteral("Bad Request"),
                            QStringLiteral("body must have required property 'expiresIn'"));
    HttpResponse error;
    const auto url = signedUrl(caller, t, *expiresIn, &error);
    if (!url)
        return error;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("signedURL"), *url}});
}

// Answers with one entry per requested path, in the order asked. A path that fails gets an error
// in its own entry and does not spoil the others, so the reply is 200 even if none could be
// signed.
HttpResponse StorageService::signMany(const HttpRequest& request, const Caller& caller, const QString& bucket)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto expiresIn = expiresInOf(body);
    if (!expiresIn || !body.value(QStringLiteral("paths")).isArray())
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidRequest"),
                            QStringLiteral("Bad Request"),
                            QStringLiteral("body must have required properties 'expiresIn' and 'paths'"));
    QJsonArray out;
    for (const QJsonValue& p : body.value(QStringLiteral("paths")).toArray()) {
        const QString path = p.toString();
        HttpResponse ignored;
        // An entry that is not a string reads as an empty path, which target() refuses like other
        // illegal names.
        const auto t = target(bucket, path.split(QLatin1Char('/')), &ignored);
        const auto url = t ? signedUrl(caller, *t, *expiresIn, &ignored) : std::nullopt;
        const QJsonValue error =
            url ? QJsonValue(QJsonValue::Null)
                : QJsonValue(
                      QStringLiteral("Either the object does not exist or you do not have access to it"));
        out.append(QJsonObject{
            {QStringLiteral("error"), error},
            {QStringLiteral("path"), path},
            {QStringLiteral("signedURL"), url ? QJsonValue(*url) : QJsonValue(QJsonValue::Null)}});
    }
    return HttpResponse::json(200, out);
}

// Redeems a signed URL. Expiry has its own reply, so that clients can tell when a new URL is
// needed.
HttpResponse StorageService::fetchSigned(const HttpRequest& request, const Target& t)
{
    const jwt::Verified v =
        jwt::verify(request.queryValue(QStringLiteral("token")), m_keys.secret(), nowSeconds());
    if (v.status == jwt::Status::Expired)
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidJWT"),
                            QStringLiteral("Unauthorized"), QStringLiteral("jwt expired"));
    // A valid signature is not enough: the token for "photos/a.jpg" must not open "photos/b.jpg",
    // and a token without a "url" claim opens nothing.
    if (v.status != jwt::Status::Ok ||
        v.claims.value(QStringLiteral("url")).toString() != t.bucket + QLatin1Char('/') + t.name)
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidSignature"),
                            QStringLiteral("Unauthorized"),
                            QStringLiteral("The signature of the URL is invalid"));
    return download(request, nullptr, t);
}

// Deletes the objects named in the body. Despite the field's name the entries are full names,
// matched exactly: "a" does not delete "a/b".
HttpResponse StorageService::removeMany(const HttpRequest& request, const Caller& caller,
                                        const QString& bucket)
{
    const QJsonArray prefixes =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("prefixes")).toArray();
    if (prefixes.isEmpty())
        return storageError(QStringLiteral("400"), QStringLiteral("InvalidRequest"),
                            QStringLiteral("Bad Request"),
                            QStringLiteral("body/prefixes must NOT have fewer than 1 items"));
    // Only placeholders go into the statement's text, three names giving "?, ?, ?"; the names
    // themselves are bound. The bucket comes first in `params` because its placeholder does.
    QString in;
    QVariantList params{bucket};
    for (const QJsonValue& p : prefixes) {
        HttpResponse error;
        const auto t = target(bucket, p.toString().split(QLatin1Char('/')), &error);
        // One illegal name refuses the whole request, before anything is deleted.
        if (!t)
            return error;
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        params.append(t->name);
    }
    Transaction tx(m_db, caller);
    // RETURNING yields just the rows really deleted. Names that do not exist or that the caller's
    // rules hide are missing from the reply and raise no error.
    const SqlResult r = tx.exec(
        QStringLiteral(
            "DELETE FROM storage.objects WHERE bucket_id = ? AND name IN (%1) RETURNING json_build_object("
            "'name', name, 'id', id, 'bucket_id', bucket_id, 'owner', owner, 'created_at', created_at, "
            "'updated_at', updated_at, 'last_accessed_at', last_accessed_at, 'metadata', metadata)::text")
            .arg(in),
        params);
    if (!r.ok)
        return fromPgError(r.error);
    PgError commitError;
    // A deleted file cannot be brought back, so the files stay until the rows are gone for good.
    if (!tx.commit(&commitError))
        return fromPgError(commitError);
    QJsonArray out;
    for (const QVariantList& row : r.rows) {
        const QJsonObject record = QJsonDocument::fromJson(row[0].toString().toUtf8()).object();
        QFile::remove(filePath(bucket, record.value(QStringLiteral("id")).toString()));
        out.append(record);
    }
    return HttpResponse::json(200, out);
}

// Lists one folder level of a bucket. Folders exist only as parts of object names, so they are
// derived from the rows; sorting and paging therefore happen here and not in the query.
HttpResponse StorageService::list(const HttpRequest& request, const Caller& caller, const QString& bucket)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QString prefix = body.value(QStringLiteral("prefix")).toString();
    // "/a/b/", "a/b/" and "a/b" all become the folder "a/b/". The closing slash keeps "ab/f" out
    // of folder "a"; an empty prefix stays empty and matches every name in the bucket.
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QString folder = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    Transaction tx(m_db, caller);
    // Compares the start of the name instead of using LIKE, in which a "%" or "_" in a folder's
    // name would act as a wildcard.
    const SqlResult r =
        tx.exec(QStringLiteral(
                    "SELECT name, id::text, updated_at::text, created_at::text, last_accessed_at::text, "
                    "metadata::text "
                    "FROM storage.objects WHERE bucket_id = ? AND left(name, length(?)) = ? ORDER BY name"),
                {bucket, folder, folder});
    if (!r.ok)
        return fromPgError(r.error);
    QList<QJsonObject> entries;
    QStringList folders;
    const QString search = body.value(QStringLiteral("search")).toString();
    for (const QVariantList& row : r.rows) {
        const QString rest = row[0].toString().mid(folder.size());
        // The search looks at this level's own name only, anywhere in it and ignoring case; it
        // does not reach into subfolders.
        const QString first = rest.section(QLatin1Char('/'), 0, 0);
        if (!search.isEmpty() && !first.contains(search, Qt::CaseInsensitive))
            continue;
        // A further slash means the object lies deeper, and its first segment is shown once as a
        // folder. In folder "a/", the names "a/f", "a/g/1" and "a/g/2" give the entries "f" and
        // "g". Null id and metadata mark a folder.
        if (rest.contains(QLatin1Char('/'))) {
            if (!folders.contains(first)) {
                folders.append(first);
                entries.append(QJsonObject{{QStringLiteral("name"), first},
                                           {QStringLiteral("id"), QJsonValue::Null},
                                           {QStringLiteral("updated_at"), QJsonValue::Null},
                                           {QStringLiteral("created_at"), QJsonValue::Null},
                                           {QStringLiteral("last_accessed_at"), QJsonValue::Null},
                                           {QStringLiteral("metadata"), QJsonValue::Null}});
            }
            continue;
        }
        entries.append(QJsonObject{
            {QStringLiteral("name"), rest},
            {QStringLiteral("id"), row[1].toString()},
            {QStringLiteral("updated_at"), row[2].toString()},
            {QStringLiteral("created_at"), row[3].toString()},
            {QStringLiteral("last_accessed_at"), row[4].toString()},
            {QStringLiteral("metadata"), QJsonDocument::fromJson(row[5].toString().toUtf8()).object()}});
    }
    // Only the direction is taken from sortBy; entries are sorted by name whatever column it
    // gives. Anything but "desc" means ascending.
    const bool descending =
        body.value(QStringLiteral("sortBy")).toObject().value(QStringLiteral("order")).toString() ==
        QLatin1String("desc");
    // Sorted again because the database orders by its collation, and by full names, not by the
    // entries made from them. Swapping the operands for descending order keeps equal names
    // comparing as false, which std::sort requires.
    std::sort(entries.begin(), entries.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        const QString x = a.value(QStringLiteral("name")).toString(),
                      y = b.value(QStringLiteral("name")).toString();
        return descending ? y < x : x < y;
    });
    // Negative values count as 0, and a missing limit as 100. Paging counts entries, so a folder
    // is one however much it holds: of 250 entries, offset 200 and limit 100 return the last 50.
    const int offset = qMax(0, body.value(QStringLiteral("offset")).toInt(0));
    const int limit = qMax(0, body.value(QStringLiteral("limit")).toInt(100));
    QJsonArray out;
    for (qsizetype i = offset; i < entries.size() && out.size() < limit; ++i)
        out.append(entries[i]);
    return HttpResponse::json(200, out);
}
