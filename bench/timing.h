// Timing helpers of the benchmarks that report ratios against a reference
// run in the same process: wall-clock seconds and the best of a few runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace benchtiming {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest of `reps` runs of fn, in seconds of the clock `now`.
template <class Clock, class Fn>
double BestOn(Clock now, int reps, Fn fn) {
  double best = 1e30;
  for (int i = 0; i < reps; ++i) {
    const double start = now();
    fn();
    benchmark::ClobberMemory();
    best = std::min(best, now() - start);
  }
  return best;
}

// The same on the steady clock.
template <class Fn>
double Best(int reps, Fn fn) { return BestOn(Now, reps, fn); }

}  // namespace benchtiming
