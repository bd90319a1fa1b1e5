// The events waiting for one GUI thread's connection.
//
// Every backend hands a connection its events through one of these: the
// headless backend's injections, and the X11 reader thread that takes the
// events of a shared display and routes each to the connection whose
// surface it is for. Any thread may push or wake; only the connection's
// own thread takes.
//
// Every event pushed is numbered from one count for the whole program
// (Event::order), so the events that one reader routes to several windows
// keep the order in which the window system reported them. A button or key
// event counts as on its way from its push until its thread has handled it
// (handled, or the next take), so that whether input given before a point
// is still on its way to some window can be asked (InputWaitingBefore).
//
// Lock: the queue's mutex is held only for a push, a take or a look at the
// input waiting. It comes after the X11 route lock and the headless
// registry lock, which are held while an event is routed, and after the
// list lock of all queues, which is a leaf otherwise.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/backend.h"

namespace qv::platform {

class EventQueue {
 public:
  EventQueue();
  ~EventQueue();
  EventQueue(const EventQueue &) = delete;
  EventQueue &operator=(const EventQueue &) = delete;

  // Numbers the event and queues it.
  void push(Event event);
  // Takes the next event, waiting at most timeoutMs (0: do not wait; less
  // than 0: until an event comes or wake() is called). false on time-out or
  // when woken with nothing queued.
  bool take(Event &event, int timeoutMs);
  void wake();
  // The event taken last is handled (also implied by the next take).
  void handled();
  // Whether a button or key event numbered below `order` for a surface not
  // in `except` is queued here, or was taken and is not yet handled.
  bool holdsInputBefore(uint64_t order, const std::vector<SurfaceId> &except);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Event> events_;  // under lock_
  bool woken_ = false;        // under lock_
  // The button or key event taken and not yet handled (order 0: none);
  // under lock_.
  uint64_t inHandOrder_ = 0;
  SurfaceId inHandSurface_ = 0;
};

// The input the order is kept for: pointer buttons (the wheel among them)
// and keys.
bool IsButtonOrKey(const Event &event);

// Whether any queue of the program holds a button or key event numbered
// below `order` for a surface not in `except` (see EventQueue). Any thread.
bool InputWaitingBefore(uint64_t order, const std::vector<SurfaceId> &except);

}  // namespace qv::platform
