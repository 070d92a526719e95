// Start-up of the application in local mode against a bare Qt Quick Material window, started the
// same way in the same run: time to the first frame, time until the sign-in page is drawn, and
// resident memory at that point, with their ratios. Every start is a first start (fresh home,
// data and cache folders). Needs a display:
//   xvfb-run -a build/bench/startup_bench

#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

struct Start {
    double firstFrameMs = 0;
    double readyMs = 0; // the sign-in page drawn; the first frame for the bare window
    double rssMb = 0;
};

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0;
}

QProcessEnvironment freshEnvironment(const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korvalinde.startup.milestones.info=true"));
    return env;
}

// The application's data folder in the fresh environment, set up for local mode.
void chooseLocalMode(const QString& dir)
{
    PreferencesStore prefs(dir + QStringLiteral("/XDG_DATA_HOME/Korvalinde/Korvalinde/preferences.sqlite"));
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("local"));
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
}

std::optional<Start> startOnce(const QString& program, const QByteArray& readyLine, bool localMode)
{
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(dir.path()));
    if (localMode) {
        QDir().mkpath(dir.path() + QStringLiteral("/XDG_DATA_HOME/Korvalinde/Korvalinde"));
        chooseLocalMode(dir.path());
    }
    QElapsedTimer clock;
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    Start start;
    QByteArray pending;
    while (start.readyMs == 0 && clock.elapsed() < 30000) {
        if (!process.waitForReadyRead(30000 - int(clock.elapsed())))
            break;
        pending += process.readAllStandardError();
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (start.firstFrameMs == 0 && pending.contains("first frame"))
            start.firstFrameMs = now;
        if (pending.contains(readyLine))
            start.readyMs = now;
    }
    if (start.readyMs > 0)
        start.rssMb = residentMb(process.processId());
    process.kill();
    process.waitForFinished(5000);
    if (start.readyMs == 0)
        return std::nullopt;
    return start;
}

void StartupAgainstBareWindow(benchmark::State& state)
{
    Start bare, app;
    int runs = 0;
    for (auto _ : state) {
        const auto b = startOnce(QStringLiteral(BARE_WINDOW_PATH), "first frame", false);
        const auto a = startOnce(QStringLiteral(APPLICATION_PATH), "sign-in page shown", true);
        if (!b || !a) {
            state.SkipWithError("a program did not show its first frame (is there a display?)");
            return;
        }
        state.SetIterationTime(a->readyMs / 1000.0);
        bare.firstFrameMs += b->firstFrameMs;
        bare.rssMb += b->rssMb;
        app.firstFrameMs += a->firstFrameMs;
        app.readyMs += a->readyMs;
        app.rssMb += a->rssMb;
        ++runs;
    }
    const double n = runs;
    state.counters["bare_first_frame_ms"] = bare.firstFrameMs / n;
    state.counters["app_first_frame_ms"] = app.firstFrameMs / n;
    state.counters["app_sign_in_ms"] = app.readyMs / n;
    state.counters["bare_rss_mb"] = bare.rssMb / n;
    state.counters["app_rss_mb"] = app.rssMb / n;
    state.counters["first_frame_ratio"] = app.firstFrameMs / bare.firstFrameMs;
    state.counters["sign_in_ratio"] = app.readyMs / bare.firstFrameMs;
    state.counters["memory_ratio"] = app.rssMb / bare.rssMb;
}
BENCHMARK(StartupAgainstBareWindow)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
