#include "core/inspections/inspection_database_service.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/inspections/supabase_inspection_repository.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/local_media_uploads.h"
#include "core/store/record_id.h"
#include "core/store/sql_worker.h"
#include "platform/environment.h"
#include "platform/files/durable_file.h"
#include "platform/files/record_file.h"
#include "platform/prefs/preferences_store.h"
#include "platform/run_on_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcInspections, "korvalinde.inspections")

namespace {

const QStringList Columns{
    QStringLiteral("id"),           QStringLiteral("apartment_number"), QStringLiteral("resident_name"),
    QStringLiteral("inspector"),    QStringLiteral("inspected_at"),     QStringLiteral("total"),
    QStringLiteral("satisfactory"), QStringLiteral("defects"),          QStringLiteral("na"),
    QStringLiteral("payload")};

// The text columns (the others hold counts); all are NOT NULL, an absent text is stored empty.
bool isTextColumn(int column)
{
    return column < 5 || column == 9;
}

QString inspectionRowId(const QVariantMap& row)
{
    return StoreRecordId<QVariantMap>::of(row);
}

// --- Worker side: these run on the store's SQL thread only. ---

// The open files of this thread's connections, by connection name: an acknowledged write
// flushes its file's log before it returns.
thread_local QHash<QString, RecordFile> recordFiles;

void flushLog(const QString& name)
{
    const auto file = recordFiles.find(name);
    if (file == recordFiles.end() || !file->flushLog())
        throw AppError::generic(QStringLiteral("The inspection database could not be written to the disk."));
}

// How long a file goes without a commit before its owed checkpoint runs.
constexpr int IdleCheckpointMs = 1500;

// The connections whose checkpoint waits for the file to be idle, and their last commits.
thread_local QHash<QString, QElapsedTimer> checkpointsWaiting;

void checkpointWhenIdle(const QString& name)
{
    const auto waiting = checkpointsWaiting.find(name);
    if (waiting == checkpointsWaiting.end())
        return;
    const qint64 quiet = waiting->elapsed();
    if (quiet < IdleCheckpointMs) {
        QTimer::singleShot(int(IdleCheckpointMs - quiet), [name]() { checkpointWhenIdle(name); });
        return;
    }
    checkpointsWaiting.erase(waiting);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const auto file = recordFiles.find(name);
    if (db.isOpen() && file != recordFiles.end())
        file->checkpoint(db);
}

// An acknowledged commit: its log flushed, then the log's checkpoint, which waits for the file
// to be idle unless the log has grown past its bound.
void committed(const QString& name, QSqlDatabase& db)
{
    flushLog(name);
    RecordFile& file = *recordFiles.find(name);
    switch (file.checkpointDue()) {
    case RecordFile::Checkpoint::None:
        return;
    case RecordFile::Checkpoint::Now:
        checkpointsWaiting.remove(name);
        file.checkpoint(db);
        return;
    case RecordFile::Checkpoint::Soon: {
        const bool scheduled = checkpointsWaiting.contains(name);
        checkpointsWaiting[name].start();
        if (!scheduled)
            QTimer::singleShot(IdleCheckpointMs, [name]() { checkpointWhenIdle(name); });
        return;
    }
    }
}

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

// Runs the work in one transaction of the file: committed (and noted) whole, or rolled back and
// rethrown.
template <typename Work> void inTransaction(const QString& name, QSqlDatabase& db, const Work& work)
{
    if (!db.transaction())
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(db.lastError().text()));
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw AppError::generic(QStringLiteral("Inspection database: %1").arg(db.lastError().text()));
    committed(name, db);
}

// The list columns of a row: readable (1 or 0), the inspection type and the instant in
// microseconds; the type and instant are null for a row fromMap() refuses.
std::array<QVariant, 3> listColumnsOf(const QVariantMap& row)
{
    try {
        const InspectionRecord record = InspectionRecord::fromMap(row);
        return {QVariant(1), QVariant(record.inspectionType),
                QVariant(qlonglong(record.inspectedAt.time_since_epoch().count()))};
    } catch (const AppError&) {
        return {QVariant(0), QVariant(QMetaType::fromType<QString>()),
                QVariant(QMetaType::fromType<qlonglong>())};
    }
}

// The list row of each inspection row (or an upsert's prepared statement for them).
const QString ListUpsert = QStringLiteral(
    "INSERT OR REPLACE INTO inspection_list (id, readable, inspection_type, instant) VALUES (?, ?, ?, ?)");

void bindListRow(QSqlQuery& query, const QVariant& id, const std::array<QVariant, 3>& list)
{
    query.bindValue(0, id);
    for (int i = 0; i < 3; ++i)
        query.bindValue(i + 1, list[size_t(i)]);
}

