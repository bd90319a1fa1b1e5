// Helpers of the kernel tests: bounded waiting on signals and on task
// states, so that no test can hang.
#pragma once

#include "host/exec/exec.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace exec_test {

// Runs body on a fresh thread (a fresh task) and waits for it.
template <class Fn>
void OnFreshTask(Fn body) {
  std::thread thread(body);
  thread.join();
}

// Raised by a Watchdog whose time ran out; tests check it is never seen.
inline constexpr ULONG kTimeoutSignal = 0x4000;
// Generous: a loaded machine (a parallel test run on two cores) may take
// seconds to schedule a thread; only a failing test waits this long.
inline constexpr std::chrono::milliseconds kPatience{60000};

// Signals the task with kTimeoutSignal unless it is dismissed (destroyed)
// within the limit, so a Wait of that task cannot block forever.
class Watchdog {
 public:
  explicit Watchdog(Task *task, std::chrono::milliseconds limit = kPatience)
      : thread_([this, task, limit] {
          std::unique_lock<std::mutex> hold(mutex_);
          if (!cond_.wait_for(hold, limit, [this] { return dismissed_; })) Signal(task, kTimeoutSignal);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      dismissed_ = true;
    }
    cond_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool dismissed_ = false;
  std::thread thread_;
};

// Waits (under a watchdog) until a bit of mask arrives; returns the bits
// Wait returned last. kTimeoutSignal in the result means it never came.
inline ULONG WaitForSignal(ULONG mask) {
  Watchdog watchdog(FindTask(nullptr));
  ULONG received = 0;
  do {
    received = Wait(mask | kTimeoutSignal);
  } while (!(received & (mask | kTimeoutSignal)));
  return received;
}

inline UBYTE StateOf(Task *task) {
  Forbid();
  const UBYTE state = task->tc_State;
  Permit();
  return state;
}

// Polls until the task is blocked in Wait; false when it never gets there.
inline bool AwaitWaiting(Task *task) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (StateOf(task) != QvTS_Waiting) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace exec_test
