#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// The yardstick of a store's save: the bytes written durably and atomically to `path`, as a
// careful program writes one file (a temporary file beside it, flushed to the disk, renamed over
// it, the folder flushed so that the rename stays). False when any step fails.
bool durableWrite(const QString& path, const QByteArray& bytes);

// Times `save(n)` (one record saved into a store; it answers the bytes of that record as the store
// encodes it, none when the save failed) against a durable write of those bytes, iteration by
// iteration; `ratio` is save / write.
void saveAgainstDurableWrite(benchmark::State& s, const QString& referencePath,
                             const std::function<QByteArray(int n)>& save);

// Times saves into a store of `small` records and into one of `large`, each made by `prepare(dir,
// count)` (a home installed in dir, its store filled) and saved into once before the timing (the first save
// migrates a list stored in the older layout); `ratio` is the large store's save time / the small one's. The
// iterations time the large store's saves, each followed by a durable write of the bytes it saved:
// `write_ratio` is the large store's save time / that write's. `first_save_ms` is the large store's
// first save, the older layout's move into rows included. With `hold`, the list a page shows is
// read again before each save (not timed) and held while the save runs, as a page holds it:
// `hold_ms` is that read's median time at the large size (the next read after a save),
// `hold_mean_ms` its mean, `hold_longest_ms` its longest, `hold_small_ms` the median at
// the small size and `reread_ms` the median of a read made at once after it (no save between);
// `read_ratio` is hold_ms / reread_ms and `read_small_ratio` hold_ms / hold_small_ms.
void saveAtTwoSizes(benchmark::State& s, int small, int large,
                    const std::function<void(QTemporaryDir& dir, int count)>& prepare,
                    const std::function<QByteArray(int n)>& save, const std::function<void()>& hold = {});

} // namespace bench
