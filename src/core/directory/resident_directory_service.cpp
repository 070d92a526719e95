/*
 * Keeps the resident directory in a local record store that can upload to the cloud. The writing
 * methods begin a store operation and read or write through it; the store is built on Hooks, which
 * supplies the JSON form and does the cloud reads and pushes through the directory repository.
 * Hooks also holds a switch shared between service and push: uploadIn() sets it and
 * cloudWriteMany() reads it to choose which apartments go along. Apart from that, a picked
 * workbook is read and parsed in the background and returned to the caller without being saved.
 */
#include "core/directory/resident_directory_service.h"

#include "core/app_error.h"
#include "core/directory/apartment_order.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/directory/supabase_directory_repository.h"
#include "core/localization/app_strings.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "core/store/store_lock.h"
#include "core/store/stored_records.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"
#include "platform/run_on_worker.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <memory>

SerialWriteLock& residentWritesLock()
{
    return storeLockFor(ResidentDirectoryService::BaseKey);
}

QList<Resident> ResidentDirectoryService::decode(const QString& stored)
{
    return decode(stored.toUtf8());
}

QList<Resident> ResidentDirectoryService::decode(const QByteArray& utf8)
{
    if (utf8.isEmpty())
        return {};
    // The plain reader is tried first, and when it gives nothing the whole text goes through
    // QJsonDocument.
    if (std::optional<QList<Resident>> plain = recordsOfPlainJson<Resident>(utf8))
        return std::move(*plain);
    const QJsonDocument doc = QJsonDocument::fromJson(utf8);
    if (!doc.isArray())
        return {}; // not JSON, or not a list: an empty directory
    return recordsOf<Resident>(doc.array());
}

QString ResidentDirectoryService::encode(const QList<Resident>& residents)
{
    // Written by hand: the keys keep the record's field order, and a directory of thousands of
    // residents with photos is written several times faster than through QJsonDocument.
    QString out;
    // Two for the brackets, then per resident 200 for keys, quotes and short fields plus the three
    // long texts: one resident with a photo of 40000 characters and no other long text reserves
    // 40202. It is an estimate, and a longer text only makes the string grow.
    qsizetype size = 2;
    for (const Resident& r : residents)
        size += 200 + r.photoBase64.size() + r.notes.size() + r.adaEmergency.size();
    out.reserve(size);
    out.append(u'[');
    bool firstResident = true;
    for (const Resident& r : residents) {
        if (!firstResident)
            out.append(u',');
        firstResident = false;
        // Views and pointers, so that no field is copied, a large photo above all; they hold only
        // while r does. The keys must match those Resident::fromJson() reads.
        const std::pair<QStringView, const QString*> fields[] = {
            {u"id", &r.id},
            {u"apartmentNumber", &r.apartmentNumber},
            {u"name", &r.name},
            {u"phone", &r.phone},
            {u"email", &r.email},
            {u"keyTag", &r.keyTag},
            {u"language", &r.language},
            {u"adaEmergency", &r.adaEmergency},
            {u"status", &r.status},
            {u"moveInDate", &r.moveInDate},
            {u"moveOutDate", &r.moveOutDate},
            {u"notes", &r.notes},
            {u"photoBase64", &r.photoBase64},
            {u"photoPath", &r.photoPath},
        };
        out.append(u'{');
        for (const auto& [key, value] : fields) {
            // The first key is known by the address of its literal, not by its text; the others
            // get a comma before them, giving {"id":"7","apartmentNumber":"12" and so on.
            if (key.data() != fields[0].first.data())
                out.append(u',');
            appendJsonString(out, key);
            out.append(u':');
            appendJsonString(out, *value);
        }
        out.append(u'}');
    }
    out.append(u']');
    return out;
}

// The directory's side of the local-first engine: its list as today's JSON text, its cloud
// side through the directory repository. The list keeps its own order (the cloud's, then the
// residents waiting for it), so no record is newer than another.
class ResidentDirectoryService::Hooks : public RecordStoreHooks<Resident> {
public:
    // A null state is allowed: cloudWriteMany() then looks up the shared one at each call.
    explicit Hooks(DirectoryState* state) : m_state(state) {}

    // With every apartment of the local directory, for the next batch of this operation.
    bool allApartments = false;

    QList<Resident> decode(const QByteArray& stored) const override
    {
        // The qualified name matters: a plain decode() would find this method and call itself
        // without end.
        return ResidentDirectoryService::decode(stored);
    }
    QString encode(const QList<Resident>& residents) const override
    {
        return ResidentDirectoryService::encode(residents);
    }
    QString listUnwritable() const override { return Unwritable; }
    bool newer(const Resident&, const Resident&) const override { return false; }
    bool keepsSavedOrder() const override { return true; }
    bool decodesEachObject() const override { return true; }

