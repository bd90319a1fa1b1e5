#include "host/kernel.h"

BOOL Qv_InitHostKernel() { return TRUE; }

void Qv_CleanupHostKernel() {}
