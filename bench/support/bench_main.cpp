// The main of every benchmark: a Qt event loop for the coroutines, Google Benchmark, then the
// cleanups the benchmarks registered (their homes, the workspace server they started).
#include "bench_workspace.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::runCleanups();
    return 0;
}
