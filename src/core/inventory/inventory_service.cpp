/*
 * Keeps the inventory as a local JSON list mirrored to the cloud, and puts the photo files that
 * items name into per-item folders. Stored bytes are decoded into records that pair an item with a
 * raw fallback for elements that would not parse; the store engine works on those records and
 * calls back through the hooks for decoding, encoding, ordering, cloud traffic and merging. The
 * public list calls unwrap its records to plain items and turn its outcomes into a bool. The photo
 * calls do not touch the list: they write a file and return its path, which the caller puts into
 * an item and then saves. Both derive folder and file names through the same helpers, so imported
 * and downloaded pictures follow the same naming and PNG rules.
 */
#include "core/inventory/inventory_service.h"

#include "core/inventory/barcode_product_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inventory/barcode_product_service.h"
#include "core/network/timed_get.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/store/json_text.h"
#include "core/store/local_first_store.h"
#include "core/store/local_media_uploads.h"
#include "core/store/record_id.h"
#include "core/store/stored_records.h"
#include "core/work_orders/work_order.h"
#include "platform/environment.h"
#include "platform/files/durable_file.h"
#include "platform/prefs/preferences_store.h"
#include "platform/run_on_worker.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcInventory, "korvalinde.inventory")

// One element of the stored list: an item, or an element this program cannot read, kept as it
// was stored so that writing the list never drops it.
struct StoredInventoryItem {
    // When `unreadable` is set, only updatedAt is filled in here, and that only for ordering; the
    // other fields are defaults and must not be shown or uploaded.
    InventoryItem item;
    // The raw object as stored. Its presence is the test, throughout this code, for whether `item`
    // may be used.
    std::optional<QJsonObject> unreadable;
    QString id; // the item's, or the element's own "id" text, else one made of its content

    static StoredInventoryItem of(InventoryItem item)
    {
        StoredInventoryItem stored;
        // The id is copied out before the item is moved from on the next line; in the other order
        // it could be read from an emptied item.
        stored.id = item.id;
        stored.item = std::move(item);
        return stored;
    }

    void appendJson(QString& out) const
    {
        // An id made from the content is not written into the object. It need not be: the next
        // decode computes the same one from the same object.
        if (unreadable)
            out.append(QString::fromUtf8(QJsonDocument(*unreadable).toJson(QJsonDocument::Compact)));
        else
            item.appendJson(out);
    }
};

namespace {

const QString InventoryListUnwritable = QStringLiteral("The inventory could not be saved on this computer.");
const QString InventoryUnreadableItem =
    QStringLiteral("This inventory item was stored by another version and cannot be read here.");

// The unreadable elements already logged in this home, so that each is logged once.
struct LoggedInventoryElements : QObject {
    QSet<QString> ids;
};

bool isDotInventorySegment(const QString& segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
}

QList<StoredInventoryItem> decodeInventory(const QByteArray& stored)
{
    QList<StoredInventoryItem> items;
    // Blank input, text that does not parse and JSON that is not an array all give an empty list
    // instead of an error.
    if (stored.trimmed().isEmpty())
        return items;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return items;
    const QJsonArray list = document.array();
    items.reserve(list.size());
    for (const QJsonValue& value : list) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        // The try block encloses a single element, so one that fails to parse costs only itself
        // and the rest of the list still loads.
        try {
            items.append(StoredInventoryItem::of(InventoryItem::fromJson(object)));
        } catch (const AppError& failure) {
            StoredInventoryItem kept;
            kept.unreadable = object;
            kept.id = jsonTextOr(object, QLatin1String("id"));
            // Without a stored id the element is named by its content: the first 16 hex digits (8
            // bytes) of the SHA-256 of its compact JSON, after "unreadable-". The same content
            // gives the same id at each read, which the log-once check below depends on; two
            // identical elements without an id share one.
            if (kept.id.isEmpty()) {
                const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
                kept.id = QStringLiteral("unreadable-") +
                          QString::fromLatin1(
                              QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16));
            }
            // The time is read even though the item could not be, so that the element takes part
            // in the sort below.
            const QDateTime updated = WorkOrder::parseIso(jsonTextOr(object, QLatin1String("updatedAt")));
            kept.item.updatedAt = updated;
            // The list is decoded again and again, so the ids already reported are held on the
            // application context and not in a local variable.
            QSet<QString>& logged = AppContext::current().attached<LoggedInventoryElements>().ids;
            if (!logged.contains(kept.id)) {
                logged.insert(kept.id);
                qCWarning(lcInventory).noquote()
                    << QStringLiteral("Skipped stored inventory item %1: %2").arg(kept.id, failure.message());
            }
            items.append(std::move(kept));
        }
    }
    // Newest first. The sort is stable, so items with equal times keep their stored order and do
    // not swap places between reads.
    std::stable_sort(items.begin(), items.end(),
                     [](const StoredInventoryItem& a, const StoredInventoryItem& b) {
                         return a.item.updatedAt > b.item.updatedAt;
                     });
    return items;
}

