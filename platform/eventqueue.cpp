// The events waiting for one GUI thread's connection.
#include "platform/eventqueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace qv::platform {
namespace {

std::atomic<uint64_t> gLastOrder{0};

// Every queue of the program, for InputWaitingBefore.
std::mutex gQueuesLock;
std::vector<EventQueue *> gQueues;  // under gQueuesLock

bool Counts(uint64_t order, SurfaceId surface, uint64_t before, const std::vector<SurfaceId> &except) {
  return order != 0 && order < before && std::find(except.begin(), except.end(), surface) == except.end();
}

}  // namespace

bool IsButtonOrKey(const Event &event) {
  switch (event.kind) {
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::KeyDown:
    case EventKind::KeyUp: return true;
    default: return false;
  }
}

EventQueue::EventQueue() {
  std::lock_guard lock(gQueuesLock);
  gQueues.push_back(this);
}

EventQueue::~EventQueue() {
  std::lock_guard lock(gQueuesLock);
  std::erase(gQueues, this);
}

void EventQueue::push(Event event) {
  std::lock_guard lock(lock_);
  // Numbered under the queue's lock, so that each queue holds its events
  // in rising order.
  event.order = gLastOrder.fetch_add(1, std::memory_order_relaxed) + 1;
  events_.push_back(std::move(event));
  changed_.notify_one();
}

// A wake-up ends the wait; the caller looks at its requests (a stop among
// them) after the events it takes, before it sleeps again.
bool EventQueue::take(Event &event, int timeoutMs) {
  std::unique_lock lock(lock_);
  // The thread asks again only once it has handled what it took last.
  inHandOrder_ = 0;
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
  if (IsButtonOrKey(event)) inHandOrder_ = event.order, inHandSurface_ = event.surface;
  return true;
}

void EventQueue::wake() {
  std::lock_guard lock(lock_);
  woken_ = true;
  changed_.notify_one();
}

void EventQueue::handled() {
  std::lock_guard lock(lock_);
  inHandOrder_ = 0;
}

bool EventQueue::holdsInputBefore(uint64_t order, const std::vector<SurfaceId> &except) {
  std::lock_guard lock(lock_);
  if (Counts(inHandOrder_, inHandSurface_, order, except)) return true;
  for (const Event &event : events_) {
    if (event.order >= order) break;  // the rest are later still
    if (IsButtonOrKey(event) && Counts(event.order, event.surface, order, except)) return true;
  }
  return false;
}

bool InputWaitingBefore(uint64_t order, const std::vector<SurfaceId> &except) {
  std::lock_guard lock(gQueuesLock);
  return std::any_of(gQueues.begin(), gQueues.end(),
                     [&](EventQueue *queue) { return queue->holdsInputBefore(order, except); });
}

}  // namespace qv::platform
