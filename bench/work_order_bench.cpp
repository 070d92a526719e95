// Service request store: the first `all` after a start over 10,000 requests kept on this computer
// (no cloud: the store opened, its rows read, decoded, sorted) against the same records' JSON text
// read from a file and parsed, saving one request into those 10,000 against a durable atomic write
// of that request's bytes, one save at 100,000 requests against one at 1,000, and a read of 1,000 requests
// against the workspace server when nothing changed (three cloud lists, the merge and the local write)
// against the same requests sent straight and the list's rows read straight. `ratio` is the store's time /
// the reference's.
//
// The cloud case starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in
// a temporary folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/work_order_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/saas/saas_runtime.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "core/work_orders/work_order_service.h"
#include "durable_write.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "rest_replay.h"
#include "straight_rows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace {

QList<WorkOrder> requests(int count)
{
    QList<WorkOrder> list;
    list.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        WorkOrder w;
        w.id = QString::number(1'735'718'400'000'000LL + i * 1'000'003LL);
        w.requestNumber = QStringLiteral("SR-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        w.apartmentNumber = QString::number(100 * (2 + i / 20 % 30) + i % 20);
        w.residentName = QStringLiteral("Resident Number %1").arg(i);
        w.residentPhone = QStringLiteral("+1 555 %1").arg(1000 + i % 9000);
        w.residentEmail = QStringLiteral("resident%1@example.com").arg(i);
        w.title = QStringLiteral("Kitchen sink clogged again");
        w.requestCategory = QStringLiteral("Plumbing");
        w.requestType = QStringLiteral("Sink Clogged");
        w.description =
            QStringLiteral("Water drains slowly since Monday; tried a plunger. Call before coming.");
        w.priority = i % 7 ? QStringLiteral("Medium") : QStringLiteral("High");
        w.status = i % 3 ? QStringLiteral("Open") : QStringLiteral("Completed");
        w.cost = i % 5 * 12.5;
        w.notificationStatus = QStringLiteral("Sent");
        // Stored in random order: the read sorts.
        w.createdAt = start.addSecs(static_cast<qint64>(i) * 7919 % (count * 60));
        if (w.status == QLatin1String("Completed"))
            w.completedAt = w.createdAt.addDays(1);
        list.append(std::move(w));
    }
    return list;
}

// The home's network records what the client sends, when one is given.
void installHome(QTemporaryDir& dir, std::unique_ptr<QNetworkAccessManager> network = nullptr)
{
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    parts.network = std::move(network);
    bench::installHome(dir, std::move(parts));
}

// The first read after a start: each iteration installs a fresh home over the same folder, so the
// store file is opened and its rows read as at a start, nothing served from memory. Beside it the
// same stored records read plainly: their JSON text read from a file, parsed, each object
// converted, sorted newest first.
void BM_AllLocal10000(benchmark::State& s)
{
    QTemporaryDir dir;
    installHome(dir);
    const QString stored = WorkOrderService::encode(requests(10000));
    Environment::current().prefs().setString(WorkOrderService::LocalKey, stored);
    // The first read moves the stored text into rows, once, before the timing.
    QCoro::waitFor(WorkOrderService().all());
    AppContext::uninstall();
    const QString plainPath = dir.filePath(QStringLiteral("plain.json"));
    if (!bench::durableWrite(plainPath, stored.toUtf8()))
        throw std::runtime_error("the reference file could not be written");
    bench::againstReference(
        s, "plain_json",
        [&] {
            installHome(dir);
            const double ms = bench::elapsedMs([&] {
                WorkOrderService store;
                const auto list = QCoro::waitFor(store.all());
                if (list.size() != 10000)
                    s.SkipWithError("the first read did not find every request");
            });
            AppContext::uninstall();
            return ms;
        },
        [&] {
            return bench::elapsedMs([&] {
                QFile file(plainPath);
                if (!file.open(QIODevice::ReadOnly))
                    s.SkipWithError("the reference file could not be read");
                const QJsonArray read = QJsonDocument::fromJson(file.readAll()).array();
                QList<WorkOrder> list;
                list.reserve(read.size());
                for (const QJsonValue& value : read)
                    list.append(WorkOrder::fromJson(value.toObject()));
                std::stable_sort(list.begin(), list.end(), [](const WorkOrder& a, const WorkOrder& b) {
                    return a.createdAt > b.createdAt;
                });
                benchmark::DoNotOptimize(list.size());
            });
        });
}
BENCHMARK(BM_AllLocal10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// One new request saved into 10,000 kept on this computer, against a durable atomic write of that
// request's bytes. Each iteration times both, one after the other; `ratio` is save / write.
void BM_SaveInto10000AgainstDurableWrite(benchmark::State& s)
{
    QTemporaryDir dir;
    installHome(dir);
    const QList<WorkOrder> list = requests(10000);
    Environment::current().prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(list));
    const QString reference = dir.filePath(QStringLiteral("reference.json"));
    WorkOrderService store;
    // The first save moves the stored list into rows, and its insert gives the list in memory
    // room at its front: both happen once, not at every save.
    WorkOrder first = list.front();
    first.id = QString::number(1'899'999'999'999'999LL);
    first.createdAt = QDateTime(QDate(2026, 5, 31), QTime(9, 0));
    bench::run(store.save(first));
    bench::saveAgainstDurableWrite(s, reference, [&](int n) {
        WorkOrder w = list[n % list.size()];
        w.id = QString::number(1'900'000'000'000'000LL + n);
        w.createdAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(n);
        return bench::run(store.save(w)) ? WorkOrderService::encode({w}).toUtf8() : QByteArray();
    });
    AppContext::uninstall();
}
BENCHMARK(BM_SaveInto10000AgainstDurableWrite)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// One request saved into 100,000 against one saved into 1,000: a save writes its own record,
// whatever the size of the list. `ratio` is the save at 100,000 / the save at 1,000.
void BM_SaveAt100000Against1000(benchmark::State& s)
{
    const QList<WorkOrder> list = requests(100000);
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        installHome(dir);
        Environment::current().prefs().setString(WorkOrderService::LocalKey,
                                                 WorkOrderService::encode(list.first(count)));
    };
    bench::saveAtTwoSizes(s, 1000, 100000, prepare, [&](int n) {
        WorkOrder w = list[n % 1000];
        w.id = QString::number(1'900'000'000'000'000LL + n);
        w.createdAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(n);
        return bench::run(WorkOrderService().save(w)) ? WorkOrderService::encode({w}).toUtf8() : QByteArray();
    });
}
BENCHMARK(BM_SaveAt100000Against1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// --- Against the workspace server ------------------------------------------------------------

void BM_SyncUnchanged1000(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("work-order-bench"));
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QString& org = workspace.organizationId;

    QTemporaryDir dir;
    auto recording = std::make_unique<bench::RecordingNetwork>();
    bench::RecordingNetwork& network = *recording;
    installHome(dir, std::move(recording));
    SaasRuntime::setBuildConfig(SaasConfig{});
    bench::signInCloud(ws, workspace.email, workspace.password);
    PreferencesStore& prefs = Environment::current().prefs();

    const QList<WorkOrder> list = requests(1000);
    QJsonArray rows;
    for (const WorkOrder& w : list)
        rows.append(SupabaseWorkOrderRepository::toRow(w, org, workspace.ownerId, {}, {}));
    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/work_orders"), rows, ws.serviceKey,
                ws.serviceKey);
    const QString key = WorkOrderService::BaseKey + QStringLiteral(".org.") + org;
    prefs.setString(key, WorkOrderService::encode(list));
    prefs.setBool(key + WorkOrderService::SeededSuffix, true);

    WorkOrderService store;
    const bench::StraightRows stored(prefs.filePath());
    bench::againstReference(
        s, "straight",
        [&] {
            network.startRecording();
            return bench::elapsedMs([&] {
                const auto merged = QCoro::waitFor(store.all());
                if (merged.size() != list.size())
                    s.SkipWithError("the list changed");
            });
        },
        [&] {
            QString error;
            const double sent = bench::replayMs(network.recorded(), &error);
            if (sent < 0)
                s.SkipWithError(error.toStdString().c_str());
            return sent + bench::elapsedMs([&] {
                       if (stored.list<WorkOrder>(key).size() != list.size())
                           s.SkipWithError("the straight read did not find every row");
                   });
        });
    s.counters["requests"] = double(network.recorded().size());
    AppContext::uninstall();
}
BENCHMARK(BM_SyncUnchanged1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
