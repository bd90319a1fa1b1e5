// A thread a test can always end: a user's thread making a request, a
// program's main thread. The work runs as a host task of its own; Join
// waits for it within a limit and, when it is still running then, sends
// its task the stop signal, which ends the waits the host layer offers (a
// modal wait, an App's run, a Wait for the stop bit; a stop that comes
// before the wait is kept and ends it at once), and then joins. The
// destructor stops it at once. A failed check, which returns from the test
// early, therefore never leaves the test waiting for the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "support/wait_until.h"

namespace testsupport {

class StoppableThread {
 public:
  template <class Work>
  explicit StoppableThread(Work work)
      : thread_([this, work = std::move(work)]() mutable {
          task_.store(FindTask(nullptr));
          work();
          // The task is freed when the thread ends, after this.
          std::lock_guard<std::mutex> hold(ending_);
          done_.store(true);
        }) {}
  ~StoppableThread() { Stop(); }
  StoppableThread(const StoppableThread &) = delete;
  StoppableThread &operator=(const StoppableThread &) = delete;

  // Waits up to `limit` for the work to end. False when it had not: it has
  // then been stopped.
  bool Join(std::chrono::milliseconds limit) {
    const bool ended = WaitUntil([&] { return done_.load(); }, limit);
    Stop();
    return ended;
  }

  // Stops the work unless it has ended, and joins the thread.
  void Stop() {
    if (!thread_.joinable()) return;
    WaitUntil([&] { return task_.load() != nullptr || done_.load(); }, std::chrono::seconds(60));
    {
      std::lock_guard<std::mutex> hold(ending_);
      if (!done_.load() && task_.load()) Signal(task_.load(), QvSIGF_Stop);
    }
    thread_.join();
  }

  bool Done() const { return done_.load(); }

 private:
  std::mutex ending_;
  std::atomic<Task *> task_{nullptr};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testsupport
