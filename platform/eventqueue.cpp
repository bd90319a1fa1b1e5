// The events waiting for one GUI thread's connection.
#include "platform/eventqueue.h"

#include <chrono>

namespace qv::platform {

void EventQueue::push(Event event) {
  std::lock_guard lock(lock_);
  events_.push_back(std::move(event));
  changed_.notify_one();
}

// A wake-up ends the wait; the caller looks at its requests (a stop among
// them) after the events it takes, before it sleeps again.
bool EventQueue::take(Event &event, int timeoutMs) {
  std::unique_lock lock(lock_);
  auto ready = [this] { return !events_.empty() || woken_; };
  if (timeoutMs < 0) {
    changed_.wait(lock, ready);
  } else if (timeoutMs > 0) {
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  woken_ = false;
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void EventQueue::wake() {
  std::lock_guard lock(lock_);
  woken_ = true;
  changed_.notify_one();
}

}  // namespace qv::platform