    // A failed push wrote the building and apartments before it, and the open pages reload on
    // those writes: without a pause each reload would push again.
    int replayPauseMs() const override { return ReplayPauseMs; }

    // The directory reads the cloud through its snapshot: nothing is asked before the queue's
    // replay, and no row is final.
    QCoro::Task<CloudLook> cloudLook(QString) override { co_return CloudLook{}; }

    QCoro::Task<QList<Resident>> cloudList(QString organization) override
    {
        const SupabaseDirectoryRepository cloud = repository(organization);
        // The local list is handed to the snapshot read; its key comes from the organization asked
        // for, not from a new lookup of the active one.
        const QList<Resident> local = co_await readLocal(directoryKeyOf(BaseKey, organization));
        const CloudDirectorySnapshot snapshot = co_await cloud.readSnapshot(local, true);
        co_return snapshot.residents;
    }

    QCoro::Task<void> cloudWrite(Resident resident, QString organization) override
    {
        const QString id = resident.id;
        QList<Resident> one;
        one.append(std::move(resident));
        const CloudWrites done = co_await cloudWriteMany(std::move(one), std::move(organization));
        // A push has three outcomes: refused with a reason, written, or in neither list. The last
        // must throw as well, or the resident would count as uploaded.
        if (done.refused.contains(id))
            throw AppError::format(done.refused.value(id));
        if (!done.written.contains(id))
            throw AppError::state(QStringLiteral("The resident's apartment is not in the cloud building."));
    }

    QCoro::Task<CloudWrites> cloudWriteMany(QList<Resident> residents, QString organization) override
    {
        const SupabaseDirectoryRepository cloud = repository(organization);
        DirectoryState& state = m_state ? *m_state : DirectoryState::shared();
        // The temporary service lives until the awaited load ends, because the await is part of
        // the same full expression.
        const PropertySettings settings = co_await PropertySettingsService(state).load();

        // Apartments: every number of the local directory, or only those of these residents.
        SupabaseDirectoryRepository::LocalApartments local;
        local.residents = co_await readLocal(directoryKeyOf(BaseKey, organization));
        QStringList numbers;
        if (allApartments) {
            for (const Resident& r : std::as_const(local.residents))
                numbers.append(r.apartmentNumber);
            numbers += BuildingService::extraApartmentsOf(organization);
        } else {
            for (const Resident& r : std::as_const(residents))
                numbers.append(r.apartmentNumber);
        }
        // Two residents of 101 and one of 102 give 101, 101, 102, which becomes 101, 102.
        // Duplicates go before the sort, and the stable sort keeps the order of numbers that
        // apartmentLess ranks equal.
        numbers.removeDuplicates();
        std::stable_sort(numbers.begin(), numbers.end(), apartmentLess);
        local.numbers = numbers;
        local.unitTypes = ApartmentTypeService::typesOf(organization);
        local.squareFootages = ApartmentTypeService::squareFootagesOf(organization);

        const SupabaseDirectoryRepository::PushResult pushed =
            co_await cloud.pushResidents(settings, residents, local);
        CloudWrites done;
        for (const Resident& r : pushed.written)
            done.written.append(r.id);
        for (const SupabaseDirectoryRepository::Refusal& refusal : pushed.refused)
            done.refused.insert(refusal.resident.id, refusal.reason);
        co_return done;
    }

private:
    static SupabaseDirectoryRepository repository(const QString& organization)
    {
        BackendClient& client =
            CloudTenancy::clientOr(AppError::state(SupabaseDirectoryRepository::NotConnected));
        return SupabaseDirectoryRepository(client, organization);
    }

    DirectoryState* m_state; // none: the current home's
};

namespace {

StoreKeys residentStoreKeys()
{
    return StoreKeys{.base = ResidentDirectoryService::BaseKey};
}

StoreSentences residentStoreSentences()
{
    return StoreSentences{
        .queueUnwritable = QStringLiteral("The residents waiting for the cloud could not be saved."),
        .parkedUnwritable =
            QStringLiteral("The residents the cloud refused could not be noted on this computer.")};
}

} // namespace

// The store is given *m_hooks, so the hooks must be built first. Members are initialized in the
// order the class declares them, not the order written here, so m_hooks has to stay declared above
// m_store.
ResidentDirectoryService::ResidentDirectoryService(DirectoryState* state)
    : m_hooks(std::make_shared<Hooks>(state)),
      m_store(std::make_shared<Store>(residentStoreKeys(), residentStoreSentences(), *m_hooks))
{
}

ResidentDirectoryService::ResidentDirectoryService() : ResidentDirectoryService(nullptr) {}

