/*
 * Keeps a list of property inspections in the preferences and mirrors it to the cloud through a
 * local-first store, and copies photo files into a folder per record. The nested Hooks class gives
 * the store its text format, its order and its cloud calls, and sets an unreadable stored text
 * aside before a write replaces it. Reads and saves pass through the store, with saveRecord
 * holding one operation for the save and for the look-up of a refusal. Photo copying is separate
 * from it: copyPhoto returns the path that the caller must then put into the record before saving.
 */
#include "core/inspections/property_inspection_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/inspections/inspection_database_service.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/store/local_media_uploads.h"
#include "core/store/record_id.h"
#include "core/store/stored_records.h"
#include "platform/environment.h"
#include "platform/files/durable_file.h"
#include "platform/prefs/preferences_store.h"
#include "platform/run_on_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

// An empty segment or "." would name the photo root itself and ".." its parent, so records would
// share a folder or leave the root.
bool isDotPropertyPhotoSegment(const QString& segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
}

const QString PropertyListUnwritable =
    QStringLiteral("The property inspections could not be saved on this computer.");

} // namespace

// The common-area inspections' side of the local-first engine: the stored list (an unreadable
// text kept aside before it is replaced; a save keeps the list's order), the cloud through the
// repository, and the one-time re-upload of records that still name local photo files.
class PropertyInspectionService::Hooks : public RecordStoreHooks<PropertyInspectionRecord> {
public:
    explicit Hooks(SupabasePropertyInspectionRepository repository) : m_repository(repository) {}

    QList<PropertyInspectionRecord> decode(const QByteArray& stored) const override
    {
        return PropertyInspectionService::decode(stored);
    }
    QString encode(const QList<PropertyInspectionRecord>& records) const override
    {
        return PropertyInspectionService::encode(records);
    }
    QString listUnwritable() const override { return PropertyListUnwritable; }
    bool newer(const PropertyInspectionRecord& a, const PropertyInspectionRecord& b) const override
    {
        return a.inspectedAt > b.inspectedAt;
    }

    // A list that could not be read is kept aside before it is replaced, never dropped.
    QCoro::Task<void> writeLocal(QString key, QList<PropertyInspectionRecord> records) const override
    {
        PreferencesStore& prefs = Environment::current().prefs();
        // The stored text is decoded only for the flag. An empty text counts as readable, so the
        // first write under a key sets nothing aside.
        const QString previous = prefs.stringOr(key);
        bool readable = true;
        PropertyInspectionService::decode(previous, &readable);
        if (!readable) {
            const QString asideKey = key + UnreadableSuffix;
            QStringList aside = prefs.getStringList(asideKey).value_or(QStringList());
            // The text is added before the list is overwritten, and a failure to store it stops
            // the write. If the write after it fails instead, the next attempt meets the same text
            // again and this check keeps it from being added twice.
            if (!aside.contains(previous)) {
                aside.append(previous);
                if (!prefs.setStringList(asideKey, aside))
                    throw AppError::generic(PropertyListUnwritable);
            }
        }
        co_await RecordStoreHooks::writeLocal(std::move(key), std::move(records));
    }

    // The record replaces one of its id where it stands, else goes to the front; the list is not
    // sorted again (reads sort it).
    bool keepsSavedOrder() const override { return true; }

    QCoro::Task<QList<PropertyInspectionRecord>> cloudList(QString organization) override
    {
        co_return co_await m_repository.list(organization);
    }
    QCoro::Task<void> cloudWrite(PropertyInspectionRecord record, QString organization) override
    {
        co_await m_repository.save(std::move(record), organization);
    }

    // Only the ids: the rows come once, after the uploads, so their photos are fetched once.
    QCoro::Task<CloudLook> cloudLook(QString organization) override
    {
        const QStringList ids = co_await m_repository.ids(organization);
        CloudLook look;
        look.final.reserve(ids.size());
        for (const QString& id : ids)
            look.final.insert(id, false);
        co_return look;
    }

    // Records saved before photos went to the cloud still name local files: each goes up once
    // more, with its photos, until one pass has no failure a retry may cure. One the storage
    // refuses for good is parked with the reason, like a refused save.
    QCoro::Task<void> extraUploads(StoreOperation& op, const QList<PropertyInspectionRecord>& local,
                                   QSet<QString>& uploaded) override
    {
        return uploadRecordsNamingLocalPhotos(
            op, local, uploaded, LocalMediaSeededSuffix,
            [](const PropertyInspectionRecord& record) { return record.id; },
            [](const PropertyInspectionRecord& record, const QString&) {
                // Only the areas are searched; a local path elsewhere in a record does not bring
                // it into the re-upload.
                return OrganizationMediaStorage::hasLocalPhotos(QJsonValue(record.areas));
            },
            [this](const PropertyInspectionRecord& record, const QString& org) {
                return m_repository.save(record, org);
            });
    }

private:
    SupabasePropertyInspectionRepository m_repository;
};

