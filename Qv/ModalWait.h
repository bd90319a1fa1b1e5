// A modal wait: the thread that opened a modal window sleeps until the
// window's answer ends the wait, or until its task is asked to stop.
//
// Begin, on the waiting thread, takes a signal bit of the calling task
// (every thread has a task: a plain thread gets one on demand). Finish,
// from any thread (usually a window thread running a notification), stores
// the answer, ends the run and signals the bit, so the waiter wakes at once
// and uses no CPU while it sleeps. A signal that arrives before the waiter
// sleeps stays received, so none is lost. Wait gives the bit back.
//
// When the task has no free bit left, the run falls back to a condition
// variable; the stop signal, which cannot reach a condition variable, is
// then looked at every 100 ms. Only a thread holding sixteen ports at once
// gets there.
//
// Lock: the record's own mutex guards the run (running, answer, the task and
// its bit); Signal takes Forbid inside it, and nothing takes the record's
// mutex under Forbid. Holding it while signalling means that once Wait has
// ended the run, no Finish touches the waiter's task any more. The record
// must outlive every notification that can call Finish on it.
//
// The end of the program ends every wait (EndAll): a window thread that
// waits for a requester's answer holds a call on its window, and the
// windows cannot go while it waits. Each waiting record is listed for
// that under one list lock, taken before a record's own mutex. From EndAll
// until AllowAgain a wait ends as soon as it begins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "host/exec/types.h"

struct Task;

class Qv_ModalWait {
 public:
  Qv_ModalWait() = default;
  Qv_ModalWait(const Qv_ModalWait &) = delete;
  Qv_ModalWait &operator=(const Qv_ModalWait &) = delete;

  // On the waiting thread, before the window opens: a new run, answer 0.
  // Wait follows every Begin.
  void Begin();
  // From any thread: stores the answer and ends the run. Nothing when no
  // run is going on, so only the first answer of a run counts.
  void Finish(ULONG answer);
  // On the thread that called Begin: sleeps until Finish or the task's stop
  // signal, then ends the run either way. True when answered, false when
  // the stop signal ended it (it stays received for the caller to see).
  bool Wait();
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Ends every run going on unanswered, as the stop signal would, and every
  // run begun after it, until AllowAgain (the end of an App's run and the
  // making of a new App).
  static void EndAll();
  static void AllowAgain();
  ULONG Answer() const { return answer_.load(std::memory_order_acquire); }

  // A notification callback (Qv_AddCallBackNotify) that ends the run with
  // answer 0; userData is the record.
  static void OnNotify(IPTR userData, ULONG source, ULONG attribute, IPTR *values);

 private:
  bool WaitForSignal();
  bool WaitForCondition();
  void EndUnanswered();

  std::mutex lock_;                // a leaf but for Forbid (see above)
  std::condition_variable wake_;   // the fallback's wake-up
  Task *task_ = nullptr;           // the waiting task while a run has a bit
  LONG bit_ = -1;                  // its signal bit, -1 in the fallback
  std::atomic<bool> running_{false};
  std::atomic<ULONG> answer_{0};
  bool ended_ = false;             // ended by EndAll, not answered (under lock_)
};

// One answer of a modal window: a notification callback with the record as
// userData ends `wait`'s run with `answer`.
struct Qv_ModalAnswer {
  Qv_ModalWait *wait = nullptr;
  ULONG answer = 0;
  static void OnNotify(IPTR userData, ULONG source, ULONG attribute, IPTR *values);
};
