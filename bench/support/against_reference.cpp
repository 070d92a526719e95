/*
 * Runs work against a yardstick, either a reference timed in the same iteration or a fixed
 * allowance. Both loops hand Google Benchmark the measured milliseconds as manual time in seconds,
 * sum them, and set the counters once after the loop.
 */
#include "against_reference.h"

#include <QElapsedTimer>

namespace bench {

double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void againstReference(benchmark::State& s, const std::string& referenceName,
                      const std::function<double()>& measured, const std::function<double()>& reference)
{
    double measuredMs = 0;
    double referenceMs = 0;
    int n = 0;
    for (auto _ : s) {
        const double ms = measured();
        referenceMs += reference();
        measuredMs += ms;
        s.SetIterationTime(ms / 1000.0);
        ++n;
    }
    // With no iterations or a zero reference total the counters stay unset, so nothing below
    // divides by zero.
    if (n == 0 || referenceMs <= 0)
        return;
    s.counters["ms"] = measuredMs / n;
    s.counters[referenceName + "_ms"] = referenceMs / n;
    s.counters["ratio"] = measuredMs / referenceMs;
}

void againstAllowance(benchmark::State& s, const std::string& allowanceName, double allowanceMs,
                      const std::function<double()>& measured)
{
    double measuredMs = 0;
    int n = 0;
    for (auto _ : s) {
        const double ms = measured();
        measuredMs += ms;
        s.SetIterationTime(ms / 1000.0);
        ++n;
    }
    if (n == 0)
        return;
    s.counters["ms"] = measuredMs / n;
    s.counters[allowanceName + "_ms"] = allowanceMs;
    // A measured total of 48 ms over 4 iterations against 16 ms gives 0.75.
    s.counters["ratio"] = measuredMs / n / allowanceMs;
}

} // namespace bench
