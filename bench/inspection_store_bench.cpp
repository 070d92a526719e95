// Apartment inspection list reads over 2,000 inspections of 61 checklist items each: from the
// local file alone (local mode), beside the same rows read straight from the file with SQLite; and
// in cloud mode with a sync that finds nothing to change (the organization's 2,000 cloud rows
// pulled again and compared with the file), beside the same requests sent straight and the rows
// read straight. And one save into a file of 100,000 inspections, beside the same row written by a
// plain SQLite transaction into a copy of that file: a save writes its own row, whatever the size
// of the file. `ratio` is the store's time / the reference's.
//
// The cloud case starts its own PostgreSQL and workspace server (tools/workspace-server/
// test-fixture.sh) unless KORVALINDE_WORKSPACE_STATE names the state file of a running one.

#include "against_reference.h"
#include "bench_workspace.h"
#include "cold_first_read.h"
#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/sql_worker.h"
#include "durable_write.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "rest_replay.h"
#include "sample_inspections.h"
#include "straight_rows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int Inspections = 2000;
using bench::insertInspectionRows;
using bench::storedInspectionRow;

InspectionDraft draft(int n)
{
    return bench::sampleInspection(n);
}

// A home in a temporary folder; its network records what the client sends, when one is given.
struct Home {
    QTemporaryDir dir;
    explicit Home(std::unique_ptr<QNetworkAccessManager> network = nullptr)
    {
        Environment::Parts parts;
        parts.network = std::move(network);
        bench::installHome(dir, std::move(parts));
    }
    ~Home() { AppContext::uninstall(); }
};

// The store's list read straight: every row in the list's order, each made a record.
QList<InspectionRecord> straightList(const bench::StraightRows& rows)
{
    QList<InspectionRecord> list;
    for (const QVariantMap& row :
         rows.select(QStringLiteral("SELECT * FROM inspections ORDER BY inspected_at DESC, id DESC")))
        list.append(InspectionRecord::fromMap(row));
    return list;
}

// What the list shows read straight: the list's own columns of its readable rows (the row's names
// and counts, the list table's inspection type and instant; no payload), each made an entry,
// newest first by the instant, then the identifier. The yardstick a list of the columns it shows
// is held to.
QList<InspectionRecord> straightEntries(const bench::StraightRows& rows)
{
    QList<InspectionRecord> list;
    rows.each(
        QStringLiteral("SELECT i.id, i.apartment_number, i.resident_name, i.inspector, i.total, "
                       "i.satisfactory, i.defects, i.na, l.inspection_type, l.instant FROM inspections i "
                       "JOIN inspection_list l ON l.id = i.id WHERE l.readable = 1"),
        [&list](const QSqlQuery& q) {
            InspectionRecord r;
            r.id = q.value(0).toString();
            r.apartmentNumber = q.value(1).toString();
            r.residentName = q.value(2).toString();
            r.inspector = q.value(3).toString();
            r.total = q.value(4).toInt();
            r.satisfactory = q.value(5).toInt();
            r.defects = q.value(6).toInt();
            r.na = q.value(7).toInt();
            r.inspectionType = q.value(8).toString();
            r.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(q.value(9).toLongLong()));
            list.append(std::move(r));
        });
    std::stable_sort(list.begin(), list.end(), [](const InspectionRecord& a, const InspectionRecord& b) {
        if (a.inspectedAt != b.inspectedAt)
            return a.inspectedAt > b.inspectedAt;
        return a.id > b.id;
    });
    return list;
}

// The straight read on a thread of its own, as the store reads on its SQL thread: neither runs on
// the heap the benchmark's set-up left behind on this thread.
class StraightEntries {
public:
    explicit StraightEntries(const QString& file)
    {
        m_worker.runBlocking([this, file] { m_rows = std::make_unique<bench::StraightRows>(file); });
    }
    ~StraightEntries()
    {
        m_worker.runBlocking([this] { m_rows.reset(); });
    }
    StraightEntries(const StraightEntries&) = delete;
    StraightEntries& operator=(const StraightEntries&) = delete;

    QList<InspectionRecord> read()
    {
        QList<InspectionRecord> list;
        m_worker.runBlocking([this, &list] { list = straightEntries(*m_rows); });
        return list;
    }

private:
    SqlWorker m_worker;
    std::unique_ptr<bench::StraightRows> m_rows;
};

