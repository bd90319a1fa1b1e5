// Kernel-internal helpers shared by the task, signal and port files. Not
// for use outside the kernel.
#pragma once

#include "host/exec/tasks.h"

struct MsgPort;

namespace qv::exec {

// The exec base, made on first use.
ExecBase &Base();

// Signal bits of a task that is not (or not yet) running its own code:
// AllocSignal semantics for that task.
BYTE AllocSignalFor(Task *task, LONG signalNumber);
// Clears the bit in the task's allocated bits.
void FreeSignalFor(Task *task, LONG signalNumber);

// A port owned by task (which need not be the calling thread's).
MsgPort *CreateMsgPortFor(Task *owner);

// TRUE when task is in the task list. Runs fn(task) under the task-list
// lock when it is, so that the record cannot go away meanwhile.
template <class Fn>
bool WithRegisteredTask(Task *task, Fn fn);

// Sets a task's wake-up event.
void SetWakeEvent(QvProcess *process);

}  // namespace qv::exec

template <class Fn>
bool qv::exec::WithRegisteredTask(Task *task, Fn fn) {
  ExecBase &base = Base();
  ObtainSemaphore(&base.eb_TaskListLock);
  bool found = false;
  for (Node *node = base.eb_TaskList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
    if (node == &task->tc_Node) {
      found = true;
      fn(task);
      break;
    }
  }
  ReleaseSemaphore(&base.eb_TaskListLock);
  return found;
}
