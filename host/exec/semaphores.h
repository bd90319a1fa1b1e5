// Exclusion: the process-wide Forbid lock and the SignalSemaphore.
//
// Lock order of the host layer's kernel (outermost first):
//   1. SignalSemaphores of the callers, in the order their owners document;
//   2. Forbid (one process-wide recursive mutex);
//   3. the task-list lock (a SignalSemaphore inside the exec base; nothing
//      else is ever taken while it is held);
//   4. a task's wake-up event mutex (innermost, held only to set or take
//      the event).
// Forbid is held only for short field and list updates, never across a
// wait; Wait leaves it before it blocks.
#pragma once

#include "host/exec/lists.h"
#include "host/exec/types.h"

#include <atomic>
#include <mutex>

// Enter / leave the process-wide Forbid lock. Nestable by the same thread.
// It guards the signal fields of every task, every port's message list and
// the host window list.
void Forbid();
void Permit();

// A re-entrant lock. Its node links it into lists of its owner's choosing
// (the node is not touched by the calls below). A record that starts zeroed
// may be obtained without InitSemaphore: the first obtain makes the lock.
struct SignalSemaphore {
  Node ss_Link;
  // Obtains not yet matched by a release, waiting callers included. It is
  // bookkeeping only and takes no part in the locking.
  std::atomic<WORD> ss_NestCount;
  std::atomic<std::recursive_mutex *> ss_Lock;
};

// Makes the semaphore's lock; the count starts at 0.
void InitSemaphore(SignalSemaphore *semaphore);

// Frees the semaphore's lock when it has one. The semaphore must be free.
void CleanupSemaphore(SignalSemaphore *semaphore);

// Obtain / release, re-entrant for the owning thread. NULL is ignored.
void ObtainSemaphore(SignalSemaphore *semaphore);
void ReleaseSemaphore(SignalSemaphore *semaphore);

// Obtains the semaphore when that needs no waiting: TRUE when obtained (it
// is then released with ReleaseSemaphore), FALSE when another thread holds
// it or semaphore is NULL.
BOOL AttemptSemaphore(SignalSemaphore *semaphore);
