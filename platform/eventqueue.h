// The events waiting for one GUI thread's connection.
//
// Every backend hands a connection its events through one of these: the
// headless backend's injections, and the X11 reader thread that takes the
// events of a shared display and routes each to the connection whose
// surface it is for. Any thread may push or wake; only the connection's
// own thread takes.
//
// Lock: the queue's mutex is held only for a push or a take. It comes
// after the X11 route lock and the headless registry lock, which are held
// while an event is routed.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/backend.h"

namespace qv::platform {

class EventQueue {
 public:
  void push(Event event);
  // Takes the next event, waiting at most timeoutMs (0: do not wait; less
  // than 0: until an event comes or wake() is called). false on time-out or
  // when woken with nothing queued.
  bool take(Event &event, int timeoutMs);
  void wake();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Event> events_;  // under lock_
  bool woken_ = false;        // under lock_
};

}  // namespace qv::platform
