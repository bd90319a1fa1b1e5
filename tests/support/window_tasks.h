// Many windows opened by many tasks, as the program's images open their
// views: each image's thread opens its own windows, and a task has only 32
// signals (one for each window's input port). The windows are closed by
// the tasks that opened them when the set goes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct Window;

namespace testutil {

class WindowsOnTasks {
 public:
  // Opens `count` windows, `perTask` on each task; `open` makes window i
  // (nullptr when it cannot). Returns when every task has opened its own.
  WindowsOnTasks(int count, int perTask, const std::function<Window *(int)> &open);
  // Each task closes its windows; waits for them.
  ~WindowsOnTasks();
  WindowsOnTasks(const WindowsOnTasks &) = delete;
  WindowsOnTasks &operator=(const WindowsOnTasks &) = delete;

  // Window i, or nullptr when it did not open.
  Window *operator[](int i) const { return windows_[size_t(i)]; }
  int Opened() const;

 private:
  std::vector<Window *> windows_;
  std::vector<std::thread> tasks_;
  std::mutex lock_;
  std::condition_variable changed_;
  int ready_ = 0;       // tasks that have opened theirs; under lock_
  bool close_ = false;  // under lock_
};

}  // namespace testutil
