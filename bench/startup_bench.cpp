// Start-up of the application in local mode against a bare Qt Quick Material window, started the
// same way in the same run. The application runs as startup_tour (its own start-up steps with a
// driver): the first frame, the sign-in page drawn and resident memory then; signed in as the
// local administrator, the shell drawn and memory there; then every module opened and the
// dashboard again, and memory once the pages left are gone. Ratios: the sign-in page and the
// shell against the bare window's first frame, memory at the sign-in page against the bare
// window's, memory after every module against memory at the shell. The shell is reported twice:
// with the local sign-in's fixed pause (what the user waits for) and without it (what the
// program's own work costs); the `_median` ratios are the medians of the runs' own ratios, each
// run's shell against the bare window started just before it. Every start is a first start
// (fresh home, data and cache folders). Needs a display:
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

using bench::median;
using bench::residentMb;

struct Start {
    double firstFrameMs = 0;
    double readyMs = 0; // the sign-in page drawn; the first frame for the bare window
    double rssMb = 0;
    double shellMs = 0; // from the launch, less the time the benchmark held the sign-in
    double shellRssMb = 0;
    double touredRssMb = 0; // every module opened, back at the dashboard
};

std::optional<Start> startOnce(const QString& program, bool tour)
{
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(bench::freshEnvironment(dir.path()));
    if (tour)
        chooseLocalMode(dir.path());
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

void StartupAgainstBareWindow(benchmark::State& state)
{
    const double pauseMs = double(AuthWait::LocalSignInPause.count());
    Start bare, app;
    std::vector<double> signInRatios, shellRatios, shellLessPauseRatios, modulesMemoryRatios;
    int runs = 0;
    for (auto _ : state) {
        const auto b = startOnce(QStringLiteral(BARE_WINDOW_PATH), false);
        const auto a = startOnce(QStringLiteral(TOUR_PATH), true);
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
}
BENCHMARK(StartupAgainstBareWindow)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
