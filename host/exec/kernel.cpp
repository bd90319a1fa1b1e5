/*
 * Wraps task-service start and stop, judging success by a FindTask lookup.
 */
#include "host/exec/kernel.h"

#include "host/exec/tasks.h"

BOOL Qv_InitHostKernel() {
  init_exec();
  return FindTask(nullptr) != nullptr;
}

void Qv_CleanupHostKernel() { cleanup_exec(); }
