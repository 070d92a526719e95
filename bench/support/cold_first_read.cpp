/*
 * Compares two ways of getting the same records: a store's first read in a newly installed home,
 * and a parse of a plain file. The list is first stored and read once in a home of its own, which
 * gives the expected count, and that home is uninstalled before the timed rounds. Both sides
 * install and uninstall their home outside the measured span and must find that same count, or the
 * benchmark is marked as failed.
 */
#include "cold_first_read.h"

#include "against_reference.h"
#include "core/app_context.h"
#include "durable_write.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace bench {

void coldFirstRead(benchmark::State& s, QTemporaryDir& dir, const std::function<void()>& install,
                   const QString& key, const QString& storedText, const std::function<qsizetype()>& read,
                   const std::function<qsizetype(const QByteArray&)>& plain)
{
    // Looks up the current environment when it is called, not here: the overload below runs
    // install() first, so the list goes into that home.
    const auto store = [&] {
        if (!Environment::current().prefs().setString(key, storedText))
            throw std::runtime_error("the list could not be stored");
    };
    coldFirstRead(s, dir, install, store, storedText.toUtf8(), read, plain);
}

void coldFirstRead(benchmark::State& s, QTemporaryDir& dir, const std::function<void()>& install,
                   const std::function<void()>& store, const QByteArray& plainBytes,
                   const std::function<qsizetype()>& read,
                   const std::function<qsizetype(const QByteArray&)>& plain)
{
    install();
    store();
    const qsizetype count = read(); // moves a text into rows, once, before the timing
    AppContext::uninstall();
    const QString plainPath = dir.filePath(QStringLiteral("plain.json"));
    if (!durableWrite(plainPath, plainBytes))
        throw std::runtime_error("the reference file could not be written");
    againstReference(
        s, "plain_parse",
        [&] {
            install();
            qsizetype listed = 0;
            const double ms = elapsedMs([&] { listed = read(); });
            AppContext::uninstall();
            if (listed != count)
                s.SkipWithError("the first read did not find every record");
            return ms;
        },
        [&] {
            install(); // records may read the home's clock as they are made
            qsizetype parsed = 0;
            const double ms = elapsedMs([&] {
                QFile file(plainPath);
                // A file that does not open leaves parsed at 0, which the count check below
                // reports unless the list was empty.
                if (file.open(QIODevice::ReadOnly))
                    parsed = plain(file.readAll());
            });
            AppContext::uninstall();
            if (parsed != count)
                s.SkipWithError("the plain parse did not find every record");
            return ms;
        });
    s.counters["records"] = double(count);
}

} // namespace bench
