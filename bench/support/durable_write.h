#pragma once

#include <QByteArray>
#include <QString>

namespace bench {

// The yardstick of a store's save: the bytes written durably and atomically to `path`, as a
// careful program writes one file (a temporary file beside it, flushed to the disk, renamed over
// it). False when any step fails.
bool durableWrite(const QString& path, const QByteArray& bytes);

} // namespace bench