// Unwraps records for callers outside the store, leaving out the unreadable ones and keeping the
// order. The result may therefore be shorter than the stored list and must not be written back in
// its place.
QList<InventoryItem> readableItems(const QList<StoredInventoryItem>& stored)
{
    QList<InventoryItem> items;
    items.reserve(stored.size());
    for (const StoredInventoryItem& s : stored) {
        if (!s.unreadable)
            items.append(s.item);
    }
    return items;
}

// A picture the cloud storage does not take, as PNG bytes; none when it is no picture Qt reads.
std::optional<QByteArray> inventoryPngOf(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // The format is named outright because a memory buffer has no file name for Qt to infer it
    // from. A failed encode gives no value, so half-written bytes are not handed on.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// Takes the extension with its dot. The storage's own content type lookup decides, an empty answer
// meaning refusal, so there is no second list of kinds here to keep in step.
bool storageTakes(const QString& extension)
{
    return !OrganizationMediaStorage::contentType(extension).isEmpty();
}

// A free name in the folder: the prefix, a fresh time stamp and the extension.
QString freshInventoryFile(const QString& folder, const QString& prefix, const QString& extension)
{
    QString target;
    do {
        // The stamp is drawn anew in each round, so a name already in use leads to another try and
        // the existing photo is not overwritten.
        target = QDir(folder).filePath(prefix + QString::number(nextRecordMicros()) + extension);
    } while (QFileInfo::exists(target));
    return target;
}

} // namespace

// The inventory's side of the local-first engine: the stored list, the cloud through the
// repository, and the one-time re-upload of items that still name local photo files.
class InventoryService::Hooks : public RecordStoreHooks<StoredInventoryItem> {
public:
    explicit Hooks(SupabaseInventoryRepository repository) : m_repository(repository) {}

    QList<StoredInventoryItem> decode(const QByteArray& stored) const override
    {
        return decodeInventory(stored);
    }
    QString encode(const QList<StoredInventoryItem>& items) const override
    {
        return encodeStoredRecords(
            items, [](const StoredInventoryItem& s) { return qsizetype(400) + s.item.photos.size() * 120; });
    }
    QString listUnwritable() const override { return InventoryListUnwritable; }
    bool newer(const StoredInventoryItem& a, const StoredInventoryItem& b) const override
    {
        // The same order as the sort in decodeInventory; the two must change together. With equal
        // times neither record is newer.
        return a.item.updatedAt > b.item.updatedAt;
    }
    // Unreadable elements can't be sent to the cloud, so this computer may hold the only copy;
    // answering true marks them as records to keep here.
    bool keepsLocally(const StoredInventoryItem& s) const override { return s.unreadable.has_value(); }

    QCoro::Task<QList<StoredInventoryItem>> cloudList(QString organization) override
    {
        const QList<InventoryItem> items = co_await m_repository.list(organization);
        QList<StoredInventoryItem> stored;
        stored.reserve(items.size());
        // Rows from the repository are already parsed items, so the records made here never carry
        // an unreadable part.
        for (const InventoryItem& item : items)
            stored.append(StoredInventoryItem::of(item));
        co_return stored;
    }
    QCoro::Task<void> cloudWrite(StoredInventoryItem stored, QString organization) override
    {
        // Such a record holds little more than default fields in its item; writing it would put an
        // empty item in the cloud.
        if (stored.unreadable)
            throw AppError::format(InventoryUnreadableItem);
        co_await m_repository.write(std::move(stored.item), organization);
    }
    QCoro::Task<void> cloudRemove(QString id, QString organization) override
    {
        co_await m_repository.remove(std::move(id), organization);
    }

