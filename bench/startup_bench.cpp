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

#include "app_launch.h"
#include "app_process.h"
#include "core/saas/auth/auth_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using bench::loadAverage;
using bench::median;
using bench::processorMs;
using bench::residentMb;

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

// One start of the program with its folders under `dir` (the application in local mode).
std::optional<Start> startOnce(const QString& program, bool tour, const QString& dir)
{
    QProcess process;
    process.setProcessEnvironment(bench::freshEnvironment(dir));
    if (tour) {
        chooseLocalMode(dir);
    }
    QElapsedTimer clock;
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    Start start;
    bench::ProgramLines lines(process, clock);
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
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartupAgainstBareWindow, later_start, Kind::Later)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
