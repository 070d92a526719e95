// Apartment inspection list reads over 2,000 inspections of 61 checklist items each: from the
// local file alone (local mode), and in cloud mode with a sync that finds nothing to change
// (the organization's 2,000 cloud rows pulled again and compared with the file).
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