ResidentDirectoryService::ResidentDirectoryService(DirectoryState& state) : ResidentDirectoryService(&state)
{
}

StoreBookkeeping ResidentDirectoryService::bookkeeping()
{
    return StoreBookkeeping(residentStoreKeys(), residentStoreSentences());
}

QCoro::Task<ResidentDirectoryService::Store::SharedMany>
ResidentDirectoryService::uploadIn(StoreOperation& op, QList<Resident> residents, bool allApartments)
{
    // The hooks outlive this call, so the switch is put back by a destructor, which runs on return
    // and on an exception alike. Left on, it would make later pushes of a few residents send every
    // apartment.
    struct Restore {
        Hooks& hooks;
        ~Restore() { hooks.allApartments = false; }
    } restore{*m_hooks};
    m_hooks->allApartments = allApartments;
    if (residents.isEmpty() && allApartments && op.hasOrganization()) {
        // No resident to carry them: the apartments go up on their own.
        const QString org = op.organization();
        QList<Resident> none;
        co_await m_hooks->cloudWriteMany(std::move(none), org);
        co_return Store::SharedMany{};
    }
    co_return co_await m_store->upload(op, std::move(residents));
}

QCoro::Task<QList<Resident>> ResidentDirectoryService::loadSaved()
{
    co_return co_await m_store->localNow();
}

QCoro::Task<QList<Resident>> ResidentDirectoryService::loadSavedWith(QList<QLatin1String> members)
{
    co_return co_await m_store->localNowWith(std::move(members));
}

QCoro::Task<RecordCounts<Resident>> ResidentDirectoryService::countSavedWith(QList<QLatin1String> members)
{
    co_return co_await m_store->localCountedWith(std::move(members));
}

QCoro::Task<void> ResidentDirectoryService::save(QList<Resident> residents)
{
    // The operation is a local of the coroutine and so lasts until the write has finished.
    StoreOperation op = co_await m_store->begin();
    co_await m_store->writeLocal(op, std::move(residents));
}

QCoro::Task<void> ResidentDirectoryService::updateResident(Resident resident)
{
    StoreOperation op = co_await m_store->begin();
    // The lookup and the write share one operation. An unknown identifier throws rather than
    // adding a resident, so an edit cannot bring back one that was removed.
    const std::optional<Resident> stored = co_await m_store->findLocal(op, resident.id);
    if (!stored)
        throw AppError::generic(NotFound);
    // In place: its row alone is written.
    co_await m_store->putLocal(op, std::move(resident));
}

QCoro::Task<void> ResidentDirectoryService::modify(std::function<QList<Resident>(QList<Resident>)> change)
{
    StoreOperation op = co_await m_store->begin();
    QList<Resident> residents = co_await m_store->local(op);
    // change() gets the list by value and what it returns replaces the whole directory, so a
    // filter that drops one of five residents saves four. If it throws, nothing is written.
    co_await m_store->writeLocal(op, change(std::move(residents)));
}

namespace {

// A workbook file larger than this is not a resident list.
constexpr qint64 MaxWorkbookBytes = 64LL * 1024 * 1024;

} // namespace

// pickAndImportExcel() runs this on a worker thread, so nothing it reaches may rely on the
// caller's thread.
ResidentImportResult ResidentDirectoryService::importBytes(const QByteArray& bytes)
{
    return ResidentSpreadsheetImport::fromBytes(bytes);
}

QCoro::Task<std::optional<ResidentImportResult>> ResidentDirectoryService::pickAndImportExcel()
{
    OpenFileRequest request;
    const AppStrings strings = stringsOf();
    request.title = strings.residentSheetPickTitle();
    request.nameFilters = {strings.residentSheetPickFilter()};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // A dialog closed without a path and, below, a file that gives no bytes both end as nullopt,
    // not as an exception.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // The limit is 64 * 1024 * 1024 = 67108864 bytes.
    const QByteArray bytes = co_await readFileInBackground(*path, MaxWorkbookBytes);
    if (bytes.isEmpty())
        co_return std::nullopt;

    // Unpacking and parsing a large workbook takes a moment: a worker does it.
    // Named, not a temporary in the co_await expression: g++ 12 destroys those twice.
    std::function<ResidentImportResult()> importing = [bytes] { return importBytes(bytes); };
    // An AppError passes unchanged, its handler standing first so that the general one cannot turn
    // it into a generic error; other standard exceptions become an AppError carrying their text.
    try {
        co_return co_await runOnWorker<ResidentImportResult>(std::move(importing));
    } catch (const AppError&) {
        throw;
    } catch (const std::exception& error) {
        throw AppError::generic(QString::fromUtf8(error.what()));
    }
}
