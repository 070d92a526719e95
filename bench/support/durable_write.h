#pragma once

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// The yardstick of a store's save: the bytes written durably and atomically to `path`, as a
// careful program writes one file (a temporary file beside it, flushed to the disk, renamed over
// it). False when any step fails.
bool durableWrite(const QString& path, const QByteArray& bytes);

// Times `save(n)` (one record saved into the store whose text is under `key`) against a durable
// write of the text it stored, iteration by iteration; `ratio` is save / write, and
// `prefs_write_ms` the preferences store's own write of that text under a key beside it.
void saveAgainstDurableWrite(benchmark::State& s, const QString& key, const QString& referencePath,
                             const std::function<bool(int n)>& save);

} // namespace bench
