#include "core/inspections/inspection_database_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "core/store/sql_worker.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcInspections, "korvalinde.inspections")

namespace {

const QStringList Columns{
    QStringLiteral("id"),           QStringLiteral("apartment_number"), QStringLiteral("resident_name"),
    QStringLiteral("inspector"),    QStringLiteral("inspected_at"),     QStringLiteral("total"),
    QStringLiteral("satisfactory"), QStringLiteral("defects"),          QStringLiteral("na"),
    QStringLiteral("payload")};

// --- Worker side: these run on the store's SQL thread only. ---

QSqlDatabase connection(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        throw AppError::state(QStringLiteral("The inspection database is not open."));
    return db;
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(query.lastError().text()));
}

void exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(query.lastError().text()));
}

void openFile(const QString& name, const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw AppError::generic(QStringLiteral("Could not open the inspection database: %1").arg(error));
        }
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            throw AppError::generic(
                QStringLiteral("Inspection database: %1").arg(version.lastError().text()));
        if (version.value(0).toInt() < 1) {
            db.transaction();
            exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS inspections (id TEXT PRIMARY KEY, "
                                    "apartment_number TEXT NOT NULL, resident_name TEXT NOT NULL, "
                                    "inspector TEXT NOT NULL, inspected_at TEXT NOT NULL, "
                                    "total INTEGER NOT NULL, satisfactory INTEGER NOT NULL, "
                                    "defects INTEGER NOT NULL, na INTEGER NOT NULL, payload TEXT NOT NULL)"));
            exec(
                db,
                QStringLiteral(
                    "CREATE INDEX IF NOT EXISTS idx_inspections_apartment ON inspections(apartment_number)"));
            exec(db, QStringLiteral("PRAGMA user_version = 1"));
            db.commit();
        }
    }
}

void closeFile(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QVariantMap rowOf(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return row;
}

QList<QVariantMap> selectAll(const QString& name, const std::optional<QString>& id)
{
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (id) {
        query.prepare(QStringLiteral("SELECT * FROM inspections WHERE id = ? LIMIT 1"));
        query.addBindValue(*id);
    } else {
        query.prepare(QStringLiteral("SELECT * FROM inspections"));
    }
    exec(query);
    QList<QVariantMap> rows;
    while (query.next())
        rows.append(rowOf(query));
    return rows;
}

struct RecordList {
    QList<InspectionRecord> records;
    QList<QPair<QString, QString>> unreadable; // identifier (or row number), reason
};

RecordList selectRecords(const QString& name, const std::optional<QString>& apartmentNumber)
{
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (apartmentNumber) {
        query.prepare(QStringLiteral("SELECT * FROM inspections WHERE apartment_number = ?"));
        query.addBindValue(*apartmentNumber);
    } else {
        query.prepare(QStringLiteral("SELECT * FROM inspections"));
    }
    exec(query);
    RecordList list;
    int index = 0;
    while (query.next()) {
        const QVariantMap row = rowOf(query);
        try {
            list.records.append(InspectionRecord::fromMap(row));
        } catch (const std::exception& error) {
            const QString id = row.value(QStringLiteral("id")).toString();
            list.unreadable.append({id.isEmpty() ? QStringLiteral("#%1").arg(index) : id, errorText(error)});
        }
        ++index;
    }
    // By the instant, not by the stored text: older rows hold Eastern times without a zone.
    std::stable_sort(list.records.begin(), list.records.end(),
                     [](const InspectionRecord& a, const InspectionRecord& b) {
                         if (a.inspectedAt != b.inspectedAt)
                             return a.inspectedAt > b.inspectedAt;
                         return a.id > b.id;
                     });
    return list;
}

void writeAll(const QString& name, const QList<QVariantMap>& rows)
{
    QSqlDatabase db = connection(name);
    if (!db.transaction())
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(db.lastError().text()));
    try {
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("INSERT OR REPLACE INTO inspections (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(Columns.join(QStringLiteral(", "))));
        for (const QVariantMap& row : rows) {
            for (int i = 0; i < Columns.size(); ++i) {
                const QVariant value = row.value(Columns[i]);
                // Text columns are NOT NULL: an absent text is the empty text.
                const bool text = i < 5 || i == 9;
                query.bindValue(i, text && value.toString().isNull() ? QVariant(QStringLiteral("")) : value);
            }
            exec(query);
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(db.lastError().text()));
}

void removeRow(const QString& name, const QString& id)
{
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM inspections WHERE id = ?"));
    query.addBindValue(id);
    exec(query);
}

bool isDotName(const QString& s)
{
    return s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..");
}

bool strictlyInside(const QString& path, const QString& root)
{
    return !root.isEmpty() && path.startsWith(root + QLatin1Char('/'), OrganizationMediaStorage::pathCase());
}

} // namespace

InspectionDatabaseService::InspectionDatabaseService() : m_worker(std::make_unique<SqlWorker>()) {}

InspectionDatabaseService::~InspectionDatabaseService()
{
    if (!m_openPath.isEmpty()) {
        const QString name = m_connection;
        m_worker->runBlocking([name]() { closeFile(name); });
    }
}

InspectionDatabaseService& InspectionDatabaseService::shared()
{
    return AppContext::current().attached<InspectionDatabaseService>();
}

QString InspectionDatabaseService::photoRoot()
{
    return QDir::cleanPath(
        QDir(Environment::current().documentsDir()).filePath(QStringLiteral("Vantorel/inspections")));
}

std::optional<QString> InspectionDatabaseService::photoFolder(const QString& organizationPart,
                                                              const QString& recordId)
{
    const QString part = OrganizationMediaStorage::safeSegment(organizationPart);
    const QString record = OrganizationMediaStorage::safeSegment(recordId);
    if (isDotName(part) || isDotName(record))
        return std::nullopt;
    const QString root = photoRoot();
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + part + QLatin1Char('/') + record);
    if (!strictlyInside(folder, root + QLatin1Char('/') + part))
        return std::nullopt;
    return folder;
}

