/*
 * Turns photo lists into cloud references on upload and into local copies on download, with one
 * traversal serving both directions. A record goes through walkWith() and walk(), which hand each
 * photo list to a list step; replaceEachWith() then runs an entry step on one entry after the
 * other. Object names carry a hash of the content, which lets a download recognise a cached copy
 * without a request and lets holdsSameFile() match an original with its uploaded object. File
 * hashes are shared through the application's MediaHashCache, so cached files are rewritten
 * through writeFile(), which forgets the old hash.
 */
#include "core/saas/data/organization_media_storage.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/files/durable_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

const QString PhotosKey = QStringLiteral("photos");
// Must equal the count in hashInName()'s pattern. If the two differed, no object name would be
// recognised, and a cached copy would get a further hash at each upload.
constexpr int HashLength = 12; // hex characters of the content hash in object names

using ListOperation = std::function<QCoro::Task<QStringList>(QStringList)>;

bool isDotSegment(const QString& segment)
{
    return segment == QLatin1String(".") || segment == QLatin1String("..");
}

bool isUsableSegment(const QString& segment)
{
    return !segment.isEmpty() && !isDotSegment(segment);
}

// A photo entry as text: numbers in their decimal form, other JSON as its compact text.
QString entryText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null becomes an empty text, which uploads and downloads then drop from the list.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QStringList entryTexts(const QJsonArray& list)
{
    QStringList texts;
    texts.reserve(list.size());
    for (const QJsonValue& v : list)
        texts.append(entryText(v));
    return texts;
}

// Rebuilds the value from the leaves up, passing each "photos" array to the operation as one list.
// For {"rooms":[{"photos":["a.jpg"]}]} it descends through the object and the array, and the
// operation receives ["a.jpg"]. A "photos" member that is not an array is walked like any other
// member. Parameters are taken by value because the coroutine may resume after the caller's own
// variables are gone.
QCoro::Task<QJsonValue> walk(QJsonValue value, ListOperation op)
{
    // Awaited results go into named locals: temporaries that live across a suspension inside
    // one expression are not safe with every compiler.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QStringList keys = object.keys();
        QJsonObject result;
        for (const QString& key : keys) {
            const QJsonValue member = object.value(key);
            if (key == PhotosKey && member.isArray()) {
                const QStringList entries = co_await op(entryTexts(member.toArray()));
                result.insert(key, QJsonArray::fromStringList(entries));
            } else {
                const QJsonValue walked = co_await walk(member, op);
                result.insert(key, walked);
            }
        }
        co_return result;
    }
    if (value.isArray()) {
        const QJsonArray items = value.toArray();
        QJsonArray result;
        for (const QJsonValue& item : items) {
            const QJsonValue walked = co_await walk(item, op);
            result.append(walked);
        }
        co_return result;
    }
    co_return value;
}

// The entries' replacements, in order; an empty replacement drops its entry. One entry after
// the other: a failure stops the list and leaves the earlier entries' work done.
using EntryOperation = std::function<QCoro::Task<QString>(QString)>;

QCoro::Task<QStringList> replaceEach(QStringList entries, EntryOperation replace)
{
    QStringList result;
    for (const QString& entry : entries) {
        const QString kept = co_await replace(entry);
        if (!kept.isEmpty())
            result.append(kept);
    }
    co_return result;
}

// Visits every photo entry as text until the visitor returns false.
bool visitEntries(const QJsonValue& value, const std::function<bool(const QString&)>& visit)
{
    // Picks the same lists as walk(), so a question about a record covers the entries a transfer
    // would replace. A false from the visitor is passed up through every level and ends the whole
    // visit.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == PhotosKey && it.value().isArray()) {
                for (const QJsonValue& entry : it.value().toArray()) {
                    if (!visit(entryText(entry)))
                        return false;
                }
            } else if (!visitEntries(it.value(), visit)) {
                return false;
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (!visitEntries(item, visit))
                return false;
        }
    }
    return true;
}

// Cut to the same length as in fileContentHash(); the two results are compared with each other by
// way of the object name.
QString contentHash(const QByteArray& bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(HashLength));
}

