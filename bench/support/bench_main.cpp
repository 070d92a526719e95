// The main of every benchmark: a Qt event loop for the coroutines, Google Benchmark, then the
// cleanups the benchmarks registered (their homes, the workspace server they started). The
// benchmarks that draw documents build it with BENCH_GUI_MAIN: the document face needs a GUI
// application, offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench_workspace.h"
#include "platform/system_time_zone.h"

#ifdef BENCH_GUI_MAIN
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    SystemTimeZone::cache();
#ifdef BENCH_GUI_MAIN
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::runCleanups();
    return 0;
}
