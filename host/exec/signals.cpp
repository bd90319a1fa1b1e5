// Signals: Wait, Signal, SetSignal, AllocSignal, FreeSignal.
//
// A task's state, waited-for and received bits change only under Forbid.
// The wake-up event (a flag with mutex and condition variable) only makes a
// waiter look at its state again: the state, not the event, ends a wait, so
// an event left set by an earlier Signal does no harm. Lock order: Forbid,
// then the event mutex (never the other way round).
//
// The allocated bits are changed by their own task, and by DeleteMsgPort
// when another thread deletes a task's port; both use atomic updates.
#include "host/exec/execprivate.h"
#include "host/exec/signals.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr LONG kFirstPortSignal = 16;
constexpr LONG kLastSignal = 31;

std::atomic_ref<ULONG> AllocatedBits(Task *task) { return std::atomic_ref<ULONG>(task->tc_SigAlloc); }

// Blocks until the event is set and resets it. The flag stays set until it
// is taken, so a Signal between the look at the state and this wait is not
// lost, and a waiting task sleeps without waking on a timer.
void TakeWakeEvent(QvProcess *process) {
  QvWakeEvent &event = process->qp_Event;
  std::unique_lock<std::mutex> hold(event.mutex);
  event.cond.wait(hold, [&event] { return event.set; });
  event.set = false;
}

}  // namespace

void qv::exec::SetWakeEvent(QvProcess *process) {
  QvWakeEvent &event = process->qp_Event;
  std::lock_guard<std::mutex> hold(event.mutex);
  event.set = true;
  event.cond.notify_all();
}

ULONG Wait(ULONG mask) {
  QvProcess *self = Qv_ThisProcess();
  if (!self) return 0;
  Forbid();
  self->tc_SigWait = mask;
  if (!(self->tc_SigRecvd & mask)) {
    self->tc_State = QvTS_Waiting;
    for (;;) {
      Permit();
      TakeWakeEvent(self);
      Forbid();
      if (self->tc_State != QvTS_Waiting) break;
    }
    self->tc_State = QvTS_Running;
  }
  const ULONG received = self->tc_SigRecvd;
  self->tc_SigWait = 0;
  self->tc_SigRecvd &= ~mask;
  Permit();
  return received;
}

void Signal(Task *task, ULONG bits) {
  if (!task) return;
  Forbid();
  task->tc_State = QvTS_Signalled;
  task->tc_SigRecvd |= bits;
  qv::exec::SetWakeEvent(static_cast<QvProcess *>(task));
  Permit();
}

ULONG SetSignal(ULONG newBits, ULONG mask) {
  QvProcess *self = Qv_ThisProcess();
  if (!self) return 0;
  Forbid();
  const ULONG received = self->tc_SigRecvd;
  if (mask) self->tc_SigRecvd = (received & ~mask) | newBits;
  Permit();
  return received;
}

BYTE qv::exec::AllocSignalFor(Task *task, LONG signalNumber) {
  auto allocated = AllocatedBits(task);
  if (signalNumber == -1) {
    for (LONG bit = kFirstPortSignal; bit <= kLastSignal; ++bit) {
      const ULONG flag = 1u << bit;
      if (allocated.fetch_or(flag, std::memory_order_relaxed) & flag) continue;
      Forbid();
      task->tc_SigRecvd &= ~flag;
      Permit();
      return static_cast<BYTE>(bit);
    }
    std::fputs("\n\n***** No signals left!\n", stdout);
    std::fflush(stdout);
    return -1;
  }
  if (signalNumber < 0 || signalNumber > kLastSignal) return -1;
  const ULONG flag = 1u << signalNumber;
  if (allocated.fetch_or(flag, std::memory_order_relaxed) & flag) return -1;
  return static_cast<BYTE>(signalNumber);
}

void qv::exec::FreeSignalFor(Task *task, LONG signalNumber) {
  if (signalNumber < 0 || signalNumber > kLastSignal) return;
  AllocatedBits(task).fetch_and(~(1u << signalNumber), std::memory_order_relaxed);
}

BYTE AllocSignal(LONG signalNumber) {
  QvProcess *self = Qv_ThisProcess();
  return self ? qv::exec::AllocSignalFor(self, signalNumber) : -1;
}

void FreeSignal(LONG signalNumber) {
  if (QvProcess *self = Qv_ThisProcess()) qv::exec::FreeSignalFor(self, signalNumber);
}