// The content hash an object file name carries ("name_<hash>.ext"), or empty.
QString hashInName(const QString& name)
{
    // "door_0123456789ab.jpg" and "door_0123456789ab" both give "0123456789ab". Upper-case digits
    // do not match, which fits toHex(), whose output is lower case. The hash must stand directly
    // before the last extension or the end.
    static const QRegularExpression pattern(QStringLiteral("_([0-9a-f]{12})(\\.[^.]*)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Returned by reference, so that what one call learns or forgets holds for later calls in the same
// application context.
QHash<QString, MediaHashCache::Entry>& knownHashes()
{
    return AppContext::current().state<MediaHashCache>().entries;
}

// The content hash of a file, remembered while its size and time stamp stay the same, so that
// unchanged cached photos are read once per process, not at every list read.
QString fileContentHash(const QString& path)
{
    QHash<QString, MediaHashCache::Entry>& known = knownHashes();
    const QFileInfo info(path);
    const auto it = known.constFind(info.absoluteFilePath());
    // Size and time stamp must both agree; a change in either has the file read again.
    if (it != known.constEnd() && it->size == info.size() && it->modified == info.lastModified())
        return it->hash;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes from the open file piece by piece, so a large attachment need not be held in memory.
    // A failed read gives an empty hash and is not remembered, so the next call tries again.
    if (!hash.addData(&file))
        return {};
    const QString result = QString::fromLatin1(hash.result().toHex().left(HashLength));
    known.insert(info.absoluteFilePath(), {info.size(), info.lastModified(), result});
    return result;
}

// The size is compared first, which settles most differences without reading the file. A missing
// or unreadable file counts as different, so the caller goes on to write it.
bool sameFileContent(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Forgotten before the write: new content of the same size within one tick of the file time
    // would otherwise still pass for the old. After a failed write the file is simply hashed anew.
    knownHashes().remove(QFileInfo(path).absoluteFilePath());
    if (!DurableFile::write(path, bytes))
        throw AppError::generic(QStringLiteral("Could not write %1.").arg(path));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::generic(QStringLiteral("Could not read %1.").arg(path));
    return file.readAll();
}

// One direction of the photo transfer, for one entry or for one list of a record.
using EntryStep = QCoro::Task<QString> (*)(QString module, QString organizationId, QString entry,
                                           QString recordId);
using ListStep = QCoro::Task<QStringList> (*)(QString module, QString organizationId, QStringList entries,
                                              QString recordId);

// Binds the module, organization and record to an entry step, leaving the one-argument operation
// that replaceEach() expects. The operation is a local of this coroutine and so lives until the
// whole list is done.
QCoro::Task<QStringList> replaceEachWith(EntryStep step, QString module, QString organizationId,
                                         QStringList entries, QString recordId)
{
    // Named, not a temporary of the awaiting expression (see walk()).
    const EntryOperation each = [=](QString entry) {
        return step(module, organizationId, std::move(entry), recordId);
    };
    const QStringList result = co_await replaceEach(std::move(entries), each);
    co_return result;
}

// The same binding for whole lists: walk() supplies the entries of each photo list, and the record
// id given here applies to every list found, however deep it lies.
QCoro::Task<QJsonValue> walkWith(ListStep step, QString module, QString organizationId, QString recordId,
                                 QJsonValue record)
{
    const ListOperation each = [=](QStringList entries) {
        return step(module, organizationId, std::move(entries), recordId);
    };
    const QJsonValue result = co_await walk(record, each);
    co_return result;
}

} // namespace

bool OrganizationMediaStorage::isCloudReference(const QString& text)
{
    return text.startsWith(ReferencePrefix);
}

QString OrganizationMediaStorage::referenceForObjectPath(const QString& objectPath)
{
    return ReferencePrefix + objectPath;
}

std::optional<QString> OrganizationMediaStorage::objectPathFromReference(const QString& text)
{
    if (!isCloudReference(text))
        return std::nullopt;
    const QString path = text.mid(ReferencePrefix.size());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool OrganizationMediaStorage::belongsToOrganization(const QString& objectPath, const QString& organizationId)
{
    // The slash belongs to the comparison: without it organization "org1" would also own
    // "org10/incidents/7/a.jpg". An empty id is refused because any path with a leading slash
    // would match it.
    if (organizationId.isEmpty() || !objectPath.startsWith(organizationId + QLatin1Char('/')))
        return false;
    const QStringList segments = objectPath.split(QLatin1Char('/'));
    // A path such as "org1/../org2/a.jpg" has the right beginning but leads elsewhere, so the
    // segments are looked at as well.
    return std::none_of(segments.begin(), segments.end(), isDotSegment);
}

// Replaces character by character, so "Küche 1.jpg" becomes "K_che_1.jpg" and the length stays the
// same. Slashes and backslashes are replaced too, so the result is a single segment. Dots are
// kept, however, and ".." comes through unchanged; callers that build paths must still ask
// isUsableSegment().
QString OrganizationMediaStorage::safeSegment(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                             u == '_' || u == '.' || u == '-';
        if (!allowed)
            c = QLatin1Char('_');
    }
    return out;
}

// Goes by the name alone and does not look into the file. uploadEntry() takes the empty result as
// a refusal.
QString OrganizationMediaStorage::contentType(const QString& localPath)
{
    const QString lower = localPath.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".pdf")))
        return QStringLiteral("application/pdf");
    return {};
}

