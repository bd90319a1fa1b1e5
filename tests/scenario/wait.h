// Bounded waits for a scenario: every wait polls what it expects until it
// holds or its limit has passed. Once the test has failed, a wait gives up
// after a short time, so that a failed step never turns the rest of the
// test into a chain of long time-outs: the test ends within seconds and
// closes its program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/support/wait_until.h"

namespace scenario {

using Ms = std::chrono::milliseconds;

// What a step waits for (a window, a redraw) on a sanitizer build on a
// loaded machine.
inline constexpr Ms kWait{20000};
// The program's start up to its first window.
inline constexpr Ms kStartWait{60000};
// Any wait once the test has failed.
inline constexpr Ms kWaitAfterFailure{2000};

inline Ms Limit(Ms limit) {
  return ::testing::Test::HasFailure() ? std::min(limit, kWaitAfterFailure) : limit;
}

template <class Condition>
bool WaitUntil(Condition condition, Ms limit = kWait) {
  return testsupport::WaitUntil(condition, Limit(limit), Ms(20));
}

}  // namespace scenario
