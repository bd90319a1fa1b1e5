// Waiting in tests: a test waits for what it expects to happen, polling it
// until it holds or a generous limit has passed, never for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace testsupport