Qt::CaseSensitivity OrganizationMediaStorage::pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

QString OrganizationMediaStorage::fileName(const QString& path)
{
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash this is the whole text; after a trailing slash it is empty.
    return normalized.section(QLatin1Char('/'), -1);
}

// With content hash 0123456789ab, "door.jpg" becomes "door_0123456789ab.jpg" and "door" becomes
// "door_0123456789ab". A cached copy that was edited no longer matches the hash in its name, so it
// gets the new one appended and becomes an object of its own.
QString OrganizationMediaStorage::objectFileName(const QString& localPath, const QByteArray& bytes)
{
    const QString name = safeSegment(fileName(localPath));
    const QString hash = contentHash(bytes);
    if (hashInName(name) == hash)
        return name; // a cached copy of an object goes back under its own name
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + QLatin1Char('_') + hash;
    return name.left(dot) + QLatin1Char('_') + hash + name.mid(dot);
}

std::optional<QString> OrganizationMediaStorage::objectPath(const QString& organizationId,
                                                            const QString& module, const QString& recordId,
                                                            const QString& objectFileName)
{
    // Sanitising a name from objectFileName() again changes nothing. An organization id should
    // consist of allowed characters only: belongsToOrganization() compares with the id as given,
    // not with its sanitised form.
    const QStringList segments{safeSegment(organizationId), safeSegment(module), safeSegment(recordId),
                               safeSegment(objectFileName)};
    if (!std::all_of(segments.begin(), segments.end(), isUsableSegment))
        return std::nullopt;
    return segments.join(QLatin1Char('/'));
}

std::optional<QString> OrganizationMediaStorage::cacheFolder(const QString& module,
                                                             const QString& organizationId,
                                                             const QString& recordId)
{
    // Uses the same first three segments as objectPath(), so the cache mirrors the layout of the
    // bucket and records do not share a folder unless their sanitised ids are equal.
    const QStringList segments{safeSegment(organizationId), safeSegment(module), safeSegment(recordId)};
    if (!std::all_of(segments.begin(), segments.end(), isUsableSegment))
        return std::nullopt;
    QDir dir(Environment::current().documentsDir());
    return dir.filePath(QStringLiteral("Korvalinde/cloud_media/") + segments.join(QLatin1Char('/')));
}

// Has to include the root that cacheFolder() builds on. Otherwise downloadEntry() would drop the
// paths of earlier downloads when a record comes through again.
QStringList OrganizationMediaStorage::applicationMediaFolders()
{
    const QDir documents(Environment::current().documentsDir());
    return {
        documents.filePath(QStringLiteral("Vantorel/inspections")),
        documents.filePath(QStringLiteral("Vantorel/property_inspections")),
        documents.filePath(QStringLiteral("Vantorel/inventory")),
        documents.filePath(QStringLiteral("Korvalinde/incidents")),
        documents.filePath(QStringLiteral("Korvalinde/cloud_media")),
    };
}

bool OrganizationMediaStorage::isApplicationMediaFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // Links and ".." are resolved on both sides before comparing, so a path that only looks as if
    // it lay in a folder does not count.
    const QString file = info.canonicalFilePath();
    const QStringList folders = applicationMediaFolders();
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist has an empty canonical path, and "/" alone would match
        // every absolute path on Unix. The added slash keeps a sibling such as "inventory_old"
        // from passing as "inventory".
        return !canonical.isEmpty() && file.startsWith(canonical + QLatin1Char('/'), pathCase());
    });
}