// Rows without their list row (of an older file, or written past this store): each payload
// read this once. Cheap when none lacks one: the ids alone are read.
void fillListRows(const QString& name, QSqlDatabase& db)
{
    // The identifiers first, from the key's index: the rows' pages are read only for rows missing
    // from the list, usually none.
    QSqlQuery missing(db);
    missing.setForwardOnly(true);
    missing.prepare(QStringLiteral("SELECT id FROM inspections i "
                                   "WHERE NOT EXISTS (SELECT 1 FROM inspection_list l WHERE l.id = i.id)"));
    exec(missing);
    QVariantList ids;
    while (missing.next())
        ids.append(missing.value(0));
    QSqlQuery read(db);
    read.setForwardOnly(true);
    read.prepare(
        QStringLiteral("SELECT id, apartment_number, inspected_at, payload FROM inspections WHERE id = ?"));
    QList<QPair<QVariant, std::array<QVariant, 3>>> made;
    for (const QVariant& id : std::as_const(ids)) {
        read.bindValue(0, id);
        exec(read);
        if (!read.next())
            continue;
        QVariantMap row;
        for (int i = 0; i < 4; ++i)
            row.insert(read.record().fieldName(i), read.value(i));
        made.append({read.value(0), listColumnsOf(row)});
    }
    if (made.isEmpty())
        return;
    inTransaction(name, db, [&] {
        QSqlQuery write(db);
        write.prepare(ListUpsert);
        for (const auto& [id, list] : std::as_const(made)) {
            bindListRow(write, id, list);
            exec(write);
        }
    });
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
        // A file of an older version, in the rollback journal, switches here (after recovering).
        if (const QString error = RecordFile::useLog(db); !error.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw AppError::generic(QStringLiteral("Could not open the inspection database: %1").arg(error));
        }
        recordFiles.insert(name, RecordFile(path))->takeCheckpoints(db);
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
            flushLog(name);
        }
        if (version.value(0).toInt() < 2) {
            // What the list shows from the payload, known when a row is written: a list read
            // then needs no payload, and a count no parse. A table of its own: columns added to
            // the rows would sit behind the payload, and reading them would walk its pages.
            db.transaction();
            exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS inspection_list (id TEXT PRIMARY KEY, "
                                    "readable INTEGER NOT NULL, inspection_type TEXT, instant INTEGER)"));
            // A row written or removed by anything else (an older version keeps no list rows)
            // drops its list row, which the next read makes again from the row.
            exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS inspection_list_on_insert AFTER INSERT ON "
                                    "inspections BEGIN DELETE FROM inspection_list WHERE id = NEW.id; END"));
            exec(db,
                 QStringLiteral("CREATE TRIGGER IF NOT EXISTS inspection_list_on_update AFTER UPDATE ON "
                                "inspections BEGIN DELETE FROM inspection_list WHERE id IN (OLD.id, NEW.id); "
                                "END"));
            exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS inspection_list_on_delete AFTER DELETE ON "
                                    "inspections BEGIN DELETE FROM inspection_list WHERE id = OLD.id; END"));
            exec(db, QStringLiteral("PRAGMA user_version = 2"));
            db.commit();
            flushLog(name);
        }
    }
}

// Each open connection's prepared upsert: a save runs no statement preparation of its own.
thread_local QHash<QString, QSqlQuery> upsertStatements;
thread_local QHash<QString, QSqlQuery> listUpsertStatements;

void closeFile(const QString& name)
{
    upsertStatements.remove(name); // before its connection goes
    listUpsertStatements.remove(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
    recordFiles.remove(name);
    checkpointsWaiting.remove(name); // the last connection's close checkpoints the file
}

QVariantMap rowOf(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return row;
}

// Every row with the named columns, all of them when none is named. Only the table's own
// column names reach the statement; others are refused.
QList<QVariantMap> selectAll(const QString& name, const QStringList& columns = {})
{
    for (const QString& column : columns) {
        if (!Columns.contains(column))
            throw AppError::generic(QStringLiteral("Inspection database: no column %1").arg(column));
    }
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM inspections")
                      .arg((columns.isEmpty() ? Columns : columns).join(QStringLiteral(", "))));
    exec(query);
    QList<QVariantMap> rows;
    while (query.next())
        rows.append(rowOf(query));
    return rows;
}