// m_hooks is declared before m_store in the class, so it already exists when the store is given
// *m_hooks. Changing that order in the header would dereference an empty pointer here.
PropertyInspectionService::PropertyInspectionService(SupabasePropertyInspectionRepository repository)
    : m_hooks(std::make_shared<Hooks>(repository)),
      m_store(std::make_shared<LocalFirstStore<PropertyInspectionRecord>>(
          StoreKeys{.base = BaseKey,
                    .seeded = CloudSeededSuffix,
                    .writes = PendingWritesSuffix,
                    .parked = ParkedSuffix},
          StoreSentences{
              .queueUnwritable = QStringLiteral("Could not store the property inspection sync queue."),
              .parkedUnwritable = QStringLiteral(
                  "The property inspections the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
}

PropertyInspectionService::~PropertyInspectionService() = default;

PropertyInspectionService& PropertyInspectionService::instance()
{
    return AppContext::current().attached<PropertyInspectionService>();
}

// ---- local list ------------------------------------------------------------------------------

QList<PropertyInspectionRecord> PropertyInspectionService::decode(const QString& stored, bool* readable)
{
    return decode(stored.toUtf8(), readable);
}

QList<PropertyInspectionRecord> PropertyInspectionService::decode(const QByteArray& utf8, bool* readable)
{
    // Set first so that the return for an empty text already reports readable; only the catch
    // block below turns it to false.
    if (readable)
        *readable = true;
    QList<PropertyInspectionRecord> records;
    if (utf8.isEmpty())
        return records;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            throw AppError::format(QStringLiteral("The stored property inspections are not a list."));
        const QJsonArray items = document.array();
        records.reserve(items.size());
        for (const QJsonValue& item : items) {
            // One bad item makes the whole list unreadable. Skipping it would return a list that
            // looks complete, and the next write would drop the item with no copy set aside.
            if (!item.isObject())
                throw AppError::format(QStringLiteral("A stored property inspection is not an object."));
            records.append(PropertyInspectionRecord::fromJson(item.toObject()));
        }
    } catch (const AppError&) {
        // The throws above and an AppError from fromJson() end here, so callers get an empty list
        // and the flag, not an exception.
        if (readable)
            *readable = false;
        return {};
    }
    // Saving puts a new record at the front whatever its time, so the stored order need not be the
    // date order and each read sorts again.
    sortNewestFirst(records);
    return records;
}

QString PropertyInspectionService::encode(const QList<PropertyInspectionRecord>& records)
{
    return encodeStoredRecords(records);
}

// ---- operations ------------------------------------------------------------------------------

QCoro::Task<QList<PropertyInspectionRecord>> PropertyInspectionService::all()
{
    LocalFirstStore<PropertyInspectionRecord>::Listing listed = co_await m_store->listing();
    co_return listed.records;
}

QCoro::Task<PropertyInspectionService::Listing> PropertyInspectionService::listing()
{
    co_return co_await m_store->listing();
}

QCoro::Task<bool> PropertyInspectionService::save(PropertyInspectionRecord record)
{
    const Saved saved = co_await saveRecord(std::move(record));
    co_return saved.outcome == CloudOutcome::Shared || saved.outcome == CloudOutcome::LocalOnly;
}

QCoro::Task<PropertyInspectionService::Saved>
PropertyInspectionService::saveRecord(PropertyInspectionRecord record)
{
    StoreOperation op = co_await m_store->begin();
    // Copied before the record is moved away, because the refusal is looked up by it afterwards.
    const QString id = record.id;
    Saved saved;
    saved.outcome = co_await m_store->saveIn(op, std::move(record));
    // Read while the operation is still open, so the reason belongs to this save and not to a
    // later one for the same id.
    if (saved.outcome == CloudOutcome::Parked)
        saved.refusal = op.parked().all().value(id);
    co_return saved;
}

// ---- photos ----------------------------------------------------------------------------------

QString PropertyInspectionService::photoRoot()
{
    // With an empty documents folder this would be a relative path, which is why copyPhoto()
    // checks that folder first.
    return QDir::cleanPath(QDir(Environment::current().documentsDir())
                               .filePath(QStringLiteral("Vantorel/property_inspections")));
}

std::optional<QString> PropertyInspectionService::photoFolder(const QString& recordId)
{
    const QString record = OrganizationMediaStorage::safeSegment(recordId);
    if (isDotPropertyPhotoSegment(record))
        return std::nullopt;
    return photoRoot() + QLatin1Char('/') + record;
}

QCoro::Task<QString> PropertyInspectionService::copyPhoto(QString recordId, QString sourcePath)
{
    // Comes before the folder checks, so a path with no file behind it is returned even when no
    // documents folder exists, and no folder is made for it.
    if (!QFileInfo(sourcePath).isFile())
        co_return sourcePath;
    if (Environment::current().documentsDir().isEmpty())
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    const std::optional<QString> folder = photoFolder(recordId);
    if (!folder)
        throw AppError::state(QStringLiteral("The inspection photo folder is not valid."));
    if (!DurableFile::makeFolder(*folder))
        throw AppError::generic(
            QStringLiteral("Could not create %1.").arg(QDir::toNativeSeparators(*folder)));
    // The extension comes from the file's own name: a dot in a folder name is no extension.
    const QString extension = InspectionDatabaseService::photoExtension(sourcePath);
    QString target;
    // Each turn asks for a new number, so a name already taken on the disk is passed over instead
    // of overwritten.
    do {
        target = QDir(*folder).filePath(QStringLiteral("photo_%1%2").arg(nextRecordMicros()).arg(extension));
    } while (QFileInfo::exists(target));
    // On the disk, name and all, before the inspection that names it is saved.
    std::function<bool()> copying = [sourcePath, target] { return DurableFile::copy(sourcePath, target); };
    // The copy runs on a worker with its own copies of both paths. Its failure throws, so the
    // caller never gets the name of a photo that was not stored.
    if (!co_await runOnWorker<bool>(std::move(copying)))
        throw AppError::generic(
            QStringLiteral("Could not copy the photo to %1.").arg(QDir::toNativeSeparators(target)));
    co_return QDir::toNativeSeparators(target);
}
