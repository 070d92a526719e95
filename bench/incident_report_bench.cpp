// Incident reports: the first read of 10,000 reports (of one apartment) after a start against a
// plain parse of the same stored bytes (parsed, each object made a report, the apartment's kept,
// latest first); a list load of 2,000 reports with one attachment each against the workspace
// server when nothing changed (two cloud reads of reports and photo rows, the attachments found
// in the download cache, the merge and the local write), beside the same requests sent straight
// and the list's rows read straight from SQLite. `ratio` is the store's time / the reference's.
//
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/incident_report_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "cold_first_read.h"
#include "core/app_context.h"
#include "core/incidents/incident_report_service.h"
#include "core/incidents/supabase_incident_repository.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "durable_write.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "rest_replay.h"
#include "straight_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int Count = 2000;

IncidentReport sample(int i)
{
    IncidentReport r;
    r.id = QString::number(1'735'718'400'000'000LL + i * 1'000'003LL);
    r.apartmentNumber = QString::number(100 * (2 + i / 20 % 30) + i % 20);
    r.dateTime =
        QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(static_cast<qint64>(i) * 7919 % (Count * 60));
    r.type = QStringLiteral("Water Leak / Flood");
    r.location = QStringLiteral("Kitchen");
    r.peopleInvolved = QStringLiteral("Resident Number %1").arg(i);
    r.description = QStringLiteral("Water came through the ceiling light fixture; the valve was closed.");
    r.actionsTaken = QStringLiteral("Power switched off, plumber called.");
    r.status = i % 3 ? QStringLiteral("Open") : QStringLiteral("Closed");
    return r;
}

// One report saved into 100,000 against one saved into 1,000, each list kept first in the older
// layout (one text): a save writes its own row whatever the size of the list. `ratio` is the save
// at 100,000 / the save at 1,000, `write_ratio` the save at 100,000 / a durable write of the
// report's bytes.
void BM_SaveAt100000Against1000(benchmark::State& s)
{
    QList<IncidentReport> list;
    list.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        list.append(sample(i));
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        bench::installHome(dir);
        Environment::current().prefs().setString(IncidentReportService::LocalKey,
                                                 IncidentReportService::encode(list.first(count)));
    };
    bench::saveAtTwoSizes(s, 1000, 100000, prepare, [&](int n) {
        IncidentReport r = list[n % 1000];
        r.id = QString::number(1'900'000'000'000'000LL + n);
        r.dateTime = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(n);
        QCoro::waitFor(IncidentReportService().save(r)); // false in local mode: no cloud copy
        return IncidentReportService::encode({r}).toUtf8();
    });
}
BENCHMARK(BM_SaveAt100000Against1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_AllLocal10000(benchmark::State& s)
{
    const QString apartment = QStringLiteral("1204");
    QList<IncidentReport> list;
    list.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        list.append(sample(i));
        list.back().apartmentNumber = apartment;
    }
    QTemporaryDir dir;
    bench::coldFirstRead(
        s, dir, [&] { bench::installHome(dir); }, IncidentReportService::LocalKey,
        IncidentReportService::encode(list),
        [&] { return QCoro::waitFor(IncidentReportService().all(apartment)).size(); },
        [&](const QByteArray& bytes) {
            QList<IncidentReport> reports = bench::plainRecords<IncidentReport>(bytes);
            return IncidentReportService::forApartment(reports, apartment).size();
        });
}
BENCHMARK(BM_AllLocal10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_LoadUnchanged2000WithAttachments(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("incident-bench"));
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QString& org = workspace.organizationId;

    QTemporaryDir dir;
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    auto recording = std::make_unique<bench::RecordingNetwork>();
    bench::RecordingNetwork& network = *recording;
    parts.network = std::move(recording);
    bench::installHome(dir, std::move(parts));
    SaasRuntime::setBuildConfig(SaasConfig{});
    bench::signInCloud(ws, workspace.email, workspace.password);
    BackendClient* client = SaasRuntime::client();

    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/buildings"),
                QJsonObject{{"organization_id", org}, {"name", "Tower"}}, ws.serviceKey, ws.serviceKey);
    QJsonArray rows;
    QJsonArray photos;
    for (int i = 0; i < Count; ++i) {
        const IncidentReport r = sample(i);
        QJsonObject row = SupabaseIncidentRepository::toRow(r, org, QJsonValue(), QJsonValue());
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.insert(QStringLiteral("id"), id);
        rows.append(row);
        const QByteArray bytes = QByteArray("jpeg bytes of ") + r.id.toLatin1();
        // Named as the client names an upload: the content hash marks a cached copy as current.
        const QString path = org + QStringLiteral("/incidents/") + r.id + QLatin1Char('/') +
                             OrganizationMediaStorage::objectFileName(QStringLiteral("photo.jpg"), bytes);
        photos.append(QJsonObject{{"organization_id", org}, {"incident_id", id}, {"storage_path", path}});
        bench::run(client->storage()
                       .from(OrganizationMediaStorage::Bucket)
                       .upload(path, bytes, QStringLiteral("image/jpeg"), QStringLiteral("3600"), true));
    }
    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/incidents"), rows, ws.serviceKey, ws.serviceKey);
    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/incident_photos"), photos, ws.serviceKey,
                ws.serviceKey);

    IncidentReportService store;
    const QString apartment = sample(0).apartmentNumber;
    // The first load fills the local list and the download cache.
    bench::run(store.all(apartment));
    const bench::StraightRows stored(Environment::current().prefs().filePath());
    const QString key = TenantScopedStorage::keyFor(IncidentReportService::BaseKey, org);
    bench::againstReference(
        s, "straight",
        [&] {
            network.startRecording();
            return bench::elapsedMs([&] {
                const auto listed = bench::run(store.all(apartment));
                benchmark::DoNotOptimize(listed.size());
                if (listed.isEmpty() ||
                    listed.first().attachments.value(0).startsWith(OrganizationMediaStorage::ReferencePrefix))
                    s.SkipWithError("an attachment was not cached");
            });
        },
        [&] {
            QString error;
            const double sent = bench::replayMs(network.recorded(), &error);
            if (sent < 0)
                s.SkipWithError(error.toStdString().c_str());
            return sent + bench::elapsedMs([&] {
                       if (stored.list<IncidentReport>(key).size() != Count)
                           s.SkipWithError("the straight read did not find every row");
                   });
        });
    s.counters["requests"] = double(network.recorded().size());
    AppContext::uninstall();
}
BENCHMARK(BM_LoadUnchanged2000WithAttachments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
