// Start-up of the application in local mode against a bare Qt Quick Material window, started the
// same way in the same run. The application runs as startup_tour (its own start-up steps with a
// driver): the first frame, the sign-in page drawn and resident memory then; signed in as the
// local administrator, the shell drawn and memory there; then every module opened and the
// dashboard again, and memory once the pages left are gone. Ratios: the sign-in page and the
// shell against the bare window's first frame, memory at the sign-in page against the bare
// window's, memory after every module against memory at the shell. The shell is reported twice:
// with the local sign-in's fixed pause (what the user waits for) and without it (what the
// program's own work costs); the `_median` ratios are the medians of the runs' own ratios, each
// run's shell against the bare window started just before it. Two kinds of start, each program
// started the same way as the other: a first start (fresh home, data, config and cache folders, as
// after an install or a graphics driver update) and a later start (the folders a previous start of
// the same program left: Qt's caches and the graphics driver's shader cache in the cache folder,
// the application's stores in the data folder). The machine's load average is reported before and
// after the runs. Needs a display:
//   xvfb-run -a build/bench/startup_bench
// With STARTUP_BENCH_LOG set to a file, the programs' standard error goes there too, each read
// marked with the milliseconds since its launch (with QSG_RENDER_TIMING=1: the time of each frame).

#include "core/saas/auth/auth_wait.h"
#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

struct Start {
    double firstFrameMs = 0;
    double readyMs = 0; // the sign-in page drawn; the first frame for the bare window
    double rssMb = 0;
    double cpuMs = 0;   // the processor time the program had used then, all its threads together
    double shellMs = 0; // from the launch, less the time the benchmark held the sign-in
    double shellRssMb = 0;
    double shellCpuMs = 0;
    double touredRssMb = 0; // every module opened, back at the dashboard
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

// The program's folders under `dir`, made when missing; the graphics driver keeps its shader cache
// in the cache folder, as it does by default.
QProcessEnvironment environmentIn(const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR",
                             "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE"})
        env.remove(QString::fromLatin1(name));
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    const QString rules = env.value(QStringLiteral("QT_LOGGING_RULES"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               (rules.isEmpty() ? QString() : rules + QLatin1Char(';')) +
                   QStringLiteral("korvalinde.startup.milestones.info=true"));
    return env;
}

// The application's data folder in the fresh environment, set up for local mode.
void chooseLocalMode(const QString& dir)
{
    PreferencesStore prefs(dir + QStringLiteral("/XDG_DATA_HOME/Korvalinde/Korvalinde/preferences.sqlite"));
    prefs.setString(SaasRuntime::ModeKey, QStringLiteral("local"));
    prefs.setBool(SaasRuntime::SetupCompleteKey, true);
}

// Reads the program's standard error until the line appears; the milliseconds since `clock`
// started, or none after the deadline.
class Lines {
public:
    Lines(QProcess& process, const QElapsedTimer& clock) : m_process(process), m_clock(clock)
    {
        if (const QString path = qEnvironmentVariable("STARTUP_BENCH_LOG"); !path.isEmpty()) {
            m_log.setFileName(path);
            if (m_log.open(QIODevice::Append))
                m_log.write("--- " + m_process.program().toUtf8() + '\n');
        }
    }

    std::optional<double> waitFor(const QByteArray& line, qint64 deadlineMs = 60000)
    {
        for (;;) {
            const qsizetype at = m_pending.indexOf(line);
            if (at >= 0) {
                m_pending.remove(0, at + line.size());
                return m_readAt;
            }
            const qint64 left = deadlineMs - m_clock.elapsed();
            if (left <= 0 || !m_process.waitForReadyRead(int(left)))
                return std::nullopt;
            const QByteArray read = m_process.readAllStandardError();
            m_pending += read;
            m_readAt = double(m_clock.nsecsElapsed()) / 1e6;
            if (m_log.isOpen())
                m_log.write(QByteArray::number(m_readAt, 'f', 0) + " | " + read);
        }
    }

private:
    QProcess& m_process;
    const QElapsedTimer& m_clock;
    QByteArray m_pending;
    double m_readAt = 0;
    QFile m_log;
};

// The processor time the program has used, all its threads together, in the kernel's ticks (10 ms):
// on a loaded machine a program waiting for a processor is slower in wall time, not in this.
double processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // After the command's closing parenthesis: state is the 3rd field, utime the 14th, stime the 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').constFirst().toDouble() : 0;
}

