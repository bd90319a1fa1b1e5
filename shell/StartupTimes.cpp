// Start-up step times (StartupTimes.h).
#include "shell/StartupTimes.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Milliseconds of the monotonic clock, counted from the loading of the
// program (waits included: they are what the user waits for).
double Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Clock {
  bool on = std::getenv("VELLICHROME_STARTUP_TIMES") != nullptr;
  double begin = Milliseconds();
};

Clock &TheClock() {
  static Clock clock;
  return clock;
}

// Set when the program's image is loaded, before main.
[[maybe_unused]] const bool gStarted = (TheClock(), true);

}  // namespace

void Qv_StartupStep(const char *step) {
  const Clock &clock = TheClock();
  if (clock.on) std::fprintf(stderr, "startup: %8.1f ms %s\n", Milliseconds() - clock.begin, step);
}
