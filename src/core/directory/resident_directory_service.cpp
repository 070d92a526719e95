#include "core/directory/resident_directory_service.h"

#include "core/app_error.h"
#include "core/directory/directory_state.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/stored_records.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"
#include "platform/prefs/preferences_store.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <variant>

QList<Resident> ResidentDirectoryService::decode(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return {}; // not JSON, or not a list: an empty directory
    return recordsOf<Resident>(doc.array());
}

QString ResidentDirectoryService::encode(const QList<Resident>& residents)
{
    // Written by hand: the keys keep the record's field order, and a directory of thousands of
    // residents with photos is written several times faster than through QJsonDocument.
    QString out;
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

QCoro::Task<QString> ResidentDirectoryService::storedKey() const
{
    co_return co_await TenantScopedStorage::key(BaseKey);
}

QList<Resident> ResidentDirectoryService::readAt(const QString& key) const
{
    return decode(Environment::current().prefs().stringOr(key));
}

void ResidentDirectoryService::writeAt(const QString& key, const QList<Resident>& residents) const
{
    if (!Environment::current().prefs().setString(key, encode(residents)))
        throw AppError::generic(QStringLiteral("The resident directory could not be saved."));
}

QCoro::Task<QList<Resident>> ResidentDirectoryService::loadSaved()
{
    const QString key = co_await storedKey();
    co_return readAt(key);
}

QCoro::Task<void> ResidentDirectoryService::save(QList<Resident> residents)
{
    auto turn = co_await residentWritesLock().acquire();
    const QString key = co_await storedKey();
    writeAt(key, residents);
}

QCoro::Task<void> ResidentDirectoryService::updateResident(Resident resident)
{
    auto turn = co_await residentWritesLock().acquire();
    const QString key = co_await storedKey();
    QList<Resident> residents = readAt(key);
    const auto found = std::find_if(residents.begin(), residents.end(),
                                    [&](const Resident& r) { return r.id == resident.id; });
    if (found == residents.end())
        throw AppError::generic(QStringLiteral("Resident record was not found."));
    *found = std::move(resident);
    writeAt(key, residents);
}

QCoro::Task<void> ResidentDirectoryService::modify(std::function<QList<Resident>(QList<Resident>)> change)
{
    auto turn = co_await residentWritesLock().acquire();
    const QString key = co_await storedKey();
    writeAt(key, change(readAt(key)));
}

QCoro::Task<bool> ResidentDirectoryService::modifyOf(QString organizationId,
                                                     std::function<QList<Resident>(QList<Resident>)> change)
{
    auto turn = co_await residentWritesLock().acquire();
    if (!TenantScopedStorage::stillWorksIn(organizationId))
        co_return false;
    const QString key = directoryKeyOf(BaseKey, organizationId);
    writeAt(key, change(readAt(key)));
    co_return true;
}

QList<Resident> ResidentDirectoryService::savedOf(const QString& organizationId)
{
    return decode(Environment::current().prefs().stringOr(directoryKeyOf(BaseKey, organizationId)));
}

namespace {

// A workbook file larger than this is not a resident list.
constexpr qint64 MaxWorkbookBytes = 64LL * 1024 * 1024;

using ImportOutcome = std::variant<ResidentImportResult, AppError>;

} // namespace

ResidentImportResult ResidentDirectoryService::importBytes(const QByteArray& bytes)
{
    return ResidentSpreadsheetImport::fromBytes(bytes);
}

QCoro::Task<std::optional<ResidentImportResult>> ResidentDirectoryService::pickAndImportExcel()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Choose the resident spreadsheet");
    request.nameFilters = {QStringLiteral("Excel workbooks (*.xlsx *.xls)")};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    const QByteArray bytes = co_await readFileInBackground(*path, MaxWorkbookBytes);
    if (bytes.isEmpty())
        co_return std::nullopt;

    // Unpacking and parsing a large workbook takes a moment: a worker does it.
    auto promise = std::make_shared<QPromise<ImportOutcome>>();
    QFuture<ImportOutcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes] {
        try {
            promise->addResult(ImportOutcome(importBytes(bytes)));
        } catch (const AppError& error) {
            promise->addResult(ImportOutcome(error));
        } catch (const std::exception& error) {
            promise->addResult(ImportOutcome(AppError::generic(QString::fromUtf8(error.what()))));
        }
        promise->finish();
    });
    co_await future;
    ImportOutcome outcome = future.result();
    if (auto* error = std::get_if<AppError>(&outcome))
        throw *error;
    co_return std::get<ResidentImportResult>(std::move(outcome));
}