// One start of the program with its folders under `dir` (the application in local mode).
std::optional<Start> startOnce(const QString& program, bool tour, const QString& dir)
{
    QProcess process;
    process.setProcessEnvironment(environmentIn(dir));
    if (tour) {
        QDir().mkpath(dir + QStringLiteral("/XDG_DATA_HOME/Korvalinde/Korvalinde"));
        chooseLocalMode(dir);
    }
    QElapsedTimer clock;
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    Start start;
    Lines lines(process, clock);
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
    const auto firstFrame = lines.waitFor("first frame");
    const auto ready = tour ? lines.waitFor("sign-in page shown") : firstFrame;
    if (!firstFrame || !ready) {
        stop();
        return std::nullopt;
    }
    start.firstFrameMs = *firstFrame;
    start.readyMs = *ready;
    start.rssMb = residentMb(process.processId());
    start.cpuMs = processorMs(process.processId());
    if (tour) {
        const double held = double(clock.nsecsElapsed()) / 1e6 - *ready;
        process.write("sign-in\n");
        const auto shell = lines.waitFor("shell shown");
        if (!shell) {
            stop();
            return std::nullopt;
        }
        start.shellMs = *shell - held;
        start.shellRssMb = residentMb(process.processId());
        start.shellCpuMs = processorMs(process.processId());
        process.write("tour\n");
        if (!lines.waitFor("dashboard again", clock.elapsed() + 120000)) {
            stop();
            return std::nullopt;
        }
        start.touredRssMb = residentMb(process.processId());
    }
    stop();
    return start;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

enum class Kind { First, Later };

void StartupAgainstBareWindow(benchmark::State& state, Kind kind)
{
    const double pauseMs = double(AuthWait::LocalSignInPause.count());
    const QString barePath = QStringLiteral(BARE_WINDOW_PATH);
    const QString appPath = QStringLiteral(TOUR_PATH);
    const double loadBefore = loadAverage();
    // A later start's folders: those a start of the same program left, the application's after
    // every module was opened.
    const QTemporaryDir bareKept, appKept;
    if (kind == Kind::Later &&
        (!startOnce(barePath, false, bareKept.path()) || !startOnce(appPath, true, appKept.path()))) {
        state.SkipWithError("a program did not reach its step (is there a display?)");
        return;
    }
    Start bare, app;
    std::vector<double> signInRatios, shellRatios, shellLessPauseRatios, modulesMemoryRatios, signInCpuRatios,
        shellCpuRatios;
    int runs = 0;
    for (auto _ : state) {
        const QTemporaryDir bareFresh, appFresh;
        const bool first = kind == Kind::First;
        const auto b = startOnce(barePath, false, (first ? bareFresh : bareKept).path());
        const auto a = startOnce(appPath, true, (first ? appFresh : appKept).path());
        if (!b || !a) {
            state.SkipWithError("a program did not reach its step (is there a display?)");
            return;
        }
        state.SetIterationTime(a->readyMs / 1000.0);
        bare.firstFrameMs += b->firstFrameMs;
        bare.rssMb += b->rssMb;
        app.firstFrameMs += a->firstFrameMs;
        app.readyMs += a->readyMs;
        app.rssMb += a->rssMb;
        app.shellMs += a->shellMs;
        app.shellRssMb += a->shellRssMb;
        app.touredRssMb += a->touredRssMb;
        signInRatios.push_back(a->readyMs / b->firstFrameMs);
        shellRatios.push_back(a->shellMs / b->firstFrameMs);
        shellLessPauseRatios.push_back((a->shellMs - pauseMs) / b->firstFrameMs);
        modulesMemoryRatios.push_back(a->touredRssMb / a->shellRssMb);
        signInCpuRatios.push_back(a->cpuMs / b->cpuMs);
        shellCpuRatios.push_back(a->shellCpuMs / b->cpuMs);
        bare.cpuMs += b->cpuMs;
        app.cpuMs += a->cpuMs;
        app.shellCpuMs += a->shellCpuMs;
        ++runs;
    }
    const double n = runs;
    state.counters["bare_first_frame_ms"] = bare.firstFrameMs / n;
    state.counters["bare_rss_mb"] = bare.rssMb / n;
    state.counters["app_first_frame_ms"] = app.firstFrameMs / n;
    state.counters["app_sign_in_ms"] = app.readyMs / n;
    state.counters["app_rss_mb"] = app.rssMb / n;
    state.counters["shell_ms"] = app.shellMs / n;
    state.counters["shell_less_pause_ms"] = app.shellMs / n - pauseMs;
    state.counters["shell_rss_mb"] = app.shellRssMb / n;
    state.counters["modules_rss_mb"] = app.touredRssMb / n;
    state.counters["first_frame_ratio"] = app.firstFrameMs / bare.firstFrameMs;
    // The goals: sign-in ≤ 1.3, memory ≤ 1.3, the shell less the pause ≤ 1.4 (median), modules
    // memory ≤ 1.1.
    state.counters["sign_in_ratio"] = app.readyMs / bare.firstFrameMs;
    state.counters["memory_ratio"] = app.rssMb / bare.rssMb;
    state.counters["shell_ratio"] = app.shellMs / bare.firstFrameMs;
    state.counters["shell_less_pause_ratio"] = (app.shellMs - pauseMs * n) / bare.firstFrameMs;
    state.counters["modules_memory_ratio"] = app.touredRssMb / app.shellRssMb;
    state.counters["sign_in_ratio_median"] = median(signInRatios);
    state.counters["shell_ratio_median"] = median(shellRatios);
    state.counters["shell_less_pause_ratio_median"] = median(shellLessPauseRatios);
    state.counters["modules_memory_ratio_median"] = median(modulesMemoryRatios);
    // Processor time against the bare window's at its first frame: the program's own work, whatever
    // the machine's load.
    state.counters["bare_cpu_ms"] = bare.cpuMs / n;
    state.counters["app_sign_in_cpu_ms"] = app.cpuMs / n;
    state.counters["shell_cpu_ms"] = app.shellCpuMs / n;
    state.counters["sign_in_cpu_ratio_median"] = median(signInCpuRatios);
    state.counters["shell_cpu_ratio_median"] = median(shellCpuRatios);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
}
BENCHMARK_CAPTURE(StartupAgainstBareWindow, first_start, Kind::First)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartupAgainstBareWindow, later_start, Kind::Later)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace
