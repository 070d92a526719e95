// Apartment inspection list reads over 2,000 inspections of 61 checklist items each: from the
// local file alone (local mode), and in cloud mode with a sync that finds nothing to change
// (the organization's 2,000 cloud rows pulled again and compared with the file). And one save into
// a file of 100,000 inspections, beside the same row written by a plain SQLite transaction: a save
// writes its own row, whatever the size of the file.
//
// The cloud case starts its own PostgreSQL and workspace server (tools/workspace-server/
// test-fixture.sh) unless KORVALINDE_WORKSPACE_STATE names the state file of a running one.

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int Inspections = 2000;
constexpr int Sections = 8;
constexpr int Items = 61;

QJsonObject payload(int n)
{
    QJsonObject items;
    for (int i = 0; i < Items; ++i) {
        const QString section = QStringLiteral("SECTION %1").arg(i % Sections);
        const QString item = QStringLiteral("Item %1").arg(i);
        const bool defect = (i + n) % 17 == 0;
        items.insert(
            section + QStringLiteral("::") + item,
            QJsonObject{{QStringLiteral("section"), section},
                        {QStringLiteral("item"), item},
                        {QStringLiteral("status"),
                         defect ? QStringLiteral("Defect") : QStringLiteral("Satisfactory")},
                        {QStringLiteral("description"), defect ? QStringLiteral("Loose hinge") : QString()},
                        {QStringLiteral("actionRequired"), defect ? QStringLiteral("Tighten") : QString()},
                        {QStringLiteral("photos"), QJsonArray()}});
    }
    return {{QStringLiteral("version"), 2},
            {QStringLiteral("inspectionType"), QStringLiteral("Move In Inspection")},
            {QStringLiteral("items"), items}};
}

InspectionDraft draft(int n)
{
    InspectionDraft d;
    const qint64 created = 1736521200000000LL + qint64(n) * 3600 * 1000000;
    d.apartmentNumber = QString::number(100 * (2 + n % 30) + n % 12);
    d.id = QStringLiteral("%1_%2").arg(created).arg(d.apartmentNumber);
    d.residentName = QStringLiteral("Resident %1").arg(n);
    d.inspector = QStringLiteral("Inspector");
    d.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(created + 600000000));
    d.total = Items;
    d.satisfactory = Items - 4;
    d.defects = 4;
    d.payload = payload(n);
    return d;
}

struct Home {
    QTemporaryDir dir;
    Home() { bench::installHome(dir); }
    ~Home() { AppContext::uninstall(); }
};

void BM_InspectionListLocal(benchmark::State& s)
{
    Home home;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    for (int i = 0; i < Inspections; ++i)
        QCoro::waitFor(store.saveInspection(draft(i)));
    for (auto _ : s) {
        const auto list = QCoro::waitFor(store.allInspections());
        if (list.size() != Inspections)
            s.SkipWithError("wrong count");
    }
    s.counters["rows"] = Inspections;
}
BENCHMARK(BM_InspectionListLocal)->Unit(benchmark::kMillisecond);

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

void BM_InspectionSaveIntoLargeFile(benchmark::State& s)
{
    Home home;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();
    fillInspectionFile(QCoro::waitFor(store.database()), LargeFile);
    qint64 n = 0;
    for (auto _ : s)
        QCoro::waitFor(store.saveInspection(savedDraft(n++)));
    s.counters["rows"] = LargeFile;
}
BENCHMARK(BM_InspectionSaveIntoLargeFile)->Unit(benchmark::kMillisecond);

// The reference: the same row, written by one INSERT OR REPLACE transaction on this thread.
void BM_InspectionRowWriteReference(benchmark::State& s)
{
    Home home;
    const QString path = QCoro::waitFor(InspectionDatabaseService::shared().database());
    QCoro::waitFor(InspectionDatabaseService::shared().close());
    fillInspectionFile(path, LargeFile);
    const QString name = QStringLiteral("bench-reference");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO inspections VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        qint64 n = 0;
        for (auto _ : s) {
            const InspectionDraft d = savedDraft(n++);
            QJsonObject payloadObject = d.payload;
            const QString when = InspectionDateTime::toStorage(d.inspectedAt);
            payloadObject.insert(QStringLiteral("inspectedAtUtc"), when);
            db.transaction();
            q.addBindValue(d.id);
            q.addBindValue(d.apartmentNumber);
            q.addBindValue(d.residentName);
            q.addBindValue(d.inspector);
            q.addBindValue(when);
            q.addBindValue(d.total);
            q.addBindValue(d.satisfactory);
            q.addBindValue(d.defects);
            q.addBindValue(d.na);
            q.addBindValue(QString::fromUtf8(QJsonDocument(payloadObject).toJson(QJsonDocument::Compact)));
            q.exec();
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(name);
    s.counters["rows"] = LargeFile;
}
BENCHMARK(BM_InspectionRowWriteReference)->Unit(benchmark::kMillisecond);

// --- cloud ---

void BM_InspectionListNoChangeSync(benchmark::State& s)
{
    const bench::WorkspaceServer& server = bench::workspaceServer(QStringLiteral("inspection-bench"));
    Home home;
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
    for (auto _ : s) {
        const auto list = QCoro::waitFor(store.allInspections());
        if (list.size() != Inspections)
            s.SkipWithError("wrong count");
    }
    s.counters["rows"] = Inspections;
}
BENCHMARK(BM_InspectionListNoChangeSync)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