bool OrganizationMediaStorage::hasLocalPhotos(const QJsonValue& record)
{
    bool found = false;
    visitEntries(record, [&](const QString& entry) {
        // The visit ends at the first local file, so the value left in the variable is that
        // entry's answer.
        found = !entry.isEmpty() && !isCloudReference(entry) && QFileInfo(entry).isFile();
        return !found;
    });
    return found;
}

bool OrganizationMediaStorage::holdsSameFile(const QStringList& entries, const QString& entry)
{
    // Equal text is enough, which also covers references and paths whose file is gone.
    if (entries.contains(entry))
        return true;
    if (entry.isEmpty() || isCloudReference(entry) || !QFileInfo(entry).isFile())
        return false;
    QString hash; // read only when some entry carries a hash to compare with
    for (const QString& held : entries) {
        const std::optional<QString> objectPath = objectPathFromReference(held);
        // Only the hash in the held name counts, not the rest of the name. A local "door.jpg" with
        // content hash 0123456789ab is held when the list has a reference or path ending in
        // "front_0123456789ab.jpg".
        const QString named = hashInName(fileName(objectPath ? *objectPath : held));
        if (named.isEmpty())
            continue;
        if (hash.isEmpty())
            hash = fileContentHash(entry);
        // An unreadable file has an empty hash, which equals no name's hash here, so it is
        // reported as not held.
        if (hash == named)
            return true;
    }
    return false;
}

QStringList OrganizationMediaStorage::cloudPhotoReferences(const QJsonValue& record)
{
    QStringList references;
    QSet<QString> seen;
    // The set answers whether a reference was met before, while the list keeps the order.
    visitEntries(record, [&](const QString& entry) {
        if (isCloudReference(entry) && !seen.contains(entry)) {
            seen.insert(entry);
            references.append(entry);
        }
        return true;
    });
    return references;
}

// The result may be shorter than the input, because blank entries and missing files are dropped;
// positions in the two lists do not correspond.
QCoro::Task<QStringList> OrganizationMediaStorage::uploadPhotoList(QString module, QString organizationId,
                                                                   QStringList entries, QString recordId)
{
    return replaceEachWith(&OrganizationMediaStorage::uploadEntry, std::move(module),
                           std::move(organizationId), std::move(entries), std::move(recordId));
}

// The entry's replacement in an upload, or empty to drop it.
QCoro::Task<QString> OrganizationMediaStorage::uploadEntry(QString module, QString organizationId,
                                                           QString entry, QString recordId)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        co_return QString();
    // A reference is kept without asking the storage whether its object exists. One that belongs
    // elsewhere stops the whole list instead of being dropped silently.
    if (isCloudReference(trimmed)) {
        const std::optional<QString> path = objectPathFromReference(trimmed);
        if (!path || !belongsToOrganization(*path, organizationId))
            throw AppError::format(QStringLiteral("A photo belongs to a different organization."));
        co_return trimmed;
    }
    // The entry disappears from the result without an error. CloudPhotoRows::sync() therefore
    // looks for missing files before it uploads, so as not to take them for removed photos.
    if (!QFileInfo(trimmed).isFile())
        co_return QString();
    const QString type = contentType(trimmed);
    if (type.isEmpty())
        throw AppError::format(QStringLiteral("Cloud attachments must be JPG, PNG, WebP, or PDF."));
    // Asked for only when there is a file to send, so a list of references alone passes without a
    // connection.
    BackendClient* client =
        &CloudTenancy::clientOr(AppError::state(QStringLiteral("Cloud storage is not connected.")));
    // Read once and used for both the name and the upload, so the hash in the name describes
    // exactly the bytes sent.
    const QByteArray bytes = readFile(trimmed);
    const std::optional<QString> path =
        objectPath(organizationId, module, recordId, objectFileName(trimmed, bytes));
    if (!path)
        throw AppError::state(QStringLiteral("Invalid cloud storage path."));
    co_await client->storage().from(Bucket).upload(*path, bytes, type, QStringLiteral("3600"), true);
    co_return referenceForObjectPath(*path);
}

// A failure in any list passes up through walk(), so the caller gets either the whole converted
// record or an exception, not a record with some lists replaced.
QCoro::Task<QJsonValue> OrganizationMediaStorage::uploadPhotoFields(QString module, QString organizationId,
                                                                    QString recordId, QJsonValue record)
{
    return walkWith(&OrganizationMediaStorage::uploadPhotoList, std::move(module), std::move(organizationId),
                    std::move(recordId), std::move(record));
}