// Whether the two lists hold the same entries in the same order, field by field.
bool sameEntries(const QList<InspectionRecord>& a, const QList<InspectionRecord>& b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const InspectionRecord& x, const InspectionRecord& y) {
            return x.id == y.id && x.apartmentNumber == y.apartmentNumber &&
                   x.residentName == y.residentName && x.inspector == y.inspector && x.total == y.total &&
                   x.satisfactory == y.satisfactory && x.defects == y.defects && x.na == y.na &&
                   x.inspectionType == y.inspectionType && x.inspectedAt == y.inspectedAt;
        });
}

void BM_InspectionListLocal(benchmark::State& s)
{
    Home home;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    for (int i = 0; i < Inspections; ++i)
        QCoro::waitFor(store.saveInspection(draft(i)));
    StraightEntries straight(QCoro::waitFor(store.database()));
    if (!sameEntries(QCoro::waitFor(store.allInspections()), straight.read()))
        s.SkipWithError("the straight read lists other entries than the store");
    bench::againstReference(
        s, "straight_rows",
        [&] {
            return bench::elapsedMs([&] {
                if (QCoro::waitFor(store.allInspections()).size() != Inspections)
                    s.SkipWithError("wrong count");
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                if (straight.read().size() != Inspections)
                    s.SkipWithError("the straight read did not find every row");
            });
        });
    s.counters["rows"] = Inspections;
}
BENCHMARK(BM_InspectionListLocal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// --- the first read after a start ---

// The first read of 10,000 inspections after a start (the file opened, the list read, newest
// first), against the list's own columns read straight from the same file on a connection of
// its own, each row made an entry, newest first: a fresh home for each, neither served from memory.
void BM_InspectionAllLocal10000(benchmark::State& s)
{
    QList<QVariantMap> rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        InspectionDraft d = draft(i);
        d.id = QStringLiteral("%1_%2").arg(1700000000000000LL + qint64(i) * 1000003).arg(d.apartmentNumber);
        rows.append(storedInspectionRow(d));
    }
    QTemporaryDir dir;
    bench::installHome(dir);
    const QString file = QCoro::waitFor(InspectionDatabaseService::shared().database());
    insertInspectionRows(file, rows);
    const QList<InspectionRecord> listed =
        QCoro::waitFor(InspectionDatabaseService::shared().allInspections());
    const qsizetype count = listed.size();
    AppContext::uninstall();
    if (count != rows.size())
        s.SkipWithError("the rows were not all listed");
    if (!sameEntries(listed, StraightEntries(file).read()))
        s.SkipWithError("the straight read lists other entries than the store");
    bench::againstReference(
        s, "sqlite_columns",
        [&] {
            bench::installHome(dir);
            qsizetype listed = 0;
            const double ms = bench::elapsedMs([&] {
                listed = QCoro::waitFor(InspectionDatabaseService::shared().allInspections()).size();
            });
            AppContext::uninstall();
            if (listed != count)
                s.SkipWithError("the first read did not find every record");
            return ms;
        },
        [&] {
            bench::installHome(dir);
            qsizetype listed = 0;
            const double ms = bench::elapsedMs([&] { listed = StraightEntries(file).read().size(); });
            AppContext::uninstall();
            if (listed != count)
                s.SkipWithError("the straight read did not find every record");
            return ms;
        });
    s.counters["records"] = double(count);
}
BENCHMARK(BM_InspectionAllLocal10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// --- one save into a large file ---

constexpr int LargeFile = 100000;

// Fills the table with `count` rows of a short payload in one transaction, past the store.
void fillInspectionFile(const QString& path, int count)
{
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO inspections VALUES (?, ?, 'Resident', 'Inspector', "
                                 "'2025-01-10T15:00:00.000Z', 61, 57, 4, 0, ?)"));
        const QString payloadText = QStringLiteral(R"({"version":2,"inspectionType":"Move In Inspection"})");
        for (int i = 0; i < count; ++i) {
            q.addBindValue(QStringLiteral("%1_%2").arg(1600000000000000LL + i).arg(200 + i % 30));
            q.addBindValue(QString::number(200 + i % 30));
            q.addBindValue(payloadText);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

InspectionDraft savedDraft(qint64 n)
{
    InspectionDraft d = draft(int(n % Inspections));
    d.id = QStringLiteral("%1_%2").arg(1900000000000000LL + n).arg(d.apartmentNumber);
    return d;
}

// The reference: the same row written by one INSERT OR REPLACE transaction on this thread, into a
// copy of the store's file (the same size, the same pragmas: SQLite's defaults).
class RowWriter {
public:
    explicit RowWriter(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        db.open();
        m_insert = QSqlQuery(db);
        m_insert.prepare(
            QStringLiteral("INSERT OR REPLACE INTO inspections VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }
    ~RowWriter()
    {
        m_insert = QSqlQuery();
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }

    bool write(const InspectionDraft& d)
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        QJsonObject payloadObject = d.payload;
        const QString when = InspectionDateTime::toStorage(d.inspectedAt);
        payloadObject.insert(QStringLiteral("inspectedAtUtc"), when);
        db.transaction();
        m_insert.addBindValue(d.id);
        m_insert.addBindValue(d.apartmentNumber);
        m_insert.addBindValue(d.residentName);
        m_insert.addBindValue(d.inspector);
        m_insert.addBindValue(when);
        m_insert.addBindValue(d.total);
        m_insert.addBindValue(d.satisfactory);
        m_insert.addBindValue(d.defects);
        m_insert.addBindValue(d.na);
        m_insert.addBindValue(QString::fromUtf8(QJsonDocument(payloadObject).toJson(QJsonDocument::Compact)));
        const bool ok = m_insert.exec();
        return db.commit() && ok;
    }

private:
    static inline const QString Name = QStringLiteral("bench-reference");
    QSqlQuery m_insert;
};

void BM_InspectionSaveIntoLargeFile(benchmark::State& s)
{
    Home home;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    const QString path = QCoro::waitFor(store.database());
    fillInspectionFile(path, LargeFile);
    const QString copy = home.dir.filePath(QStringLiteral("reference.sqlite"));
    QFile::copy(path, copy);
    RowWriter reference(copy);
    // Made before the timing: both sides write a finished draft.
    QList<InspectionDraft> drafts;
    for (qint64 n = 0; n < s.max_iterations; ++n)
        drafts.append(savedDraft(n));
    qsizetype n = 0;
    bench::againstReference(
        s, "sqlite_row",
        [&] { return bench::elapsedMs([&] { QCoro::waitFor(store.saveInspection(drafts.at(n))); }); },
        [&] {
            return bench::elapsedMs([&] {
                if (!reference.write(drafts.at(n++)))
                    s.SkipWithError("the reference write failed");
            });
        });
    s.counters["rows"] = LargeFile;
}
BENCHMARK(BM_InspectionSaveIntoLargeFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// One inspection saved into a file of 100,000 against one saved into 1,000: a save writes its own
// row whatever the size of the list. `ratio` is the save at 100,000 / the save at 1,000,
// `write_ratio` the save at 100,000 / a durable write of the inspection's bytes.
void BM_SaveAt100000Against1000(benchmark::State& s)
{
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        bench::installHome(dir);
        fillInspectionFile(QCoro::waitFor(InspectionDatabaseService::shared().database()), count);
    };
    // The inspections and their bytes are made before the timing, as the reference's bytes are:
    // the save is timed from a finished draft, as the page hands it over.
    struct Made {
        InspectionDraft draft;
        QByteArray bytes;
    };
    QList<Made> made;
    for (int n = 0; n < 2 * int(s.max_iterations) + 2; ++n) {
        const InspectionDraft d = savedDraft(n);
        made.append({d, QJsonDocument(d.payload).toJson(QJsonDocument::Compact)});
    }
    bench::saveAtTwoSizes(s, 1000, LargeFile, prepare, [&](int n) {
        if (!QCoro::waitFor(InspectionDatabaseService::shared().saveInspection(made.at(n).draft)))
            return QByteArray();
        return made.at(n).bytes;
    });
}
BENCHMARK(BM_SaveAt100000Against1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The same for the property inspections (one JSON list, kept first in the older layout).
PropertyInspectionRecord propertyInspection(qint64 n)
{
    PropertyInspectionRecord r;
    const qint64 created = 1736521200000000LL + n * 3600 * 1000000;
    r.id = QStringLiteral("PI-%1").arg(created);
    r.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(created));
    r.inspector = QStringLiteral("Inspector");
    r.propertyName = QStringLiteral("Harbour View");
    r.areas =
        QJsonObject{{QStringLiteral("Lobby"),
                     QJsonArray{QJsonObject{{QStringLiteral("item"), QStringLiteral("Floor")},
                                            {QStringLiteral("status"), QStringLiteral("Satisfactory")}}}}};
    return r;
}

void BM_PropertyInspectionSaveAt100000Against1000(benchmark::State& s)
{
    QList<PropertyInspectionRecord> list;
    list.reserve(LargeFile);
    for (int i = 0; i < LargeFile; ++i)
        list.append(propertyInspection(LargeFile - i));
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        bench::installHome(dir);
        Environment::current().prefs().setString(PropertyInspectionService::LocalKey,
                                                 PropertyInspectionService::encode(list.first(count)));
    };
    bench::saveAtTwoSizes(s, 1000, LargeFile, prepare, [&](int n) {
        const PropertyInspectionRecord r = propertyInspection(LargeFile + 1 + n);
        QCoro::waitFor(PropertyInspectionService().save(r));
        return r.toJsonText().toUtf8();
    });
}
BENCHMARK(BM_PropertyInspectionSaveAt100000Against1000)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The property inspections' first read of 10,000 after a start, against a plain parse of the same
// stored bytes (parsed, each object made a record, newest first).
void BM_PropertyInspectionAllLocal10000(benchmark::State& s)
{
    QList<PropertyInspectionRecord> list;
    list.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        list.append(propertyInspection(10000 - i));
    QTemporaryDir dir;
    bench::coldFirstRead(
        s, dir, [&] { bench::installHome(dir); }, PropertyInspectionService::LocalKey,
        PropertyInspectionService::encode(list),
        [] { return QCoro::waitFor(PropertyInspectionService().all()).size(); },
        [](const QByteArray& bytes) {
            QList<PropertyInspectionRecord> records = bench::plainRecords<PropertyInspectionRecord>(bytes);
            sortNewestFirst(records);
            return records.size();
        });
}
BENCHMARK(BM_PropertyInspectionAllLocal10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// --- cloud ---

void BM_InspectionListNoChangeSync(benchmark::State& s)
{
    const bench::WorkspaceServer& server = bench::workspaceServer(QStringLiteral("inspection-bench"));
    auto recording = std::make_unique<bench::RecordingNetwork>();
    bench::RecordingNetwork& network = *recording;
    Home home(std::move(recording));
    const bench::Workspace workspace = bench::createWorkspace(server);
    const QString& org = workspace.organizationId;
    const QString building =
        bench::call(server.origin, "POST", QStringLiteral("/rest/v1/buildings"),
                    QJsonObject{{"organization_id", org}, {"name", "Bench house"}}, server.serviceKey)
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    QSet<QString> numbers;
    for (int n = 0; n < Inspections; ++n)
        numbers.insert(draft(n).apartmentNumber);
    QJsonArray apartments;
    for (const QString& number : numbers)
        apartments.append(
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", number}});
    bench::call(server.origin, "POST",
                QStringLiteral("/rest/v1/apartments?on_conflict=building_id,apartment_number"), apartments,
                server.serviceKey);
    for (int start = 0; start < Inspections; start += 250) {
        QJsonArray rows;
        for (int n = start; n < start + 250; ++n) {
            const InspectionDraft d = draft(n);
            QJsonObject notes = d.payload;
            notes.insert(QStringLiteral("inspectedAtUtc"), InspectionDateTime::toStorage(d.inspectedAt));
            rows.append(QJsonObject{
                {"organization_id", org},
                {"client_record_id", d.id},
                {"apartment_number_snapshot", d.apartmentNumber},
                {"resident_name_snapshot", d.residentName},
                {"inspector_name_snapshot", d.inspector},
                {"inspection_type", "Move In Inspection"},
                {"inspected_at", InspectionDateTime::toStorage(d.inspectedAt)},
                {"status", "Completed"},
                {"total", d.total},
                {"satisfactory", d.satisfactory},
                {"defects", d.defects},
                {"na", d.na},
                {"notes", QString::fromUtf8(QJsonDocument(notes).toJson(QJsonDocument::Compact))},
            });
        }
        bench::call(server.origin, "POST", QStringLiteral("/rest/v1/inspections"), rows, server.serviceKey);
    }

    bench::signInCloud(server, workspace.email, workspace.password);
    QCoro::waitFor(AppContext::current().tenantSession().setActiveOrganization(org));

    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    if (QCoro::waitFor(store.allInspections()).size() != Inspections) // the first pull fills the file
        s.SkipWithError("the first pull did not bring every row");
    const bench::StraightRows rows(QCoro::waitFor(store.database()));
    bench::againstReference(
        s, "straight",
        [&] {
            network.startRecording();
            return bench::elapsedMs([&] {
                if (QCoro::waitFor(store.allInspections()).size() != Inspections)
                    s.SkipWithError("wrong count");
            });
        },
        [&] {
            QString error;
            const double sent = bench::replayMs(network.recorded(), &error);
            if (sent < 0)
                s.SkipWithError(error.toStdString().c_str());
            return sent + bench::elapsedMs([&] {
                       if (straightList(rows).size() != Inspections)
                           s.SkipWithError("the straight read did not find every row");
                   });
        });
    s.counters["rows"] = Inspections;
    s.counters["requests"] = double(network.recorded().size());
}
BENCHMARK(BM_InspectionListNoChangeSync)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
