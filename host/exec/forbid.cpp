// Forbid / Permit: one process-wide recursive lock.
//
// Lock order: see semaphores.h. Forbid is taken after any SignalSemaphore
// of the caller and before the task-list lock and the wake-up event mutexes;
// it is never held across a wait.
#include "host/exec/semaphores.h"

namespace {

// Constant-initialised, so Forbid works before and after anything else is
// constructed; its destructor does nothing, so it also works at exit.
constinit std::recursive_mutex gForbidLock;

}  // namespace

void Forbid() { gForbidLock.lock(); }

void Permit() { gForbidLock.unlock(); }