QCoro::Task<QStringList> OrganizationMediaStorage::downloadPhotoList(QString module, QString organizationId,
                                                                     QStringList entries, QString recordId)
{
    return replaceEachWith(&OrganizationMediaStorage::downloadEntry, std::move(module),
                           std::move(organizationId), std::move(entries), std::move(recordId));
}

// The entry's replacement in a download, or empty to drop it.
QCoro::Task<QString> OrganizationMediaStorage::downloadEntry(QString module, QString organizationId,
                                                             QString entry, QString recordId)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        co_return QString();
    if (!isCloudReference(trimmed)) {
        // A cloud row must not lead a later upload to a file outside the application's folders.
        co_return isApplicationMediaFile(trimmed) ? trimmed : QString();
    }
    const QString kept = co_await downloadReference(module, organizationId, trimmed, recordId);
    co_return kept;
}

// The local copy of a reference, the reference itself when no copy can be made, or empty
// to drop it.
QCoro::Task<QString> OrganizationMediaStorage::downloadReference(QString module, QString organizationId,
                                                                 QString reference, QString recordId)
{
    const std::optional<QString> path = objectPathFromReference(reference);
    BackendClient* client = SaasRuntime::client();
    // A reference to another organization's object is dropped here, unlike in an upload, where it
    // throws; one bad entry must not keep the rest of a record from loading.
    if (!path || !belongsToOrganization(*path, organizationId) || !client)
        co_return QString();
    const std::optional<QString> folder = cacheFolder(module, organizationId, recordId);
    // The name comes from cloud data, so it is sanitised before it becomes part of a local path.
    const QString name = safeSegment(path->section(QLatin1Char('/'), -1));
    // Without a usable place for the copy the reference stays, so the photo remains in the list.
    if (!folder || !isUsableSegment(name))
        co_return reference;
    const QString target = QDir::toNativeSeparators(QDir(*folder).filePath(name));
    const QString hash = hashInName(name);
    // Saves the request for photos already here. A name without a hash proves nothing about the
    // content, so such an object is downloaded each time.
    if (!hash.isEmpty() && QFileInfo(target).isFile() && fileContentHash(target) == hash)
        co_return target; // the cached copy is this object: its content matches the name
    try {
        const QByteArray bytes = co_await client->storage().from(Bucket).download(*path);
        // Made only once the bytes have arrived, so a failed download leaves no empty folder
        // behind.
        if (!DurableFile::makeFolder(*folder))
            throw AppError::generic(QStringLiteral("Could not create %1.").arg(*folder));
        // Leaving an identical file untouched keeps its time stamp, and with it the remembered
        // hash.
        if (!sameFileContent(target, bytes))
            writeFile(target, bytes);
        co_return target;
    } catch (const std::exception&) {
        // Covers failed downloads and failed writes alike. An empty result would drop the photo
        // from the list, and a later CloudPhotoRows::sync() with that list would remove its row
        // and object.
        co_return QFileInfo(target).isFile() ? target : reference;
    }
}

QCoro::Task<QJsonValue> OrganizationMediaStorage::downloadPhotoFields(QString module, QString organizationId,
                                                                      QString recordId, QJsonValue record)
{
    return walkWith(&OrganizationMediaStorage::downloadPhotoList, std::move(module),
                    std::move(organizationId), std::move(recordId), std::move(record));
}

QCoro::Task<void> OrganizationMediaStorage::removeObjectPaths(QStringList referencesOrPaths,
                                                              QString organizationId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return;
    QStringList paths;
    for (const QString& entry : referencesOrPaths) {
        // An entry without the reference prefix is taken to be an object path already, which is
        // the form CloudPhotoRows::sync() passes.
        const std::optional<QString> path =
            isCloudReference(entry) ? objectPathFromReference(entry) : std::optional<QString>(entry);
        // Entries that fail the ownership test, empty ones among them, are skipped without an
        // error, and a path given both as reference and as plain path is sent once.
        if (path && belongsToOrganization(*path, organizationId) && !paths.contains(*path))
            paths.append(*path);
    }
    if (!paths.isEmpty())
        co_await client->storage().from(Bucket).remove(paths);
}