// Upserts the rows inside the caller's transaction on the named connection.
void upsertRows(const QString& name, QSqlDatabase& db, const QList<QVariantMap>& rows)
{
    auto prepared = upsertStatements.find(name);
    if (prepared == upsertStatements.end()) {
        QSqlQuery made(db);
        if (!made.prepare(QStringLiteral(
                              "INSERT OR REPLACE INTO inspections (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(Columns.join(QStringLiteral(", ")))))
            throw AppError::generic(QStringLiteral("Inspection database: %1").arg(made.lastError().text()));
        prepared = upsertStatements.insert(name, made);
    }
    auto preparedList = listUpsertStatements.find(name);
    if (preparedList == listUpsertStatements.end()) {
        QSqlQuery made(db);
        if (!made.prepare(ListUpsert))
            throw AppError::generic(QStringLiteral("Inspection database: %1").arg(made.lastError().text()));
        preparedList = listUpsertStatements.insert(name, made);
    }
    QSqlQuery& query = *prepared;
    QSqlQuery& listQuery = *preparedList;
    for (const QVariantMap& row : rows) {
        for (int i = 0; i < Columns.size(); ++i) {
            const QVariant value = row.value(Columns[i]);
            query.bindValue(i, isTextColumn(i) && value.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                            : value);
        }
        exec(query);
        bindListRow(listQuery, row.value(QStringLiteral("id")), listColumnsOf(row));
        exec(listQuery);
    }
    query.finish(); // reset, still prepared
    listQuery.finish();
}

void deleteRows(QSqlDatabase& db, const QStringList& ids)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM inspections WHERE id = ?")); // its list row with it
    for (const QString& id : ids) {
        query.bindValue(0, id);
        exec(query);
    }
}

// Upserts and deletes in one transaction: all or nothing.
void changeRows(const QString& name, const QList<QVariantMap>& upserts, const QStringList& deletions)
{
    if (upserts.isEmpty() && deletions.isEmpty())
        return;
    QSqlDatabase db = connection(name);
    inTransaction(name, db, [&] {
        upsertRows(name, db, upserts);
        deleteRows(db, deletions);
    });
}

// Whether the file's row holds what the row would write.
bool sameInspectionRow(const QVariantMap& row, const QVariantMap& held)
{
    for (int i = 0; i < Columns.size(); ++i) {
        const QVariant mine = row.value(Columns[i]);
        const QVariant theirs = held.value(Columns[i]);
        if (isTextColumn(i)) {
            if (mine.toString() != theirs.toString())
                return false;
        } else if (theirs.isNull() || mine.toLongLong() != theirs.toLongLong()) {
            return false;
        }
    }
    return true;
}

// Makes the table hold exactly these rows, writing only the rows that differ and deleting those
// no longer listed: a merge that changes nothing writes nothing.
void replaceAllRows(const QString& name, const QList<QVariantMap>& rows)
{
    const QList<QVariantMap> held = selectAll(name);
    QHash<QString, qsizetype> heldIndex;
    heldIndex.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        heldIndex.insert(inspectionRowId(held[i]), i);
    QSet<QString> listed;
    listed.reserve(rows.size());
    QList<QVariantMap> changed;
    for (const QVariantMap& row : rows) {
        const QString id = inspectionRowId(row);
        listed.insert(id);
        const auto at = heldIndex.constFind(id);
        if (at == heldIndex.constEnd() || !sameInspectionRow(row, held[*at]))
            changed.append(row);
    }
    QStringList gone;
    for (auto it = heldIndex.constBegin(); it != heldIndex.constEnd(); ++it) {
        if (!listed.contains(it.key()))
            gone.append(it.key());
    }
    changeRows(name, changed, gone);
}

struct RecordList {
    QList<InspectionRecord> records;
    QList<QPair<QString, QString>> unreadable; // identifier (or row number), reason
};

// By the instant, not by the stored text: older rows hold Eastern times without a zone.
void newestFirst(QList<InspectionRecord>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const InspectionRecord& a, const InspectionRecord& b) {
                         if (a.inspectedAt != b.inspectedAt)
                             return a.inspectedAt > b.inspectedAt;
                         return a.id > b.id;
                     });
}

// The rows as records (of one apartment when one is named), newest first; the unreadable apart.
RecordList recordsOfRows(const QList<QVariantMap>& rows, const std::optional<QString>& apartmentNumber)
{
    RecordList list;
    int index = 0;
    for (const QVariantMap& row : rows) {
        if (apartmentNumber && row.value(QStringLiteral("apartment_number")).toString() != *apartmentNumber) {
            ++index;
            continue;
        }
        try {
            list.records.append(InspectionRecord::fromMap(row));
        } catch (const std::exception& error) {
            const QString id = row.value(QStringLiteral("id")).toString();
            list.unreadable.append({id.isEmpty() ? QStringLiteral("#%1").arg(index) : id, errorText(error)});
        }
        ++index;
    }
    newestFirst(list.records);
    return list;
}

// The readable rows' columns a list entry is made of, before the payload so that its pages are
// not read; a condition may follow.
const QString EntryColumns = QStringLiteral(
    "SELECT i.id, i.apartment_number, i.resident_name, i.inspector, i.total, i.satisfactory, i.defects, "
    "i.na, l.inspection_type, l.instant FROM inspections i JOIN inspection_list l ON l.id = i.id "
    "WHERE l.readable = 1");

