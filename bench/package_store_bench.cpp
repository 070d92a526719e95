// The parcel store: the first read of 10,000 parcels after a start against a plain parse of the
// same stored bytes (parsed, each object made a parcel, newest first); one parcel saved into 10,000 kept on
// this computer against a durable atomic write of that parcel's bytes, and one receive as the front desk
// makes it (save, notify, reload) in an organization of 5,000 parcels against the workspace server, beside
// the same requests sent straight, a durable write of the parcel's bytes and the list's rows read straight
// from SQLite. `ratio` is the store's time / the reference's.
//
// The cloud case starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in
// a temporary folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/package_store_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "cold_first_read.h"
#include "core/app_context.h"
#include "core/front_desk/package_service.h"
#include "core/saas/saas_runtime.h"
#include "durable_write.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "rest_replay.h"
#include "sample_parcels.h"
#include "straight_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_AllLocal10000(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::coldFirstRead(
        s, dir, [&] { bench::installParcelHome(dir); }, PackageService::BaseKey + QStringLiteral(".local"),
        PackageService::encode(bench::sampleParcels(10000, 1'735'718'400'000'000LL)),
        [] { return bench::run(PackageService().all()).size(); },
        [](const QByteArray& bytes) {
            QList<PackageRecord> list = bench::plainRecords<PackageRecord>(bytes);
            sortNewestFirst(list);
            return list.size();
        });
}
BENCHMARK(BM_AllLocal10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One parcel received into 10,000 kept on this computer, against a durable atomic write of that
// parcel's bytes. Each iteration times both, one after the other; `ratio` is save / write.
void BM_SaveInto10000AgainstDurableWrite(benchmark::State& s)
{
    QTemporaryDir dir;
    bench::installParcelHome(dir);
    const QString key = PackageService::BaseKey + QStringLiteral(".local");
    const QList<PackageRecord> list = bench::sampleParcels(10000, 1'735'718'400'000'000LL);
    Environment::current().prefs().setString(key, PackageService::encode(list));
    const QString reference = dir.filePath(QStringLiteral("reference.json"));
    PackageService store;
    // The first save moves the stored list into rows, and its insert gives the list in memory
    // room at its front: both happen once, not at every save.
    PackageRecord first = list.front();
    first.id = QStringLiteral("PKG-%1").arg(1'899'999'999'999'999LL);
    first.receivedAt = QDateTime(QDate(2026, 5, 31), QTime(9, 0));
    bench::run(store.save(first));
    bench::saveAgainstDurableWrite(s, reference, [&](int n) {
        PackageRecord p = list[n % list.size()];
        p.id = QStringLiteral("PKG-%1").arg(1'900'000'000'000'000LL + n);
        p.status = PackageRecord::Received;
        p.receivedAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(n);
        return bench::run(store.save(p)) ? PackageService::encode({p}).toUtf8() : QByteArray();
    });
    AppContext::uninstall();
}
BENCHMARK(BM_SaveInto10000AgainstDurableWrite)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// One parcel received into 100,000 against one received into 1,000, each list kept first in the
// older layout (one text): a save writes its own row whatever the size of the list. `ratio` is
// the save at 100,000 / the save at 1,000, `write_ratio` the save at 100,000 / a durable write of
// the parcel's bytes.
void BM_SaveAt100000Against1000(benchmark::State& s)
{
    const QList<PackageRecord> list = bench::sampleParcels(100000, 1'735'718'400'000'000LL);
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        bench::installParcelHome(dir);
        Environment::current().prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                                                 PackageService::encode(list.first(count)));
    };
    bench::saveAtTwoSizes(s, 1000, 100000, prepare, [&](int n) {
        PackageRecord p = list[n % 1000];
        p.id = QStringLiteral("PKG-%1").arg(1'900'000'000'000'000LL + n);
        p.status = PackageRecord::Received;
        // After every sample parcel: received now, it heads the list.
        p.receivedAt = QDateTime(QDate(2027, 1, 1), QTime(9, 0)).addSecs(n);
        return bench::run(PackageService().save(p)) ? PackageService::encode({p}).toUtf8() : QByteArray();
    });
}
BENCHMARK(BM_SaveAt100000Against1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The same while the front desk holds the list it shows (read again before each save, not timed):
// one parcel received now (it heads the list), and one back-dated into the middle of the list.
// `ratio` is the save at 100,000 / the save at 1,000; `hold_ms` the page's read at 100,000.
void BM_SaveHeldAt100000Against1000(benchmark::State& s, bool backDated)
{
    const qint64 start = 1'735'718'400'000'000LL;
    const QList<PackageRecord> list = bench::sampleParcels(100000, start);
    int count = 0;
    const auto prepare = [&](QTemporaryDir& dir, int n) {
        bench::installParcelHome(dir);
        count = n;
        Environment::current().prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                                                 PackageService::encode(list.first(n)));
    };
    QList<PackageRecord> held;
    const auto hold = [&] { held = bench::run(PackageService().all()); };
    bench::saveAtTwoSizes(
        s, 1000, 100000, prepare,
        [&](int n) {
            PackageRecord p = list[n % 1000];
            p.id = QStringLiteral("PKG-%1").arg(1'900'000'000'000'000LL + n);
            p.status = PackageRecord::Received;
            // Back-dated: between the middle two parcels of the list as it stands.
            p.receivedAt = backDated ? list[count / 2].receivedAt.addSecs(-1 - n % 500)
                                     : QDateTime(QDate(2027, 1, 1), QTime(9, 0)).addSecs(n);
            return bench::run(PackageService().save(p)) ? PackageService::encode({p}).toUtf8() : QByteArray();
        },
        hold);
}
BENCHMARK_CAPTURE(BM_SaveHeldAt100000Against1000, now, false)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveHeldAt100000Against1000, back_dated, true)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// --- Against the workspace server ------------------------------------------------------------

void BM_Receive5000(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("front-desk-bench"));
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QString& org = workspace.organizationId;

    QTemporaryDir dir;
    bench::RecordingNetwork& network = bench::installCloudParcelHome(dir, ws, workspace);
    PreferencesStore& prefs = Environment::current().prefs();

    const qint64 base = 1'735'718'400'000'000LL + (QDateTime::currentMSecsSinceEpoch() % 1'000'000) * 100'000;
    const QList<PackageRecord> list = bench::sampleParcels(5000, base);
    for (qsizetype from = 0; from < list.size(); from += 1000) {
        QJsonArray rows;
        for (qsizetype i = from; i < std::min<qsizetype>(from + 1000, list.size()); ++i)
            rows.append(list[i].toCloudRow(org));
        bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/packages"), rows, ws.serviceKey,
                    ws.serviceKey);
    }
    const QString key = PackageService::BaseKey + QStringLiteral(".org.") + org;
    prefs.setString(key, PackageService::encode(list));
    prefs.setBool(key + PackageService::SeededSuffix, true);

    PackageService store;
    qint64 next = base + 10'000'000;
    const bench::StraightRows rows(prefs.filePath());
    const QString reference = dir.filePath(QStringLiteral("reference.json"));
    QByteArray received;
    bench::againstReference(
        s, "straight",
        [&] {
            PackageRecord p = list.first();
            p.id = QStringLiteral("PKG-%1").arg(next++);
            p.status = PackageRecord::Received;
            p.receivedAt = QDateTime::currentDateTime();
            p.notificationPreference = QStringLiteral("Email");
            p.notificationStatus = PackageRecord::Pending;
            received = PackageService::encode({p}).toUtf8();
            network.startRecording();
            return bench::elapsedMs([&] {
                if (!bench::run(store.save(p)))
                    s.SkipWithError("the save did not reach the cloud");
                const PackageNotificationResult sent = bench::run(store.notifyResident(p));
                if (sent.status != PackageRecord::Sent)
                    s.SkipWithError("the notification was not sent");
                // The page then shows the list as stored here, as the front desk does after a receive.
                const PackageService::Listing shown = bench::run(store.localListing());
                benchmark::DoNotOptimize(shown.records.size());
            });
        },
        [&] {
            QString error;
            const double sent = bench::replayMs(network.recorded(), &error);
            if (sent < 0)
                s.SkipWithError(error.toStdString().c_str());
            return sent + bench::elapsedMs([&] {
                       if (!bench::durableWrite(reference, received))
                           s.SkipWithError("the reference write failed");
                       if (rows.list<PackageRecord>(key).size() < list.size())
                           s.SkipWithError("the straight read did not find every row");
                   });
        });
    s.counters["requests"] = double(network.recorded().size());
    AppContext::uninstall();
}
BENCHMARK(BM_Receive5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
