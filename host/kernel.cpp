/*
 * Starts and stops the exec layer for the host.
 */
#include "host/kernel.h"

#include "host/tasks.h"

BOOL Qv_InitHostKernel() {
  init_exec();
  // Success means the caller now has a task.
  return FindTask(nullptr) != nullptr;
}

void Qv_CleanupHostKernel() { cleanup_exec(); }
