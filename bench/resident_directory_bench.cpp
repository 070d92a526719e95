// Resident directory throughput: the whole directory of 5,000 residents, 25 of them with a
// photo of about 40 KB still held locally (base64 in the list), saved and loaded as the local
// store does it (one row per resident beside the preferences), and one resident updated. Each
// beside its yardstick in the same run: a save and an update beside a durable atomic write of the
// bytes they store, a load beside the same rows read straight from SQLite, the JSON alone beside
// the same list written and read through QJsonDocument. `ratio` is ours / the reference's. Also the
// first read of 10,000 residents after a start against a plain parse of the same stored bytes.

#include "against_reference.h"
#include "bench_workspace.h"
#include "cold_first_read.h"
#include "core/app_context.h"
#include "core/directory/directory_state.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "durable_write.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "straight_rows.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int Residents = 5000;
constexpr int WithPhoto = 25;
constexpr int PhotoBytes = 40 * 1024;

QList<Resident> directory()
{
    const QString photo = [] {
        QByteArray bytes(PhotoBytes, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char& b : bytes)
            b = static_cast<char>(rng.generate());
        return QString::fromLatin1(bytes.toBase64());
    }();
    QList<Resident> list;
    list.reserve(Residents);
    for (int i = 0; i < Residents; ++i) {
        Resident r = bench::sampleResident(i, i);
        if (i % (Residents / WithPhoto) == 0)
            r.photoBase64 = photo;
        list.append(std::move(r));
    }
    return list;
}

struct BenchEnv {
    QTemporaryDir dir;
    QList<Resident> residents = directory();

    BenchEnv()
    {
        bench::installHome(dir);
        QCoro::waitFor(ResidentDirectoryService().save(residents));
    }
    ~BenchEnv() { AppContext::uninstall(); }

    QString reference() const { return dir.filePath(QStringLiteral("reference.json")); }
};