// The list entry of the query's row of EntryColumns.
InspectionRecord entryOfRow(const QSqlQuery& query)
{
    InspectionRecord entry;
    entry.id = query.value(0).toString();
    entry.apartmentNumber = query.value(1).toString();
    entry.residentName = query.value(2).toString();
    entry.inspector = query.value(3).toString();
    entry.total = query.value(4).toInt();
    entry.satisfactory = query.value(5).toInt();
    entry.defects = query.value(6).toInt();
    entry.na = query.value(7).toInt();
    entry.inspectionType = query.value(8).toString();
    entry.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(query.value(9).toLongLong()));
    return entry;
}

// The list entries of the file's readable rows (of one apartment when one is named), made from
// their columns without reading a payload, newest first; the unreadable rows apart.
RecordList entriesOfFile(const QString& name, const std::optional<QString>& apartmentNumber)
{
    QSqlDatabase db = connection(name);
    const QString apartment = apartmentNumber ? QStringLiteral(" AND i.apartment_number = ?") : QString();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    fillListRows(name, db);
    query.prepare(EntryColumns + apartment);
    if (apartmentNumber)
        query.bindValue(0, *apartmentNumber);
    exec(query);
    RecordList list;
    while (query.next())
        list.records.append(entryOfRow(query));
    newestFirst(list.records);
    // The unreadable are few: read whole, for the reason the log gives.
    QSqlQuery refused(db);
    refused.setForwardOnly(true);
    refused.prepare(
        QStringLiteral("SELECT i.rowid, i.%1 FROM inspections i JOIN inspection_list l ON l.id = i.id "
                       "WHERE l.readable = 0")
            .arg(Columns.join(QStringLiteral(", i."))) +
        apartment);
    if (apartmentNumber)
        refused.bindValue(0, *apartmentNumber);
    exec(refused);
    while (refused.next()) {
        const QVariantMap row = rowOf(refused);
        const QString id = row.value(QStringLiteral("id")).toString();
        QString reason = QStringLiteral("unreadable");
        try {
            InspectionRecord::fromMap(row);
        } catch (const AppError& error) {
            reason = errorText(error);
        }
        list.unreadable.append(
            {id.isEmpty() ? QStringLiteral("#%1").arg(refused.value(0).toLongLong()) : id, reason});
    }
    return list;
}

// The file's row of the identifier as a whole record; none when there is none or it cannot be read.
std::optional<InspectionRecord> recordOfFile(const QString& name, const QString& id)
{
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT %1 FROM inspections WHERE id = ?").arg(Columns.join(QStringLiteral(", "))));
    query.bindValue(0, id);
    exec(query);
    if (!query.next())
        return std::nullopt;
    try {
        return InspectionRecord::fromMap(rowOf(query));
    } catch (const AppError&) {
        return std::nullopt; // left out of the list too
    }
}

// The file's summary (see Summary): the count and the newest entries in SQL, the refused ones by
// their identifiers; the other rows are never made into records.
InspectionDatabaseService::Summary summaryOfFile(const QString& name, int newest,
                                                 const QMap<QString, QString>& parked)
{
    QSqlDatabase db = connection(name);
    fillListRows(name, db);
    InspectionDatabaseService::Summary summary;
    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM inspections i JOIN inspection_list l ON l.id = i.id "
                                 "WHERE l.readable = 1"));
    exec(count);
    summary.count = count.next() ? count.value(0).toInt() : 0;
    QSqlQuery latest(db);
    latest.setForwardOnly(true);
    // The newest identifiers from the list's own rows first: only their rows' pages are read.
    latest.prepare(EntryColumns +
                   QStringLiteral(" AND l.id IN (SELECT id FROM inspection_list WHERE readable = 1 "
                                  "ORDER BY instant DESC, id DESC LIMIT ?)"));
    latest.bindValue(0, std::max(newest, 0));
    exec(latest);
    while (latest.next())
        summary.newest.append(entryOfRow(latest));
    // The same order as the list's, which compares the identifiers as text.
    newestFirst(summary.newest);
    QSqlQuery one(db);
    one.setForwardOnly(true);
    one.prepare(EntryColumns + QStringLiteral(" AND i.id = ?"));
    for (auto it = parked.cbegin(); it != parked.cend(); ++it) {
        one.bindValue(0, it.key());
        exec(one);
        if (one.next()) {
            summary.refused.append(entryOfRow(one));
            summary.parked.insert(it.key(), it.value());
        }
    }
    newestFirst(summary.refused);
    return summary;
}

int readableCountOfFile(const QString& name)
{
    QSqlDatabase db = connection(name);
    QSqlQuery query(db);
    fillListRows(name, db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM inspections i JOIN inspection_list l ON l.id = i.id "
                                 "WHERE l.readable = 1"));
    exec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

// The row a save writes.
QVariantMap rowOfDraft(const InspectionDraft& draft)
{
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
    return row;
}