QString InspectionDatabaseService::photoExtension(const QString& sourcePath)
{
    const QString name = OrganizationMediaStorage::fileName(sourcePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral(".jpg");
    return OrganizationMediaStorage::safeSegment(name.mid(dot));
}

QCoro::Task<InspectionDatabaseService::Scope> InspectionDatabaseService::currentScope()
{
    Scope scope;
    scope.cloud = SaasRuntime::cloudReady();
    scope.organizationId = co_await TenantScopedStorage::organization();
    scope.part =
        scope.organizationId
            ? OrganizationMediaStorage::safeSegment(QString(*scope.organizationId).remove(QLatin1Char('-')))
            : QStringLiteral("local");
    scope.key = TenantScopedStorage::keyFor(BaseKey, scope.organizationId);
    co_return scope;
}

QCoro::Task<void> InspectionDatabaseService::ensureOpen(const Scope& scope)
{
    const QString documents = Environment::current().documentsDir();
    if (documents.isEmpty() || !QDir().mkpath(documents))
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    const QString path =
        QDir(documents).filePath(QStringLiteral("vantorel_") + scope.part + QStringLiteral(".db"));
    if (path == m_openPath)
        co_return;
    // Another organization is active now: its rows live in its own file.
    co_await closeOpen();
    const QString name = QStringLiteral("inspections-") + QUuid::createUuid().toString(QUuid::Id128);
    const std::function<bool()> open = [name, path]() {
        openFile(name, path);
        return true;
    };
    co_await m_worker->run<bool>(open);
    m_connection = name;
    m_openPath = path;
}

QCoro::Task<void> InspectionDatabaseService::closeOpen()
{
    if (m_openPath.isEmpty())
        co_return;
    const QString name = m_connection;
    m_openPath.clear();
    m_connection.clear();
    const std::function<bool()> closing = [name]() {
        closeFile(name);
        return true;
    };
    co_await m_worker->run<bool>(closing);
}

QCoro::Task<QString> InspectionDatabaseService::database()
{
    const auto turn = co_await m_guard.acquire();
    const Scope scope = co_await currentScope();
    co_await ensureOpen(scope);
    co_return m_openPath;
}

QCoro::Task<void> InspectionDatabaseService::close()
{
    const auto turn = co_await m_guard.acquire();
    co_await closeOpen();
}

QCoro::Task<QList<QVariantMap>> InspectionDatabaseService::selectRows(std::optional<QString> id)
{
    const QString name = m_connection;
    const std::function<QList<QVariantMap>()> select = [name, id]() { return selectAll(name, id); };
    const QList<QVariantMap> rows = co_await m_worker->run<QList<QVariantMap>>(select);
    co_return rows;
}

QCoro::Task<void> InspectionDatabaseService::writeRows(QList<QVariantMap> rows)
{
    const QString name = m_connection;
    const std::function<bool()> write = [name, rows]() {
        writeAll(name, rows);
        return true;
    };
    co_await m_worker->run<bool>(write);
}

QCoro::Task<void> InspectionDatabaseService::deleteRow(QString id)
{
    const QString name = m_connection;
    const std::function<bool()> remove = [name, id]() {
        removeRow(name, id);
        return true;
    };
    co_await m_worker->run<bool>(remove);
}

QCoro::Task<QList<InspectionRecord>>
InspectionDatabaseService::readRecords(std::optional<QString> apartmentNumber)
{
    const auto turn = co_await m_guard.acquire();
    const Scope scope = co_await currentScope();
    co_await ensureOpen(scope);
    co_await syncCloud(scope);
    const QString name = m_connection;
    const std::function<RecordList()> select = [name, apartmentNumber]() {
        return selectRecords(name, apartmentNumber);
    };
    const RecordList list = co_await m_worker->run<RecordList>(select);
    for (const auto& [id, reason] : list.unreadable) {
        const QString key = m_openPath + QLatin1Char('\n') + id;
        if (m_loggedUnreadable.contains(key))
            continue;
        m_loggedUnreadable.insert(key);
        qCWarning(lcInspections).noquote() << QStringLiteral("Skipped inspection %1: %2").arg(id, reason);
    }
    co_return list.records;
}

QCoro::Task<QList<InspectionRecord>> InspectionDatabaseService::allInspections()
{
    const std::optional<QString> everyApartment;
    const QList<InspectionRecord> records = co_await readRecords(everyApartment);
    co_return records;
}

QCoro::Task<QList<InspectionRecord>>
InspectionDatabaseService::inspectionsForApartment(QString apartmentNumber)
{
    const std::optional<QString> apartment = apartmentNumber;
    const QList<InspectionRecord> records = co_await readRecords(apartment);
    co_return records;
}

QCoro::Task<bool> InspectionDatabaseService::saveInspection(InspectionDraft draft)
{
    const auto turn = co_await m_guard.acquire();
    const Scope scope = co_await currentScope();
    co_await ensureOpen(scope);

    const QString when = InspectionDateTime::toStorage(draft.inspectedAt);
    QJsonObject payload = draft.payload;
    payload.insert(QStringLiteral("inspectedAtUtc"), when);
    QVariantMap row;
    row.insert(QStringLiteral("id"), draft.id);
    row.insert(QStringLiteral("apartment_number"), draft.apartmentNumber);
    row.insert(QStringLiteral("resident_name"), draft.residentName);
    row.insert(QStringLiteral("inspector"), draft.inspector);
    row.insert(QStringLiteral("inspected_at"), when);
    row.insert(QStringLiteral("total"), draft.total);
    row.insert(QStringLiteral("satisfactory"), draft.satisfactory);
    row.insert(QStringLiteral("defects"), draft.defects);
    row.insert(QStringLiteral("na"), draft.na);
    row.insert(QStringLiteral("payload"), compactJsonWithMemberOrder(payload, u"items", draft.itemOrder));
    const QList<QVariantMap> rows{row};
    co_await writeRows(rows);

    if (!scope.cloud)
        co_return true;
    const std::optional<QString> savedId = draft.id;
    const QList<QVariantMap> saved = co_await selectRows(savedId);
    if (saved.isEmpty())
        co_return true;
    try {
        co_await saveToCloud(saved.first(), scope.organizationId);
        co_return true;
    } catch (const std::exception&) {
    }
    queue(scope.key + PendingWritesSuffix).add(draft.id);
    co_return false;
}

QCoro::Task<void> InspectionDatabaseService::deleteInspection(QString recordId)
{
    const auto turn = co_await m_guard.acquire();
    const Scope scope = co_await currentScope();
    if (scope.cloud && scope.organizationId) {
        bool failed = false;
        try {
            co_await deleteCloudInspection(recordId, *scope.organizationId);
        } catch (const std::exception&) {
            failed = true;
        }
        if (failed)
            queue(scope.key + PendingDeletesSuffix).add(recordId);
    }
    co_await ensureOpen(scope);
    co_await deleteRow(recordId);
    removePhotoFolder(scope.part, recordId);
}

void InspectionDatabaseService::removePhotoFolder(const QString& organizationPart, const QString& recordId)
{
    const std::optional<QString> folder = photoFolder(organizationPart, recordId);
    if (!folder) {
        qCWarning(lcInspections).noquote() << QStringLiteral("Refused the photo folder of %1.").arg(recordId);
        return;
    }
    const QFileInfo info(*folder);
    if (info.isSymLink()) {
        // A link is removed itself; what it points at is not this record's.
        QFile::remove(*folder);
        return;
    }
    if (!info.isDir())
        return;
    const QString canonicalRoot = QFileInfo(photoRoot()).canonicalFilePath();
    if (!strictlyInside(info.canonicalFilePath(), canonicalRoot)) {
        qCWarning(lcInspections).noquote() << QStringLiteral("Refused the photo folder of %1.").arg(recordId);
        return;
    }
    QDir(*folder).removeRecursively();
}

QCoro::Task<QString> InspectionDatabaseService::copyPhoto(int photoNumber, QString recordId,
                                                          QString sourcePath)
{
    if (!QFileInfo(sourcePath).isFile())
        co_return sourcePath;
    const Scope scope = co_await currentScope();
    const std::optional<QString> folder = photoFolder(scope.part, recordId);
    if (!folder)
        throw AppError::state(QStringLiteral("The inspection photo folder is not valid."));
    if (!QDir().mkpath(*folder))
        throw AppError::generic(QStringLiteral("Could not create %1.").arg(*folder));
    const QString extension = photoExtension(sourcePath);
    QString target;
    do {
        target = QDir(*folder).filePath(
            QStringLiteral("photo_%1_%2%3").arg(nextRecordMicros()).arg(photoNumber).arg(extension));
    } while (QFileInfo::exists(target));
    if (!QFile::copy(sourcePath, target))
        throw AppError::generic(QStringLiteral("Could not copy the photo to %1.").arg(target));
    co_return QDir::toNativeSeparators(target);
}
