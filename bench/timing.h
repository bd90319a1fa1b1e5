// Timing helpers of the benchmarks that report ratios against a reference
// run in the same process: wall-clock seconds and the best of a few runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace benchtiming {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds on this thread's processor clock when thread_clock is set, else
// on the wall clock. Work that runs on the timing thread alone is timed on
// its own clock: on a loaded machine that counts only the time the thread
// really ran, for the copy and the work alike.
inline double NowOn(bool thread_clock) {
  if (!thread_clock) return Now();
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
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

// The median of a few figures (of the middle two for an even count); 0 for
// none. A benchmark reports the median of at least seven rounds, each round
// a ratio of its work against its reference: a loaded machine slows a few
// rounds, and the median leaves them out.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The same on the steady clock.
template <class Fn>
double Best(int reps, Fn fn) { return BestOn(Now, reps, fn); }

}  // namespace benchtiming
