/*
 * Writes files through to the disk, folder entry included, and measures store saves against such
 * writes. Both benchmarks take the bytes a save returns, write them to a reference file and
 * compare the summed times; only the save is reported as the iteration's time. The two-size
 * benchmark works through a small store first and then a large one, with the first home
 * uninstalled before the second is prepared.
 */
#include "durable_write.h"

#include "core/app_context.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <numeric>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

bool durableWrite(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // flush() hands Qt's own buffer to the system, and the fsync below covers only what the system
    // already has. After an early return QSaveFile drops its temporary file and the old file
    // stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // On the disk before the rename makes it the file (commit syncs too on most platforms; this
    // one does not depend on it).
    if (::fsync(file.handle()) != 0)
        return false;
    if (!file.commit())
        return false;
    // The rename is durable once the folder is flushed too: without it a power cut may bring the
    // old file back.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    const bool flushed = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    // False here can also mean that the new file is already in place but its folder could not be
    // flushed.
    return flushed;
}

void saveAgainstDurableWrite(benchmark::State& s, const QString& referencePath,
                             const std::function<QByteArray(int n)>& save)
{
    double saveMs = 0;
    double writeMs = 0;
    qint64 bytes = 0;
    int n = 0;
    for (auto _ : s) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray stored = save(n);
        const double saved = double(clock.nsecsElapsed()) / 1e6;
        if (stored.isEmpty())
            s.SkipWithError("the save failed");
        clock.restart();
        if (!durableWrite(referencePath, stored))
            s.SkipWithError("the reference write failed");
        const double write = double(clock.nsecsElapsed()) / 1e6;
        // The benchmark library takes seconds here, while the sums are kept in milliseconds. The
        // value counts only when the benchmark is registered with manual timing.
        s.SetIterationTime(saved / 1000.0);
        saveMs += saved;
        writeMs += write;
        bytes = stored.size();
        ++n;
    }
    s.counters["save_ms"] = saveMs / n;
    s.counters["durable_write_ms"] = writeMs / n;
    // A ratio of sums, not a mean of ratios: 30 ms of saves against 20 ms of writes gives 1.5.
    s.counters["ratio"] = saveMs / writeMs;
    s.counters["bytes"] = double(bytes);
}

void saveAtTwoSizes(benchmark::State& s, int small, int large,
                    const std::function<void(QTemporaryDir& dir, int count)>& prepare,
                    const std::function<QByteArray(int n)>& save, const std::function<void()>& hold)
{
    // The small store gets as many saves as the timed loop is set to run, so both sums can be
    // divided by the same number.
    const int rounds = int(s.max_iterations);
    // Raised at each save in both stores, so no number comes twice: with 10 rounds the small store
    // gets 0 to 10 and the large one 11 to 21.
    int n = 0;
    double firstMs = 0;
    QList<double> holds;   // each read after a save
    QList<double> rereads; // each read made at once after it
    const auto holdList = [&] {
        if (!hold)
            return;
        QElapsedTimer clock;
        clock.start();
        hold();
        holds.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        hold();
        rereads.append(double(clock.nsecsElapsed()) / 1e6);
    };
    // Takes a copy, so sorting leaves the caller's list in order. An even count gives the upper
    // middle: 1, 2, 3, 4 gives 3.
    const auto median = [](QList<double> times) {
        if (times.isEmpty())
            return 0.0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    // Answers the folder for the caller to keep while the home works in it. The second call
    // overwrites firstMs, so the large store's value is the one reported.
    const auto home = [&](int count) {
        auto dir = std::make_unique<QTemporaryDir>();
        prepare(*dir, count);
        QElapsedTimer clock;
        clock.start();
        if (save(n++).isEmpty())
            s.SkipWithError("the first save failed");
        firstMs = double(clock.nsecsElapsed()) / 1e6;
        return dir;
    };
    double smallMs = 0;
    {
        const auto dir = home(small);
        for (int i = 0; i < rounds; ++i) {
            holdList();
            QElapsedTimer clock;
            clock.start();
            if (save(n++).isEmpty())
                s.SkipWithError("the save failed");
            smallMs += double(clock.nsecsElapsed()) / 1e6;
        }
        // Must come before dir leaves its scope and deletes the folder.
        AppContext::uninstall();
    }
    const double holdSmallMs = median(holds);
    holds.clear();
    rereads.clear();
    double largeMs = 0;
    double writeMs = 0;
    const auto dir = home(large);
    const QString reference = dir->filePath(QStringLiteral("reference.json"));
    for (auto _ : s) {
        holdList();
        QElapsedTimer clock;
        clock.start();
        const QByteArray stored = save(n++);
        const double saved = double(clock.nsecsElapsed()) / 1e6;
        if (stored.isEmpty())
            s.SkipWithError("the save failed");
        clock.restart();
        if (!durableWrite(reference, stored))
            s.SkipWithError("the reference write failed");
        writeMs += double(clock.nsecsElapsed()) / 1e6;
        s.SetIterationTime(saved / 1000.0);
        largeMs += saved;
    }
    AppContext::uninstall();
    s.counters["small_ms"] = smallMs / rounds;
    s.counters["large_ms"] = largeMs / rounds;
    s.counters["ratio"] = largeMs / smallMs;
    s.counters["durable_write_ms"] = writeMs / rounds;
    s.counters["write_ratio"] = largeMs / writeMs;
    s.counters["first_save_ms"] = firstMs;
    if (hold) {
        s.counters["hold_ms"] = median(holds);
        s.counters["hold_mean_ms"] =
            holds.isEmpty() ? 0.0 : std::accumulate(holds.cbegin(), holds.cend(), 0.0) / double(holds.size());
        s.counters["hold_longest_ms"] =
            holds.isEmpty() ? 0.0 : *std::max_element(holds.cbegin(), holds.cend());
        s.counters["hold_small_ms"] = holdSmallMs;
        s.counters["reread_ms"] = median(rereads);
        s.counters["read_ratio"] = median(holds) / median(rereads);
        s.counters["read_small_ratio"] = median(holds) / holdSmallMs;
    }
}

} // namespace bench
