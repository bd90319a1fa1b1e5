// Thread: an entry function on a task of its own.
//
// State fields shared between the task and the threads that stop it
// (Running, Active, Stopper, AnswerSignal, Stoppers) are read and written
// under Forbid only. Lifecycle: idle -> starting (Active set by the opener)
// -> running (Running set by the task itself) -> idle (the task clears both
// just before it ends). The task sets its own Running pointer, so an entry that
// returns before CreateNewProc does can never leave a stale pointer behind.
#include "Qv/Thread.h"

#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

struct Qv_ThreadObject {
  Qv_Object Header;
  ULONG StackSize;
  LONG Priority;
  CONST_STRPTR Name;
  Qv_ThreadEntryFunc Entry;
  Process *Running;     // the running task, 0 when none (set by the task)
  ULONG Active;         // 1 from the start until the entry has returned
  Task *Stopper;        // the last caller that asked the task to stop
  LONG AnswerSignal;    // its signal bit for the answer, -1 when none
  LONG Stoppers;        // callers stopping the task at this moment
  IPTR UserData;        // the user word as it was when the object was opened
};

Qv_Class ThreadClass;

constexpr ULONG kDefaultStackSize = 4096;  // raised by the host to its minimum
constexpr CONST_STRPTR kDefaultName = "Qv Thread Object";

// Runs on the new task.
void ThreadTaskEntry() {
  auto *me = static_cast<Process *>(FindTask(nullptr));
  auto *self = reinterpret_cast<Qv_ThreadObject *>(me->pr_UserData);

  Forbid();
  self->Running = me;
  Qv_ThreadEntryFunc entry = self->Entry;
  IPTR userData = self->UserData;
  Permit();

  if (entry) entry(userData);

  // After this block the instance may be freed at any moment: nothing of it
  // is touched once Forbid is left.
  Forbid();
  self->Running = nullptr;
  self->Active = 0;
  if (self->AnswerSignal >= 0 && self->Stopper) Signal(self->Stopper, 1u << self->AnswerSignal);
  Permit();
}

// Qv_OpenObject. A task that is still running keeps running alone: a second
// start would leave the first task impossible to stop.
IPTR Thread_Start(Qv_ThreadObject *self) {
  Forbid();
  bool running = self->Active != 0;
  if (!running) self->Active = 1;
  Permit();
  if (running) return 0;

  self->UserData = Qv_DoMethod(self->Header.Handle, Qv_GetUserData);
  Process *process = CreateNewProcTags(QvNP_Entry, &ThreadTaskEntry,
                                       QvNP_StackSize, static_cast<IPTR>(self->StackSize),
                                       QvNP_Priority, self->Priority,
                                       QvNP_Name, self->Name,
                                       QvNP_UserData, self,
                                       QvTAG_Done);
  if (!process) {
    Forbid();
    self->Active = 0;
    Permit();
    return 0;
  }
  Delay(1);
  return 0;
}

bool IsActive(Qv_ThreadObject *self) {
  Forbid();
  bool active = self->Active != 0;
  Permit();
  return active;
}

// Signals the task once a tick until its entry has returned. With an answer
// bit the loop also ends as soon as the answer arrives; without one it polls
// the state alone (the task may not be left running while its instance is
// freed).
void SignalUntilStopped(Qv_ThreadObject *self, LONG answerBit) {
  const ULONG answerMask = answerBit >= 0 ? 1u << answerBit : 0;
  for (;;) {
    Forbid();
    bool active = self->Active != 0;
    if (active && self->Running) Signal(self->Running, QvSIGF_Stop);
    Permit();
    if (!active) break;
    if (answerMask && (SetSignal(0, 0) & answerMask)) break;
    Delay(1);
  }
}

// Qv_CloseObject: stops the task and waits for it; with several callers
// stopping at once, every one of them returns only when all are done.
IPTR Thread_Stop(Qv_ThreadObject *self) {
  Task *me = FindTask(nullptr);

  Forbid();
  self->Stoppers++;
  bool calledByTheTask = self->Running && static_cast<Task *>(self->Running) == me;
  Permit();

  // The task cannot wait for its own end; it returns from its entry soon.
  if (!calledByTheTask && IsActive(self)) {
    LONG answerBit = AllocSignal(-1);
    if (answerBit >= 0) {
      Forbid();
      self->Stopper = me;
      self->AnswerSignal = answerBit;
      Permit();
    }
    SignalUntilStopped(self, answerBit);
    if (answerBit >= 0) {
      Forbid();
      if (self->Stopper == me && self->AnswerSignal == answerBit) {
        self->Stopper = nullptr;
        self->AnswerSignal = -1;
      }
      Permit();
      SetSignal(0, 1u << answerBit);
      FreeSignal(answerBit);
    }
  }

  Forbid();
  self->Stoppers--;
  Permit();
  if (!calledByTheTask) {
    for (;;) {
      Forbid();
      LONG stoppers = self->Stoppers;
      Permit();
      if (stoppers <= 0) break;
      Delay(5);
    }
  }
  return 0;
}

Qv_Object *Qv_NewThreadClass(TagItem *) {
  auto *self = static_cast<Qv_ThreadObject *>(Qv_AllocObjectMem(&ThreadClass));
  if (!self) return nullptr;
  self->StackSize = kDefaultStackSize;
  self->Name = kDefaultName;
  self->AnswerSignal = -1;
  self->Header.SuperHandle = Qv_CreateObject("Root");
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

// Stops the task first: the entry function has returned before the
// instance is freed.
void Qv_DisposeThreadClass(Qv_Object *instance) {
  Thread_Stop(reinterpret_cast<Qv_ThreadObject *>(instance));
  Qv_DefaultDispose(instance);
}

IPTR Qv_DoThreadClassMethod(Qv_Object *instance, ULONG methodId, IPTR *args) {
  auto *self = reinterpret_cast<Qv_ThreadObject *>(instance);
  switch (methodId) {
    case Qv_SetThreadEntry:
      Forbid();
      self->Entry = reinterpret_cast<Qv_ThreadEntryFunc>(args[0]);
      Permit();
      return 0;
    case Qv_SetThreadStackSize: self->StackSize = Qv_Low32(args[0]); return 0;
    case Qv_SetThreadName:
      self->Name = args[0] ? reinterpret_cast<CONST_STRPTR>(args[0]) : kDefaultName;
      return 0;
    case Qv_SetThreadPriority: self->Priority = Qv_WordToLONG(args[0]); return 0;
    case Qv_OpenObject: return Thread_Start(self);
    case Qv_CloseObject: return Thread_Stop(self);
    default: return Qv_DoMethodA(instance->SuperHandle, methodId, args);
  }
}

}  // namespace

ULONG Qv_InitThreadClass(Qv_GlobalData *) {
  ThreadClass.Name = "Thread";
  ThreadClass.Credit = "Vellichrome toolkit";
  ThreadClass.ClassID = Qv_ThreadClassID;
  ThreadClass.New = Qv_NewThreadClass;
  ThreadClass.Dispose = Qv_DisposeThreadClass;
  ThreadClass.Do = Qv_DoThreadClassMethod;
  ThreadClass.InstanceSize = sizeof(Qv_ThreadObject);
  return Qv_RegisterClass(&ThreadClass, "Root");
}

void Qv_CleanupThreadClass() { Qv_UnregisterClass(&ThreadClass); }