void BM_DirectorySave(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    const QByteArray stored = ResidentDirectoryService::encode(env.residents).toUtf8();
    bench::saveAgainstDurableWrite(s, env.reference(), [&](int) {
        QCoro::waitFor(service.save(env.residents));
        return stored;
    });
}
BENCHMARK(BM_DirectorySave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_DirectoryLoad(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    const bench::StraightRows rows(Environment::current().prefs().filePath());
    const QString key = directoryKeyOf(ResidentDirectoryService::BaseKey, QString());
    bench::againstReference(
        s, "straight_rows",
        [&] {
            return bench::elapsedMs([&] {
                const auto list = QCoro::waitFor(service.loadSaved());
                benchmark::DoNotOptimize(list.size());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                if (rows.list<Resident>(key).size() != Residents)
                    s.SkipWithError("the straight read did not find every row");
            });
        });
}
BENCHMARK(BM_DirectoryLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The first read after a start (a fresh home over the same folder each time) of 10,000 residents,
// against their stored bytes read from a file, parsed and each object made a resident.
void BM_LoadSaved10000(benchmark::State& s)
{
    QList<Resident> list;
    list.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        list.append(bench::sampleResident(i, i / 2));
    QTemporaryDir dir;
    bench::coldFirstRead(
        s, dir, [&] { bench::installHome(dir); },
        directoryKeyOf(ResidentDirectoryService::BaseKey, QString()), ResidentDirectoryService::encode(list),
        [] { return QCoro::waitFor(ResidentDirectoryService().loadSaved()).size(); },
        [](const QByteArray& bytes) {
            QList<Resident> residents = bench::plainRecords<Resident>(bytes);
            return residents.size();
        });
}
BENCHMARK(BM_LoadSaved10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_DirectoryUpdateOne(benchmark::State& s)
{
    BenchEnv env;
    ResidentDirectoryService service;
    Resident r = env.residents.at(Residents / 2);
    bench::saveAgainstDurableWrite(s, env.reference(), [&](int n) {
        r.notes = QStringLiteral("edit %1").arg(n);
        QCoro::waitFor(service.updateResident(r));
        return ResidentDirectoryService::encode({r}).toUtf8();
    });
}
BENCHMARK(BM_DirectoryUpdateOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// One resident saved (as the profile page saves it) into a directory of 100,000 against one of
// 1,000, each kept first in the older layout (one text): a save writes its own row whatever the
// size of the directory. `ratio` is the save at 100,000 / the save at 1,000, `write_ratio` the save
// at 100,000 / a durable write of the resident's bytes. With `held`, the page holds the directory it
// shows meanwhile (read again before each save, not timed; `hold_ms` is that read at 100,000, see
// saveAtTwoSizes() for the reads it is set beside); with `import`, the resident is imported as the
// page imports a workbook (merged into the directory as it stands).
void directorySaveAtTwoSizes(benchmark::State& s, bool held, bool import)
{
    QList<Resident> residents;
    residents.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        residents.append(bench::sampleResident(i, i));
    int count = 0;
    const auto prepare = [&](QTemporaryDir& dir, int n) {
        bench::installHome(dir);
        count = n;
        Environment::current().prefs().setString(directoryKeyOf(ResidentDirectoryService::BaseKey, QString()),
                                                 ResidentDirectoryService::encode(residents.first(n)));
    };
    QList<Resident> shown;
    std::function<void()> hold;
    if (held)
        hold = [&] { shown = QCoro::waitFor(ResidentDirectoryService().loadSaved()); };
    bench::saveAtTwoSizes(
        s, 1000, 100000, prepare,
        [&](int n) {
            Resident r = residents[(n * 7919) % count];
            r.notes = QStringLiteral("edit %1").arg(n);
            if (import) {
                QCoro::waitFor(DirectorySyncService().importResidents({r}));
            } else {
                QCoro::waitFor(DirectorySyncService().saveResident(r));
            }
            return ResidentDirectoryService::encode({r}).toUtf8();
        },
        hold);
}

void BM_DirectorySaveOneAt100000Against1000(benchmark::State& s)
{
    directorySaveAtTwoSizes(s, false, false);
}
BENCHMARK(BM_DirectorySaveOneAt100000Against1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

void BM_DirectorySaveOneHeldAt100000Against1000(benchmark::State& s, bool import)
{
    directorySaveAtTwoSizes(s, true, import);
}
BENCHMARK_CAPTURE(BM_DirectorySaveOneHeldAt100000Against1000, save, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_DirectorySaveOneHeldAt100000Against1000, import, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// A workbook of 5,000 residents imported into a directory of 100,000 against the same into one of
// 1,000, the page holding the directory it shows (read again before each import, not timed). The
// sheet names residents 0 to 4,999 with a new telephone number each time: the first import (not
// timed) adds the 4,000 the small directory lacks, each timed one changes 5,000 residents at both
// sizes. `ratio` is the import at 100,000 / the import at 1,000, `write_ratio` it / a durable
// write of the sheet's residents' bytes. With `wholeList`, the merged directory is written whole
// through the cloud's save, as the page imported before.
void BM_DirectoryImport5000HeldAt100000Against1000(benchmark::State& s, bool wholeList)
{
    QList<Resident> residents;
    residents.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        residents.append(bench::sampleResident(i, i));
    const auto prepare = [&](QTemporaryDir& dir, int n) {
        bench::installHome(dir);
        Environment::current().prefs().setString(directoryKeyOf(ResidentDirectoryService::BaseKey, QString()),
                                                 ResidentDirectoryService::encode(residents.first(n)));
    };
    QList<Resident> shown;
    const auto hold = [&] { shown = QCoro::waitFor(ResidentDirectoryService().loadSaved()); };
    bench::saveAtTwoSizes(
        s, 1000, 100000, prepare,
        [&](int n) {
            QList<Resident> sheet = residents.first(5000);
            for (Resident& r : sheet)
                r.phone = QStringLiteral("555-%1").arg(n);
            if (wholeList) {
                QCoro::waitFor(DirectorySyncService().saveForCloud([&](QList<Resident> stored) {
                    return ResidentSpreadsheetImport::mergeInto(std::move(stored), sheet);
                }));
            } else {
                QCoro::waitFor(DirectorySyncService().importResidents(sheet));
            }
            return ResidentDirectoryService::encode(sheet).toUtf8();
        },
        hold);
}
BENCHMARK_CAPTURE(BM_DirectoryImport5000HeldAt100000Against1000, rows, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_DirectoryImport5000HeldAt100000Against1000, whole_list, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The one-time move of a directory of 100,000 kept in the older layout (one text) into rows, at
// its first read, against the first read of the same directory already kept as rows: both in a
// home opened afresh on its file, nothing of the list in memory. `ratio` is move / read.
// `move_longest_hold_ms` is the longest the thread's event loop went without turning during the
// moves: what a page's ring cannot be redrawn for.
void BM_DirectoryMoveAt100000AgainstFirstRead(benchmark::State& s)
{
    QList<Resident> residents;
    residents.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        residents.append(bench::sampleResident(i, i));
    const QString text = ResidentDirectoryService::encode(residents);
    const QString key = directoryKeyOf(ResidentDirectoryService::BaseKey, QString());
    double longestHold = 0;
    // The timed read, in a home opened afresh on the file `fill` wrote.
    const auto firstRead = [&](const std::function<void()>& fill, double* hold) {
        QTemporaryDir dir;
        bench::installHome(dir);
        fill();
        AppContext::uninstall();
        bench::installHome(dir);
        double ms = 0;
        {
            ResidentDirectoryService service;
            QElapsedTimer sinceTurn;
            QTimer turns;
            turns.setInterval(1);
            QObject::connect(&turns, &QTimer::timeout, [&] {
                if (hold)
                    *hold = std::max(*hold, double(sinceTurn.nsecsElapsed()) / 1e6);
                sinceTurn.restart();
            });
            ms = bench::elapsedMs([&] {
                sinceTurn.start();
                turns.start();
                if (QCoro::waitFor(service.loadSaved()).size() != residents.size())
                    s.SkipWithError("the read did not find every resident");
                if (hold)
                    *hold = std::max(*hold, double(sinceTurn.nsecsElapsed()) / 1e6);
                turns.stop();
            });
        }
        AppContext::uninstall();
        return ms;
    };
    bench::againstReference(
        s, "first_read",
        [&] { return firstRead([&] { Environment::current().prefs().setString(key, text); }, &longestHold); },
        [&] {
            return firstRead([&] { QCoro::waitFor(ResidentDirectoryService().save(residents)); }, nullptr);
        });
    s.counters["move_longest_hold_ms"] = longestHold;
}
BENCHMARK(BM_DirectoryMoveAt100000AgainstFirstRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The JSON part alone, to tell it from the store's write.
void BM_DirectoryEncode(benchmark::State& s)
{
    const QList<Resident> residents = directory();
    bench::againstReference(
        s, "qjsondocument",
        [&] {
            return bench::elapsedMs(
                [&] { benchmark::DoNotOptimize(ResidentDirectoryService::encode(residents).size()); });
        },
        [&] {
            return bench::elapsedMs([&] {
                QJsonArray list;
                for (const Resident& r : residents)
                    list.append(r.toJson());
                benchmark::DoNotOptimize(QJsonDocument(list).toJson(QJsonDocument::Compact).size());
            });
        });
}
BENCHMARK(BM_DirectoryEncode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_DirectoryDecode(benchmark::State& s)
{
    const QString stored = ResidentDirectoryService::encode(directory());
    bench::againstReference(
        s, "qjsondocument",
        [&] {
            return bench::elapsedMs(
                [&] { benchmark::DoNotOptimize(ResidentDirectoryService::decode(stored).size()); });
        },
        [&] {
            return bench::elapsedMs([&] {
                QList<Resident> list;
                for (const QJsonValue& v : QJsonDocument::fromJson(stored.toUtf8()).array())
                    list.append(Resident::fromJson(v.toObject()));
                benchmark::DoNotOptimize(list.size());
            });
        });
}
BENCHMARK(BM_DirectoryDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