// Some photo list names a file of this computer that is not a download of the cloud's copy (those
// are in `downloads`): a photo that has never been uploaded.
bool namesPhotosOnlyHere(const QJsonValue& value, const QString& downloads)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() != QLatin1String("photos") || !it.value().isArray()) {
                if (namesPhotosOnlyHere(it.value(), downloads))
                    return true;
                continue;
            }
            for (const QJsonValue& entry : it.value().toArray()) {
                const QString path = entry.toString();
                if (path.isEmpty() || OrganizationMediaStorage::isCloudReference(path) ||
                    !QFileInfo(path).isFile())
                    continue;
                const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
                if (downloads.isEmpty() ||
                    !clean.startsWith(downloads + QLatin1Char('/'), OrganizationMediaStorage::pathCase()))
                    return true;
            }
        }
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (const QJsonValue& item : items) {
            if (namesPhotosOnlyHere(item, downloads))
                return true;
        }
    }
    return false;
}

// The row names photos that never went to the organization's cloud. An unreadable payload names
// none. A row the cloud gave back names its downloads: those went up already, and uploading them
// again would change the cloud row at every read.
bool rowNamesPhotosOnlyHere(const QVariantMap& row, const QString& organizationId)
{
    const QVariant payload = row.value(QStringLiteral("payload"));
    const QJsonDocument decoded =
        QJsonDocument::fromJson((payload.isNull() ? QStringLiteral("{}") : payload.toString()).toUtf8());
    if (decoded.isNull())
        return false;
    const std::optional<QString> downloads = OrganizationMediaStorage::cacheFolder(
        OrganizationMediaStorage::ApartmentInspectionsModule, organizationId, inspectionRowId(row));
    return namesPhotosOnlyHere(decoded.isObject() ? QJsonValue(decoded.object())
                                                  : QJsonValue(decoded.array()),
                               downloads ? QDir::cleanPath(*downloads) : QString());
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

// The apartment inspections' side of the local-first engine: the list is the table of the key's
// file, changed a row at a time; the cloud is the repository; a read also uploads once the photos
// of rows saved before photos went to the cloud.
class InspectionDatabaseService::Hooks : public RecordStoreHooks<QVariantMap> {
public:
    explicit Hooks(InspectionDatabaseService& service) : m_service(service) {}

    // The list is a table, never one text: the local-list hooks below replace the text ones.
    QList<QVariantMap> decode(const QByteArray&) const override { return {}; }
    QString encode(const QList<QVariantMap>&) const override { return {}; }
    QString listUnwritable() const override
    {
        return QStringLiteral("The inspections could not be saved on this computer.");
    }
    // A table has no order: records are ordered when the list is read.
    bool newer(const QVariantMap&, const QVariantMap&) const override { return false; }
    bool listInPreferences() const override { return false; }

    QCoro::Task<QList<QVariantMap>> readLocal(QString key) const override
    {
        const QString name = co_await m_service.connectionFor(key);
        const std::function<QList<QVariantMap>()> select = [name]() { return selectAll(name); };
        QList<QVariantMap> rows = co_await m_service.m_worker->run<QList<QVariantMap>>(select);
        // A listing reads the list before the cloud rows: those the cloud still has as they were
        // need not be made again (see cloudList()).
        if (m_holdingReads)
            m_lastRead = {key, rows};
        co_return rows;
    }
    // Rows with the named columns alone; the table has no order to read some of them whole by.
    QCoro::Task<QList<QVariantMap>> readOwnFileWith(QString key, QList<QLatin1String> members,
                                                    qsizetype whole) const override
    {
        if (whole > 0)
            co_return co_await readLocal(key);
        QStringList columns;
        for (const QLatin1String member : std::as_const(members))
            columns.append(member);
        const QString name = co_await m_service.connectionFor(key);
        const std::function<QList<QVariantMap>()> select = [name, columns]() {
            return selectAll(name, columns);
        };
        co_return co_await m_service.m_worker->run<QList<QVariantMap>>(select);
    }
    QCoro::Task<void> writeLocal(QString key, QList<QVariantMap> rows) const override
    {
        const QString name = co_await m_service.connectionFor(key);
        const std::function<bool()> write = [name, rows = std::move(rows)]() {
            replaceAllRows(name, rows);
            return true;
        };
        co_await m_service.m_worker->run<bool>(write);
    }
    QCoro::Task<void> putLocal(QString key, QVariantMap row) const override
    {
        const QString name = co_await m_service.connectionFor(key);
        const std::function<bool()> write = [name, row = std::move(row)]() {
            changeRows(name, {row}, {});
            return true;
        };
        co_await m_service.m_worker->run<bool>(write);
    }
    // The row and the record's photo folder.
    QCoro::Task<void> removeLocal(QString key, QString id) const override
    {
        const QString name = co_await m_service.connectionFor(key);
        const std::function<bool()> remove = [name, id]() {
            changeRows(name, {}, {id});
            return true;
        };
        co_await m_service.m_worker->run<bool>(remove);
        removePhotoFolder(partOfKey(key), id);
    }

    // Photos are not downloaded for rows the merge takes from here: queued, parked or deleted.
    QCoro::Task<QList<QVariantMap>> cloudList(QString organization) override
    {
        const QString key = TenantScopedStorage::keyFor(BaseKey, organization);
        const LocalFirstStore<QVariantMap>& store = *m_service.m_store;
        QSet<QString> ownVersions;
        for (const QString& id : store.writes(key).ids())
            ownVersions.insert(id);
        for (const QString& id : store.deletes(key).ids())
            ownVersions.insert(id);
        for (const QString& id : store.parked(key).all().keys())
            ownVersions.insert(id);
        QList<QVariantMap> held;
        if (m_lastRead.first == key)
            held = std::move(m_lastRead.second);
        forgetLastRead();
        co_return co_await m_repository.list(organization, ownVersions, std::move(held));
    }
    // The rows of the last read are held only while a listing runs.
    void holdReads(bool holding) const
    {
        m_holdingReads = holding;
        forgetLastRead();
    }
    void forgetLastRead() const { m_lastRead = {}; }
    QCoro::Task<void> cloudWrite(QVariantMap row, QString organization) override
    {
        co_await m_repository.save(std::move(row), std::move(organization));
    }
    QCoro::Task<void> cloudRemove(QString id, QString organization) override
    {
        co_await m_repository.remove(std::move(id), std::move(organization));
    }

    // The file only grew by the cloud's rows: a row the cloud lacks stays.
    bool keepWhatTheCloudLacks() const override { return true; }

    // Rows saved before photos went to the cloud still name local files: uploaded once, unless
    // this read uploaded them already or the queue will. A photo the cloud refuses for good parks
    // its record; any other failure leaves the pass to the next read, which finds the rows it
    // uploaded naming the cloud's copies by then and leaves them alone.
    QCoro::Task<void> extraUploads(StoreOperation& op, const QList<QVariantMap>& local,
                                   QSet<QString>& uploaded) override
    {
        return uploadRecordsNamingLocalPhotos(
            op, local, uploaded, LocalMediaSeededSuffix, [](const QVariantMap& row) { return idOf(row); },
            [](const QVariantMap& row, const QString& org) { return rowNamesPhotosOnlyHere(row, org); },
            [this](const QVariantMap& row, const QString& org) { return m_repository.save(row, org); });
    }

private:
    InspectionDatabaseService& m_service;
    SupabaseInspectionRepository m_repository;
    mutable bool m_holdingReads = false;
    mutable QPair<QString, QList<QVariantMap>> m_lastRead; // key, rows
};

InspectionDatabaseService::InspectionDatabaseService()
    : m_worker(std::make_unique<SqlWorker>()), m_hooks(std::make_shared<Hooks>(*this)),
      m_store(std::make_shared<LocalFirstStore<QVariantMap>>(
          StoreKeys{.base = BaseKey,
                    .seeded = CloudSeededSuffix,
                    .writes = PendingWritesSuffix,
                    .deletes = PendingDeletesSuffix,
                    .parked = ParkedSuffix},
          StoreSentences{.queueUnwritable = QStringLiteral("Could not store the inspection sync queue."),
                         .parkedUnwritable = QStringLiteral(
                             "The inspections the cloud refused could not be noted on this computer.")},
          *m_hooks))
{
}

InspectionDatabaseService::~InspectionDatabaseService()
{
    const QList<QString> names = m_connections.values();
    if (!names.isEmpty()) {
        m_worker->runBlocking([names]() {
            for (const QString& name : names)
                closeFile(name);
        });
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

QString InspectionDatabaseService::partOf(const std::optional<QString>& organizationId)
{
    return organizationId
               ? OrganizationMediaStorage::safeSegment(QString(*organizationId).remove(QLatin1Char('-')))
               : QStringLiteral("local");
}

QString InspectionDatabaseService::partOfKey(const QString& key)
{
    const QString org = TenantScopedStorage::organizationOfKey(BaseKey, key);
    return partOf(org.isEmpty() ? std::nullopt : std::optional<QString>(org));
}

QString InspectionDatabaseService::fileOfKey(const QString& key)
{
    const QString documents = Environment::current().documentsDir();
    if (documents.isEmpty())
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    return QDir(documents).filePath(QStringLiteral("vantorel_") + partOfKey(key) + QStringLiteral(".db"));
}

QCoro::Task<QString> InspectionDatabaseService::connectionFor(QString key)
{
    const QString path = fileOfKey(key);
    const auto open = m_connections.constFind(path);
    if (open != m_connections.constEnd())
        co_return *open;
    // Made only when a file opens: a save into an open file touches no folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw AppError::generic(QStringLiteral("The documents folder is not available."));
    const QString name = QStringLiteral("inspections-") + QUuid::createUuid().toString(QUuid::Id128);
    const std::function<bool()> opening = [name, path]() {
        openFile(name, path);
        return true;
    };
    co_await m_worker->run<bool>(opening);
    m_connections.insert(path, name);
    co_return name;
}

QCoro::Task<void> InspectionDatabaseService::ensureOpen(QString key)
{
    const QString path = fileOfKey(key);
    // Another organization's file (or the local one an adoption opened) closes first.
    QStringList closing;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it.key() == path) {
            ++it;
            continue;
        }
        closing.append(it.value());
        it = m_connections.erase(it);
    }
    if (!closing.isEmpty()) {
        const std::function<bool()> close = [closing]() {
            for (const QString& name : closing)
                closeFile(name);
            return true;
        };
        co_await m_worker->run<bool>(close);
    }
    m_openPath.clear();
    co_await connectionFor(key);
    m_openPath = path;
}

QCoro::Task<void> InspectionDatabaseService::closeAll()
{
    const QList<QString> names = m_connections.values();
    m_connections.clear();
    m_openPath.clear();
    if (names.isEmpty())
        co_return;
    const std::function<bool()> closing = [names]() {
        for (const QString& name : names)
            closeFile(name);
        return true;
    };
    co_await m_worker->run<bool>(closing);
}

QCoro::Task<QString> InspectionDatabaseService::database()
{
    StoreOperation op = co_await m_store->begin();
    co_await ensureOpen(op.key());
    co_return QString(m_openPath); // a copy: QCoro moves from an lvalue given it
}

QCoro::Task<void> InspectionDatabaseService::close()
{
    const auto turn = co_await m_store->lock().acquire();
    co_await closeAll();
}

QCoro::Task<LocalFirstStore<QVariantMap>::Listing> InspectionDatabaseService::rowsListedIn(StoreOperation& op)
{
    m_hooks->holdReads(true);
    LocalFirstStore<QVariantMap>::Listing listed;
    try {
        listed = co_await m_store->listingIn(op);
    } catch (...) {
        m_hooks->holdReads(false);
        throw;
    }
    m_hooks->holdReads(false);
    co_return listed;
}

QCoro::Task<InspectionDatabaseService::Listing>
InspectionDatabaseService::listing(std::optional<QString> apartmentNumber)
{
    StoreOperation op = co_await m_store->begin();
    co_await ensureOpen(op.key());
    RecordList list;
    QMap<QString, QString> parked;
    if (op.hasOrganization()) {
        // The sync compares whole rows; the entries kept are light all the same.
        LocalFirstStore<QVariantMap>::Listing listed = co_await rowsListedIn(op);
        const std::function<RecordList()> decode = [rows = std::move(listed.records), apartmentNumber]() {
            RecordList decoded = recordsOfRows(rows, apartmentNumber);
            for (InspectionRecord& record : decoded.records) {
                record.payload = {};
                record.itemOrder = {};
            }
            return decoded;
        };
        list = co_await m_worker->run<RecordList>(decode);
        parked = std::move(listed.parked);
    } else {
        // The file is the list: its columns are read, never a payload.
        const QString name = co_await connectionFor(op.key());
        const std::function<RecordList()> read = [name, apartmentNumber]() {
            return entriesOfFile(name, apartmentNumber);
        };
        list = co_await m_worker->run<RecordList>(read);
        parked = op.parked().all();
    }
    for (const auto& [id, reason] : list.unreadable) {
        const QString logged = m_openPath + QLatin1Char('\n') + id;
        if (m_loggedUnreadable.contains(logged))
            continue;
        m_loggedUnreadable.insert(logged);
        qCWarning(lcInspections).noquote() << QStringLiteral("Skipped inspection %1: %2").arg(id, reason);
    }
    Listing result;
    for (const InspectionRecord& record : std::as_const(list.records)) {
        const auto reason = parked.constFind(record.id);
        if (reason != parked.constEnd())
            result.parked.insert(record.id, *reason);
    }
    result.records = std::move(list.records);
    co_return result;
}

InspectionDatabaseService::Summary InspectionDatabaseService::Summary::of(Listing listing, int newest)
{
    Summary summary;
    summary.count = int(listing.records.size());
    for (const InspectionRecord& record : std::as_const(listing.records)) {
        if (listing.parked.contains(record.id))
            summary.refused.append(record);
    }
    summary.parked = std::move(listing.parked);
    listing.records.resize(std::clamp(qsizetype(newest), qsizetype(0), listing.records.size()));
    summary.newest = std::move(listing.records);
    return summary;
}

QCoro::Task<InspectionDatabaseService::Summary> InspectionDatabaseService::summary(int newest)
{
    {
        StoreOperation op = co_await m_store->begin();
        co_await ensureOpen(op.key());
        if (!op.hasOrganization()) {
            const QString name = co_await connectionFor(op.key());
            const std::function<Summary()> read = [name, newest, parked = op.parked().all()]() {
                return summaryOfFile(name, newest, parked);
            };
            co_return co_await m_worker->run<Summary>(read);
        }
    }
    // With an organization the rows are synchronised whole first: the summary is the listing's.
    const std::optional<QString> everyApartment;
    co_return Summary::of(co_await listing(everyApartment), newest);
}

QCoro::Task<std::optional<InspectionRecord>> InspectionDatabaseService::inspection(QString recordId)
{
    StoreOperation op = co_await m_store->begin();
    co_await ensureOpen(op.key());
    const QString name = co_await connectionFor(op.key());
    const std::function<std::optional<InspectionRecord>()> read = [name, recordId]() {
        return recordOfFile(name, recordId);
    };
    co_return co_await m_worker->run<std::optional<InspectionRecord>>(read);
}

QCoro::Task<QList<InspectionRecord>> InspectionDatabaseService::allInspections()
{
    const std::optional<QString> everyApartment;
    Listing listed = co_await listing(everyApartment);
    co_return std::move(listed.records);
}

QCoro::Task<int> InspectionDatabaseService::inspectionCount()
{
    StoreOperation op = co_await m_store->begin();
    // Without an organization the list is the file's rows: the rows written readable are
    // counted. With one, the list is synchronised first, as a listing does. A file never made
    // holds none: a count does not make it (with its durable schema writes) on a new home.
    if (!op.hasOrganization()) {
        const QString path = fileOfKey(op.key());
        if (!m_connections.contains(path) && !QFileInfo::exists(path))
            co_return 0;
    }
    co_await ensureOpen(op.key());
    if (!op.hasOrganization()) {
        const QString name = co_await connectionFor(op.key());
        const std::function<int()> counted = [name]() { return readableCountOfFile(name); };
        co_return co_await m_worker->run<int>(counted);
    }
    LocalFirstStore<QVariantMap>::Listing listed = co_await rowsListedIn(op);
    QList<QVariantMap> rows = std::move(listed.records);
    const std::function<int()> count = [rows = std::move(rows)]() {
        return int(std::count_if(rows.cbegin(), rows.cend(),
                                 [](const QVariantMap& row) { return InspectionRecord::readable(row); }));
    };
    co_return co_await m_worker->run<int>(count);
}

QCoro::Task<QList<InspectionRecord>>
InspectionDatabaseService::inspectionsForApartment(QString apartmentNumber)
{
    const std::optional<QString> apartment = apartmentNumber;
    Listing listed = co_await listing(apartment);
    co_return std::move(listed.records);
}

QCoro::Task<bool> InspectionDatabaseService::saveInspection(InspectionDraft draft)
{
    const Saved saved = co_await save(std::move(draft));
    co_return saved.outcome == CloudOutcome::Shared || saved.outcome == CloudOutcome::LocalOnly;
}

QCoro::Task<InspectionDatabaseService::Saved> InspectionDatabaseService::save(InspectionDraft draft)
{
    StoreOperation op = co_await m_store->begin();
    co_await ensureOpen(op.key());
    QVariantMap row = rowOfDraft(draft);
    Saved saved;
    saved.outcome = co_await m_store->saveIn(op, std::move(row));
    if (saved.outcome == CloudOutcome::Parked)
        saved.refusal = op.parked().all().value(draft.id);
    co_return saved;
}

QCoro::Task<void> InspectionDatabaseService::deleteInspection(QString recordId)
{
    StoreOperation op = co_await m_store->begin();
    co_await ensureOpen(op.key());
    co_await m_store->removeIn(op, std::move(recordId));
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
    const std::optional<QString> organization = co_await TenantScopedStorage::organization();
    const std::optional<QString> folder = photoFolder(partOf(organization), recordId);
    if (!folder)
        throw AppError::state(QStringLiteral("The inspection photo folder is not valid."));
    if (!DurableFile::makeFolder(*folder))
        throw AppError::generic(QStringLiteral("Could not create %1.").arg(*folder));
    const QString extension = photoExtension(sourcePath);
    QString target;
    do {
        target = QDir(*folder).filePath(
            QStringLiteral("photo_%1_%2%3").arg(nextRecordMicros()).arg(photoNumber).arg(extension));
    } while (QFileInfo::exists(target));
    // On the disk, name and all, before the inspection that names it is saved.
    std::function<bool()> copying = [sourcePath, target] { return DurableFile::copy(sourcePath, target); };
    if (!co_await runOnWorker<bool>(std::move(copying)))
        throw AppError::generic(QStringLiteral("Could not copy the photo to %1.").arg(target));
    co_return QDir::toNativeSeparators(target);
}
