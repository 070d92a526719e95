#include "durable_write.h"

#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QElapsedTimer>
#include <QSaveFile>

#include <unistd.h>

namespace bench {

bool durableWrite(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // On the disk before the rename makes it the file (commit syncs too on most platforms; this
    // one does not depend on it).
    if (::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}

void saveAgainstDurableWrite(benchmark::State& s, const QString& key, const QString& referencePath,
                             const std::function<bool(int n)>& save)
{
    PreferencesStore& prefs = Environment::current().prefs();
    double saveMs = 0;
    double writeMs = 0;
    double prefsMs = 0;
    qint64 bytes = 0;
    int n = 0;
    for (auto _ : s) {
        QElapsedTimer clock;
        clock.start();
        if (!save(n))
            s.SkipWithError("the save failed");
        const double saved = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray stored = prefs.stringOr(key).toUtf8();
        clock.restart();
        if (!durableWrite(referencePath, stored))
            s.SkipWithError("the reference write failed");
        const double write = double(clock.nsecsElapsed()) / 1e6;
        const QString text = QString::fromUtf8(stored);
        clock.restart();
        prefs.setString(key + QStringLiteral(".bench_copy"), text); // beside the store's own key
        prefsMs += double(clock.nsecsElapsed()) / 1e6;
        s.SetIterationTime(saved / 1000.0);
        saveMs += saved;
        writeMs += write;
        bytes = stored.size();
        ++n;
    }
    s.counters["save_ms"] = saveMs / n;
    s.counters["durable_write_ms"] = writeMs / n;
    s.counters["prefs_write_ms"] = prefsMs / n;
    s.counters["ratio"] = saveMs / writeMs;
    s.counters["MB"] = double(bytes) / 1e6;
}

} // namespace bench
