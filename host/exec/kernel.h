// Start and stop of the host layer's task services.
#pragma once

#include "host/exec/types.h"

// Makes the calling thread the main task and starts the task services.
// Returns non-zero on success.
BOOL Qv_InitHostKernel();

// Stops the task services started by Qv_InitHostKernel.
void Qv_CleanupHostKernel();
