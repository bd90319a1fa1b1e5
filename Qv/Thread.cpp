// Thread: an entry function on a task of its own.
//
// What the task and the threads that stop it share lives in a small state
// block of its own (ThreadState), not in the instance: the task keeps a
// reference to it, so an entry function that disposes its own Thread object
// (the instance is then freed at once) ends without touching freed memory.
// The block's fields are read and written under Forbid only.
//
// Lifecycle: idle -> starting (Active set by the opener) -> running (Running
// set by the task itself) -> idle (the task clears both just before it
// ends). The task sets Running itself, so an entry that returns before
// CreateNewProc does can never leave a stale task pointer behind.
#include "Qv/Thread.h"

#include <cstdlib>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Qv/main_waitrule.h"

namespace {

// A caller waiting in Thread_Stop: its task and the signal bit it sleeps on.
// The record lives on the caller's stack and is in the list only while it
// waits (under Forbid).
struct StopWaiter {
  StopWaiter *Next;
  Task *Caller;
  LONG Bit;
};

struct ThreadState {
  LONG Refs;                 // the instance's reference and the task's
  Process *Running;          // the running task, 0 when none (set by the task)
  ULONG Active;              // 1 from the start until the entry has returned
  StopWaiter *Waiters;       // stoppers waiting for the entry's end or for each other
  LONG Stoppers;             // callers stopping the task at this moment
  Qv_ThreadEntryFunc Entry;  // what the task runs, fixed at the start
  IPTR UserData;             // the user word as it was when the object was opened
};

struct Qv_ThreadObject {
  Qv_Object Header;
  ULONG StackSize;
  LONG Priority;
  CONST_STRPTR Name;
  Qv_ThreadEntryFunc Entry;
  ThreadState *State;
};

using ThreadAttributes = qv::Attributes<Qv_ThreadMethods>;

constexpr ULONG kDefaultStackSize = 4096;  // raised by the host to its minimum
constexpr CONST_STRPTR kDefaultName = "Qv Thread Object";

// Drops one reference; the last one frees the block.
void Release(ThreadState *state) {
  Forbid();
  bool last = --state->Refs == 0;
  Permit();
  if (last) std::free(state);
}

// Wakes every waiting stopper to look at the state again. Under Forbid.
void WakeStoppers(ThreadState *state) {
  for (StopWaiter *w = state->Waiters; w; w = w->Next) Signal(w->Caller, 1u << w->Bit);
}

// Runs on the new task.
void ThreadTaskEntry() {
  auto *me = static_cast<Process *>(FindTask(nullptr));
  auto *state = reinterpret_cast<ThreadState *>(me->pr_UserData);

  Forbid();
  state->Running = me;
  Qv_ThreadEntryFunc entry = state->Entry;
  IPTR userData = state->UserData;
  Permit();

  if (entry) entry(userData);

  Forbid();
  state->Running = nullptr;
  state->Active = 0;
  WakeStoppers(state);
  Permit();
  Release(state);
}

// Qv_OpenObject. A task that is still running keeps running alone: a second
// start would leave the first task impossible to stop.
IPTR Thread_Start(Qv_ThreadObject *self) {
  ThreadState *state = self->State;
  IPTR userData = Qv_DoMethod(self->Header.Handle, Qv_GetUserData);
  Forbid();
  bool running = state->Active != 0;
  if (!running) {
    state->Active = 1;
    state->Refs++;  // the task's reference
    state->Entry = self->Entry;
    state->UserData = userData;
  }
  Permit();
  if (running) return 0;

  Process *process = CreateNewProcTags(QvNP_Entry, &ThreadTaskEntry,
                                       QvNP_StackSize, static_cast<IPTR>(self->StackSize),
                                       QvNP_Priority, self->Priority,
                                       QvNP_Name, self->Name,
                                       QvNP_UserData, state,
                                       QvTAG_Done);
  if (!process) {
    Forbid();
    state->Active = 0;
    state->Refs--;
    Permit();
    return 0;
  }
  // No waiting for the task to get going: it sets Running itself, and a stop
  // asked for before then is sent again until its entry has returned.
  return 0;
}

// Signals the task QvSIGF_Stop once a tick until its entry has returned, so
// that an entry which took one stop signal without ending gets another. The
// loop ends within a tick of the entry's return (the task signals the
// waiter's bit then; without a bit the state alone is looked at).
void SignalUntilStopped(ThreadState *state, const StopWaiter &waiter) {
  const ULONG answerMask = waiter.Bit >= 0 ? 1u << waiter.Bit : 0;
  for (;;) {
    Forbid();
    const bool active = state->Active != 0;
    if (active && state->Running) Signal(state->Running, QvSIGF_Stop);
    Permit();
    if (!active || (answerMask && (SetSignal(0, 0) & answerMask))) return;
    Delay(1);
  }
}

// Sleeps on the waiter's bit until no stopper is counted any more (read
// under Forbid). The bit stays received when it is signalled between the
// look and the sleep, so the last stopper's wake-up is never missed.
void SleepUntilStoppersDone(ThreadState *state, const StopWaiter &waiter) {
  for (;;) {
    Forbid();
    const bool done = state->Stoppers <= 0;
    Permit();
    if (done) return;
    if (waiter.Bit >= 0) Wait(1u << waiter.Bit);
    else Delay(1);
  }
}

// Qv_CloseObject: stops the task and waits for it; with several callers
// stopping at once, every one of them returns only when all are done (the
// last one to finish wakes the others). The task that stops itself returns
// at once: it ends when its entry returns.
IPTR Thread_Stop(ThreadState *state) {
  Task *me = FindTask(nullptr);
  StopWaiter waiter{nullptr, me, -1};

  Forbid();
  state->Stoppers++;
  const bool calledByTheTask = state->Running && static_cast<Task *>(state->Running) == me;
  Permit();
  if (!calledByTheTask) {
    Qv_CheckMayWaitForThread("stopping a thread");
    waiter.Bit = AllocSignal(-1);  // its received state starts cleared
    if (waiter.Bit >= 0) {
      Forbid();
      waiter.Next = state->Waiters;
      state->Waiters = &waiter;
      Permit();
    }
    SignalUntilStopped(state, waiter);
  }

  Forbid();
  if (--state->Stoppers == 0) WakeStoppers(state);
  Permit();
  if (calledByTheTask) return 0;

  SleepUntilStoppersDone(state, waiter);
  if (waiter.Bit >= 0) {
    Forbid();
    for (StopWaiter **link = &state->Waiters; *link; link = &(*link)->Next) {
      if (*link == &waiter) {
        *link = waiter.Next;
        break;
      }
    }
    Permit();
    SetSignal(0, 1u << waiter.Bit);
    FreeSignal(waiter.Bit);
  }
  return 0;
}

bool Thread_Setup(Qv_Object *obj, TagItem *) {
  auto *self = reinterpret_cast<Qv_ThreadObject *>(obj);
  self->StackSize = kDefaultStackSize;
  self->Name = kDefaultName;
  self->State = static_cast<ThreadState *>(std::calloc(1, sizeof(ThreadState)));
  if (!self->State) return false;
  self->State->Refs = 1;
  return true;
}

// Stops the task first: the entry function has returned before the
// instance is freed (unless the entry itself disposes its object).
void Thread_Release(Qv_Object *obj) {
  auto *self = reinterpret_cast<Qv_ThreadObject *>(obj);
  if (!self->State) return;
  Thread_Stop(self->State);
  Release(self->State);
  self->State = nullptr;
}

IPTR Qv_DoThreadClassMethod(Qv_Object *instance, ULONG methodId, IPTR *args) {
  auto *self = reinterpret_cast<Qv_ThreadObject *>(instance);
  switch (methodId) {
    case Qv_SetThreadEntry: ThreadAttributes::Set<Qv_SetThreadEntry>(instance, self->Entry, args[0]); return 0;
    case Qv_SetThreadStackSize:
      ThreadAttributes::Set<Qv_SetThreadStackSize>(instance, self->StackSize, args[0]);
      return 0;
    case Qv_SetThreadName: {
      const IPTR name = args[0] ? args[0] : reinterpret_cast<IPTR>(kDefaultName);
      ThreadAttributes::Set<Qv_SetThreadName>(instance, self->Name, name);
      return 0;
    }
    case Qv_SetThreadPriority: ThreadAttributes::Set<Qv_SetThreadPriority>(instance, self->Priority, args[0]); return 0;
    case Qv_OpenObject: return Thread_Start(self);
    case Qv_CloseObject: return Thread_Stop(self->State);
    default: return Qv_DoMethodA(instance->SuperHandle, methodId, args);
  }
}

constexpr qv::ClassInfo kThreadInfo{.Name = "Thread",
                                    .Super = "Root",
                                    .ClassID = Qv_ThreadClassID,
                                    .InstanceSize = sizeof(Qv_ThreadObject),
                                    .Do = Qv_DoThreadClassMethod,
                                    .Methods = Qv_ThreadMethods,
                                    .Setup = Thread_Setup,
                                    .Release = Thread_Release,
                                    .Credit = "Vellichrome toolkit"};
using ThreadClass = qv::ClassOf<kThreadInfo>;

}  // namespace

ULONG Qv_InitThreadClass(Qv_GlobalData *gd) { return ThreadClass::Init(gd); }
void Qv_CleanupThreadClass() { ThreadClass::Cleanup(); }
