#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

// The milliseconds `work` takes.
double elapsedMs(const std::function<void()>& work);

// Each iteration runs `measured`, then `reference` (the same work done another way), each
// answering the milliseconds it took; the iteration's time is the measured one (register with
// UseManualTime). Counters: `ms`, `<referenceName>_ms` and `ratio`, measured / reference over
// the whole run, so both run under the same load of the machine. Google Benchmark sizes a run by
// the measured time alone: give fixed Iterations when the reference is far slower.
void againstReference(benchmark::State& s, const std::string& referenceName,
                      const std::function<double()>& measured, const std::function<double()>& reference);

// Each iteration runs `measured` (answering its milliseconds) against a fixed allowance, such as a
// 16 ms frame, when the time a user waits for matters rather than another way of doing the work.
// Counters: `ms`, `<allowanceName>_ms` and `ratio`, the mean measured time / the allowance.
void againstAllowance(benchmark::State& s, const std::string& allowanceName, double allowanceMs,
                      const std::function<double()>& measured);

} // namespace bench