    // The cloud keeps the photos it has; the local entries it lacks (files not yet uploaded) stay
    // after them. An original whose upload the cloud holds (as a reference or its cached copy) is
    // that photo, not another one.
    void keepLocalFields(StoredInventoryItem& row, const StoredInventoryItem& local) const override
    {
        if (local.unreadable)
            return;
        // Cloud photos keep their places and missing local ones are added at the end: a row with
        // [A] and a local item with [A, B] gives [A, B]. Each test runs against the list as it
        // grows, so an entry named twice locally is added once.
        for (const QString& photo : local.item.photos) {
            if (!OrganizationMediaStorage::holdsSameFile(row.item.photos, photo))
                row.item.photos.append(photo);
        }
    }

    // Items saved before photos went to the cloud still name local files: each goes up once more,
    // with its photos, until one pass has no failure a retry may cure.
    QCoro::Task<void> extraUploads(StoreOperation& op, const QList<StoredInventoryItem>& local,
                                   QSet<QString>& uploaded) override
    {
        return uploadRecordsNamingLocalPhotos(
            op, local, uploaded, LocalMediaSeededSuffix,
            [](const StoredInventoryItem& stored) { return stored.id; },
            [](const StoredInventoryItem& stored, const QString&) {
                // Unreadable records must be ruled out here, because the write below goes straight
                // to the repository and bypasses the check in cloudWrite.
                return !stored.unreadable &&
                       OrganizationMediaStorage::hasLocalPhotos(QJsonValue(stored.item.toJson()));
            },
            [this](const StoredInventoryItem& stored, const QString& org) {
                return m_repository.write(stored.item, org);
            });
    }

private:
    SupabaseInventoryRepository m_repository;
};

