/*
 * Spreads the opening of windows over threads and keeps each thread parked until the set is
 * destroyed, so that it can close its own windows. One condition variable serves both directions:
 * ready_ tells the constructor that a task is done opening, close_ tells the tasks to finish.
 */
#include "tests/support/window_tasks.h"

#include <algorithm>

#include "host/windows/windows.h"

namespace testutil {

WindowsOnTasks::WindowsOnTasks(int count, int perTask, const std::function<Window *(int)> &open)
    : windows_(size_t(count), nullptr) {
  // Rounds up: 25 windows at 10 per task make 3 tasks, the last taking 20 to 24.
  const int tasks = (count + perTask - 1) / perTask;
  for (int t = 0; t < tasks; ++t) {
    // Capturing open by reference holds because the constructor returns only after the last call
    // to it.
    tasks_.emplace_back([this, t, perTask, count, &open] {
      const int first = t * perTask, end = std::min(count, first + perTask);
      for (int i = first; i < end; ++i) windows_[size_t(i)] = open(i);
      std::unique_lock lock(lock_);
      ++ready_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return close_; });
      lock.unlock();
      for (int i = first; i < end; ++i) {
        if (windows_[size_t(i)]) CloseWindow(windows_[size_t(i)]);
      }
    });
  }
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this, tasks] { return ready_ == tasks; });
}

WindowsOnTasks::~WindowsOnTasks() {
  {
    std::lock_guard lock(lock_);
    close_ = true;
    changed_.notify_all();
  }
  for (std::thread &task : tasks_) task.join();
}

int WindowsOnTasks::Opened() const {
  return int(std::count_if(windows_.begin(), windows_.end(), [](Window *w) { return w != nullptr; }));
}

}  // namespace testutil
