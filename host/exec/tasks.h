// Tasks: every thread that takes part in the host layer is a task with 32
// signal bits and a wake-up event.
//
// Records: Task (the signal state), Process (a Task with the user-data word
// given at creation), QvProcess (a Process with its thread, wake-up event,
// entry function and own message port). Every registered task is a
// QvProcess.
//
// A thread becomes a task in one of three ways: CreateNewProc starts it as
// one; Qv__AddThisProcess registers a record the caller owns (the main
// thread's "Exec Process", window-procedure threads); and any other thread
// gets a record of its own the first time it calls FindTask(NULL) (or any
// call that works on the calling task), freed when the thread ends.
#pragma once

#include "host/exec/lists.h"
#include "host/exec/semaphores.h"
#include "host/exec/tags.h"
#include "host/exec/types.h"

#include <pthread.h>

#include <array>
#include <condition_variable>
#include <mutex>

struct MsgPort;
struct Qv_GlobalData;

// Task states (tc_State).
enum : UBYTE {
  QvTS_Running = 2,
  QvTS_Signalled = 3,
  QvTS_Waiting = 4,
};

// Signal bits 0 to 15 are never handed out by AllocSignal; their meaning is
// fixed by their users. Bits 16 to 31 are handed out for message ports.
enum : ULONG {
  QvSIGB_Stop = 12,
  QvSIGB_Wake = 15,
  QvSIGF_Stop = 1u << QvSIGB_Stop,  // asks a task to stop (0x1000)
  QvSIGF_Wake = 1u << QvSIGB_Wake,  // wakes a worker (0x8000)
  QvSIGF_FixedMask = 0x0000FFFFu,   // bits with fixed meanings
  QvSIGF_PortMask = 0xFFFF0000u,    // bits AllocSignal(-1) hands out
};

struct Task {
  Node tc_Node;        // ln_Name: the task's name
  UBYTE tc_State;      // QvTS_; changed under Forbid
  ULONG tc_SigAlloc;   // allocated bits; changed by the task's own thread
  ULONG tc_SigWait;    // mask of the Wait in progress, 0 otherwise; under Forbid
  ULONG tc_SigRecvd;   // received bits; under Forbid
};

struct Process : Task {
  IPTR pr_UserData;  // QvNP_UserData: a number or a pointer
};

// Entry function of a process started by CreateNewProc. It reads its user
// data with FindTask(NULL).
typedef void (*QvProcessEntry)(void);

// A task's wake-up event: set by Signal, taken (reset) by the waiter.
struct QvWakeEvent {
  std::mutex mutex;  // lock order: innermost (after Forbid)
  std::condition_variable cond;
  bool set = false;
};

struct QvProcess : Process {
  ULONG qp_ThreadId = 0;        // the kernel's thread id (gettid)
  pthread_t qp_Thread{};        // the thread, for processes we started
  QvWakeEvent qp_Event;         // the wake-up event
  QvProcessEntry qp_Entry = nullptr;
  MsgPort *qp_Port = nullptr;   // the thread's own port (processes we started)
  Qv_GlobalData *qp_GlobalData = nullptr;
  // Kernel bookkeeping.
  char *qp_NameBuffer = nullptr;  // owned copy of the name (processes we started)
  Task *qp_PreviousTask = nullptr;  // the thread's task before this record was added
  IPTR qp_StackSize = 0;          // stack the thread was started with
  LONG qp_Priority = 0;

  QvProcess() : Process{} {}
  QvProcess(const QvProcess &) = delete;
  QvProcess &operator=(const QvProcess &) = delete;
};

// The host layer's global record.
struct ExecBase {
  ULONG eb_InitCount;             // calls of init_exec not yet matched by cleanup_exec
  List eb_TaskList;               // every registered task, newest first
  SignalSemaphore eb_TaskListLock;  // guards eb_TaskList; see the lock order in semaphores.h
  Qv_GlobalData *eb_GlobalData;   // handed to every process started from now on
};

// The exec base; valid from the first call on, init_exec or not.
ExecBase *Qv_GetExecBase();

// Counts the call and registers the calling thread as the main task
// "Exec Process" (once). Qv_InitHostKernel calls it.
void init_exec();
// Matches one init_exec; the last one unregisters the main task.
void cleanup_exec();

// Registers the calling thread with a record the caller owns and keeps
// alive until Qv__RemoveThisProcess. The name is kept by pointer. From now
// on FindTask(NULL) on this thread returns the record.
Process *Qv__AddThisProcess(QvProcess *record, char *name);
// Unregisters the record (NULL is ignored); the thread's earlier task, if
// any, becomes its task again.
void Qv__RemoveThisProcess(QvProcess *record);

// NULL: the calling thread's task (made on demand for a thread that is not
// registered). A name: the newest registered task of that exact name, NULL
// when there is none.
Task *FindTask(CONST_STRPTR name);

// The calling thread's task as a QvProcess (never NULL).
QvProcess *Qv_ThisProcess();

// Process tags.
enum : ULONG {
  QvNP_Entry = 0x800003EBu,      // QvProcessEntry, required
  QvNP_StackSize = 0x800003F3u,  // bytes; at least Qv_MinimumStackSize is used
  QvNP_Name = 0x800003F4u,       // copied (at most 255 characters); default ""
  QvNP_Priority = 0x800003F5u,   // > 0 higher, < 0 lower, 0 unchanged
  QvNP_UserData = 0x80000401u,   // word stored in pr_UserData
};

// Smallest stack a process is started with.
extern const IPTR Qv_MinimumStackSize;

// Starts a new thread as a task running the QvNP_Entry function. Its own
// port (qp_Port) exists when this returns. Returns NULL when no entry is
// given or the record, the port or the thread cannot be had. The record is
// freed when the entry returns; whoever needs to know that has the entry
// send a signal before it returns.
Process *CreateNewProc(const TagItem *tags);

template <class... Args>
Process *CreateNewProcTags(Args... args) {
  const auto tags = Qv_TagList(args...);
  return CreateNewProc(tags.data());
}

// Sleeps ticks x 20 ms (50 ticks a second).
void Delay(ULONG ticks);