// The members are initialised in the order the class declares them, not the order written here.
// m_hooks has to stay declared before m_store, whose construction dereferences it.
InventoryService::InventoryService(SupabaseInventoryRepository repository)
    : m_hooks(std::make_shared<Hooks>(repository)),
      m_store(std::make_shared<LocalFirstStore<StoredInventoryItem>>(
          StoreKeys{.base = BaseKey,
                    .seeded = CloudSeededSuffix,
                    .writes = PendingWritesSuffix,
                    .deletes = PendingDeletesSuffix,
                    .parked = ParkedSuffix},
          StoreSentences{.queueUnwritable = QStringLiteral("Could not store the inventory sync queue."),
                         .parkedUnwritable = QStringLiteral(
                             "The inventory items the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
}

InventoryService::~InventoryService() = default;

InventoryService& InventoryService::instance()
{
    return AppContext::current().attached<InventoryService>();
}

// ---- the list --------------------------------------------------------------------------------

QCoro::Task<QList<InventoryItem>> InventoryService::all()
{
    const LocalFirstStore<StoredInventoryItem>::Listing listed = co_await m_store->listing();
    co_return readableItems(listed.records);
}

QCoro::Task<InventoryService::Listing> InventoryService::listing()
{
    LocalFirstStore<StoredInventoryItem>::Listing listed = co_await m_store->listing();
    co_return Listing{.items = readableItems(listed.records), .parked = std::move(listed.parked)};
}

QCoro::Task<bool> InventoryService::save(InventoryItem item)
{
    const CloudOutcome outcome = co_await m_store->save(StoredInventoryItem::of(std::move(item)));
    // Shared and LocalOnly count as success, since nothing remains to be sent; a queued or parked
    // item gives false although it is stored here.
    co_return outcome == CloudOutcome::Shared || outcome == CloudOutcome::LocalOnly;
}

QCoro::Task<bool> InventoryService::remove(QString itemId)
{
    // The lookup and the removal share one operation. With two, another change could run in
    // between and the photo list could be out of date.
    StoreOperation op = co_await m_store->begin();
    // The item alone is looked up, not the whole list read: its photos go with it.
    const std::optional<StoredInventoryItem> before = co_await m_store->findLocal(op, itemId);
    // An unknown id or an unreadable element gives an empty list, so no files are deleted for it.
    // The paths are taken now because the record is gone after removeIn.
    const QStringList photos = before ? before->item.photos : QStringList();
    CloudOutcome outcome = co_await m_store->removeIn(op, itemId);
    // The cloud is in use but no organization is known: the id is taken out of the deletion queue,
    // and the call reports success.
    if (op.cloud() && !op.hasOrganization()) {
        // No organization to remove it from: nothing is owed to any.
        op.deletes().remove(itemId);
        outcome = CloudOutcome::Shared;
    }
    // Only the application's own copies: a stored entry must not lead to removing any other file.
    for (const QString& photo : std::as_const(photos)) {
        // Cloud references are no local paths, and a local path may point at a user's own picture,
        // so both tests must pass before deleting. The result is ignored: a file already missing
        // does not change the answer.
        if (!OrganizationMediaStorage::isCloudReference(photo) &&
            OrganizationMediaStorage::isApplicationMediaFile(photo))
            QFile::remove(photo);
    }
    co_return outcome != CloudOutcome::Queued&& outcome != CloudOutcome::Parked;
}

// ---- photos ----------------------------------------------------------------------------------

QString InventoryService::photoRoot()
{
    // The cleaned path uses forward slashes and has no trailing one; the prefix test in
    // photoFolder relies on both.
    return QDir::cleanPath(
        QDir(Environment::current().documentsDir()).filePath(QStringLiteral("Vantorel/inventory")));
}

std::optional<QString> InventoryService::photoFolder(const QString& itemId)
{
    const QString segment = OrganizationMediaStorage::safeSegment(itemId);
    // An empty or "." segment would resolve to the root itself and ".." to its parent, so these
    // are refused before a path is built.
    if (isDotInventorySegment(segment))
        return std::nullopt;
    const QString root = photoRoot();
    const QString folder = QDir::cleanPath(QDir(root).filePath(segment));
    // Checks the resolved path as well: it must lie under the root and exactly one level down.
    // What follows the root may be "a", but "a/b" is refused. The slash added to the root keeps a
    // sibling such as "inventory2" from passing as a match.
    if (!folder.startsWith(root + QLatin1Char('/')) || folder.mid(root.size() + 1).contains(QLatin1Char('/')))
        return std::nullopt;
    return folder;
}

// The parameters are taken by value because the coroutine can suspend while a worker writes;
// references could outlive the caller's strings.
QCoro::Task<QString> InventoryService::copyPhoto(QString itemId, QString sourcePath)
{
    // A path that is no existing file, such as a cloud reference, comes back unchanged, so a
    // caller can pass an item's entries through without sorting them first.
    if (!QFileInfo(sourcePath).isFile())
        co_return sourcePath;
    // With no documents folder the photo root would become a relative path and the copy would land
    // under the working directory.
    if (Environment::current().documentsDir().isEmpty())
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    const std::optional<QString> folder = photoFolder(itemId);
    if (!folder)
        throw AppError::state(QStringLiteral("The inventory photo folder is not valid."));
    if (!DurableFile::makeFolder(*folder))
        throw AppError::generic(
            QStringLiteral("Could not create %1.").arg(QDir::toNativeSeparators(*folder)));
    const QString extension = InspectionDatabaseService::photoExtension(sourcePath);
    // If Qt can't decode the picture, control falls through to the plain copy below and the file
    // keeps its bytes and extension. An image with several frames keeps only the first as PNG.
    if (!storageTakes(extension)) {
        // Stored as PNG, so that the item can reach the cloud.
        if (const std::optional<QByteArray> png = inventoryPngOf(QImage(sourcePath))) {
            const QString target =
                freshInventoryFile(*folder, QStringLiteral("photo_"), QStringLiteral(".png"));
            // On the disk, name and all, before the item that names it is saved.
            std::function<bool()> writing = [target, bytes = *png] {
                // The closure owns copies of the path and the bytes, so the worker shares no data
                // with the coroutine.
                return DurableFile::write(target, bytes);
            };
            if (!co_await runOnWorker<bool>(std::move(writing)))
                throw AppError::generic(
                    QStringLiteral("Could not copy the photo to %1.").arg(QDir::toNativeSeparators(target)));
            co_return QDir::toNativeSeparators(target);
        }
    }
    const QString target = freshInventoryFile(*folder, QStringLiteral("photo_"), extension);
    std::function<bool()> copying = [sourcePath, target] { return DurableFile::copy(sourcePath, target); };
    if (!co_await runOnWorker<bool>(std::move(copying)))
        throw AppError::generic(
            QStringLiteral("Could not copy the photo to %1.").arg(QDir::toNativeSeparators(target)));
    co_return QDir::toNativeSeparators(target);
}

// Unlike copyPhoto, which throws, this reports failure by returning nothing, so a missing product
// picture need not stop the caller from saving the item.
QCoro::Task<std::optional<QString>> InventoryService::downloadPhoto(QString itemId, QString url)
{
    // Strict parsing makes a malformed address invalid instead of repairing it into one the caller
    // did not give.
    const QUrl address(url, QUrl::StrictMode);
    if (!isWebAddress(address))
        co_return std::nullopt;
    try {
        QNetworkRequest request(address);
        request.setRawHeader("Accept", "image/*");
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        const TimedGetReply reply =
            co_await timedGet(request, m_downloadTimeout, BarcodeProductService::PictureMaxBytes);
        // Tested before the general failure check so that an oversized picture leaves its own log
        // line; the other unsuccessful replies end silently below.
        if (reply.end == TimedGetReply::End::TooLarge) {
            qCInfo(lcInventory).noquote() << "product picture not fetched: it is larger than"
                                          << BarcodeProductService::PictureMaxBytes << "bytes";
            co_return std::nullopt;
        }
        if (!reply.succeeded() || reply.body.isEmpty())
            co_return std::nullopt;
        const QByteArray& body = reply.body;
        const std::optional<QString>& contentType = reply.contentType;
        QString extension = imageExtension(contentType, address.path());
        QByteArray bytes = body;
        // Bytes and extension change together, so the file name matches its content. If the decode
        // fails, both stay as received.
        if (!storageTakes(extension)) {
            if (const std::optional<QByteArray> png = inventoryPngOf(QImage::fromData(body))) {
                bytes = *png;
                extension = QStringLiteral(".png");
            }
        }
        // The folder is made only once a usable reply is in hand, so a failed download leaves no
        // empty folder behind.
        const std::optional<QString> folder = photoFolder(itemId);
        if (!folder || !DurableFile::makeFolder(*folder))
            co_return std::nullopt;
        const QString target = freshInventoryFile(*folder, QStringLiteral("product_"), extension);
        std::function<bool()> writing = [target, bytes] { return DurableFile::write(target, bytes); };
        if (!co_await runOnWorker<bool>(std::move(writing)))
            co_return std::nullopt;
        co_return QDir::toNativeSeparators(target);
    } catch (const std::exception& failure) {
        qCInfo(lcInventory).noquote() << "product picture not fetched:" << errorText(failure);
    }
    // Reached only after the catch block; each path through the try block returns by itself.
    co_return std::nullopt;
}

QString InventoryService::imageExtension(const std::optional<QString>& contentType, const QString& urlPath)
{
    // Parameters and letter case are dropped before comparing: "Image/PNG; q=1" becomes
    // "image/png" and gives ".png". A missing type becomes empty text, which matches none of the
    // tests.
    const QString type = contentType.value_or(QString()).toLower().section(QLatin1Char(';'), 0, 0).trimmed();
    if (type == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral(".webp");
    if (type == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    if (type == QLatin1String("image/bmp"))
        return QStringLiteral(".bmp");
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg"))
        return QStringLiteral(".jpg");
    // Used when the type is missing or not listed, for instance "application/octet-stream" with
    // the path "/p/Photo.JPEG", which gives ".jpg".
    const QString path = urlPath.toLower();
    for (const char* ending : {".png", ".webp", ".gif", ".bmp", ".jpeg", ".jpg"}) {
        // The ending may stand anywhere in the path, so "/a.webp/400" gives ".webp". If several
        // occur, the order of the list decides, not their position. ".jpeg" is shortened so that
        // JPEG files get one extension.
        if (path.contains(QLatin1String(ending)))
            return QLatin1String(ending) == QLatin1String(".jpeg") ? QStringLiteral(".jpg")
                                                                   : QString::fromLatin1(ending);
    }
    // The result is never empty, so a file name built from it always has an extension.
    return QStringLiteral(".jpg");
}
